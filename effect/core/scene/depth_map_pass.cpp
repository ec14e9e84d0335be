#include "effect/core/scene/depth_map_pass.h"

#include "gfx/gl_api.h"

#include <algorithm>

namespace Kyed::Effect {

namespace {

// glClear of the bound depth buffer with depth writes on for the clear alone.
void clearDepthWithWrites() {
    const bool writes = glStateCache.isDepthMaskEnabled();
    glStateCache.setDepthMask(true);
    glClear(GL_DEPTH_BUFFER_BIT);
    glStateCache.setDepthMask(writes);
}

GlStateCache::Box insideBorder(const GlStateCache::Box& box) {
    return {box.x + 1, box.y + 1, box.width - 2, box.height - 2};
}

} // namespace

void clearDepthMap(std::uint32_t frameBuffer) {
    const Util::ScopedFramebuffer bound(frameBuffer);
    const Util::ScopedCapability noScissor(GlStateCache::Capability::ScissorTest, false);
    GLfloat clearDepth = 1;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glClearDepth(1);
    clearDepthWithWrites();
    glClearDepth(clearDepth);
}

DepthMapPass::DepthMapPass(SceneState& state, const DepthMapPassSettings& settings,
                           const Matrix4& projection, const Matrix4& view)
    : srgb_(GlStateCache::Capability::FramebufferSrgb, false), frameBuffer_(settings.frameBuffer),
      viewport_({0, 0, settings.width, settings.height}),
      scissorTest_(GlStateCache::Capability::ScissorTest, settings.keepBorder),
      wholeMap_(glStateCache.viewport, true),
      projection_(GL_PROJECTION, state.projection, projection),
      modelview_(GL_MODELVIEW, state.modelview, view), offsetFactor_(settings.polygonOffsetFactor),
      offsetFill_(GlStateCache::Capability::PolygonOffsetFill, true),
      colourWrites_(settings.keepColour), frontFace_(GL_CCW), mode_(state, SceneState::DepthPass),
      inside_(insideBorder(glStateCache.viewport), settings.keepBorder) {}

DepthMapPass::DepthClear::DepthClear() {
    clearDepthWithWrites();
}

DepthMapPass::ScissorBox::ScissorBox(const GlStateCache::Box& box, bool on) : pushed_(on) {
    if (on)
        glStateCache.pushScissor(box, true);
}

DepthMapPass::ScissorBox::~ScissorBox() {
    if (pushed_)
        glStateCache.popScissor();
}

DepthMapPass::SceneMatrix::SceneMatrix(std::uint32_t mode, float (&matrix)[16],
                                       const Matrix4& value)
    : mode_(mode), matrix_(matrix), savedMode_(glStateCache.matrixMode),
      saved_(matrixFromArray(matrix)) {
    glStateCache.setMatrixMode(mode);
    std::copy(value.begin(), value.end(), matrix);
    glLoadMatrixf(matrix);
}

DepthMapPass::SceneMatrix::~SceneMatrix() {
    glStateCache.setMatrixMode(mode_);
    std::copy(saved_.begin(), saved_.end(), matrix_);
    glLoadMatrixf(matrix_);
    glStateCache.setMatrixMode(savedMode_);
}

DepthMapPass::PolygonOffsetFactor::PolygonOffsetFactor(float factor)
    : saved_(glStateCache.polygonOffsetFactor) {
    glStateCache.setPolygonOffsetFactor(factor);
}

DepthMapPass::PolygonOffsetFactor::~PolygonOffsetFactor() {
    glStateCache.setPolygonOffsetFactor(saved_);
}

DepthMapPass::ColourWrites::ColourWrites(bool keep) : saved_(glStateCache.writeMasks) {
    if (!keep)
        glStateCache.setColorMask(false, false, false, false);
}

DepthMapPass::ColourWrites::~ColourWrites() {
    glStateCache.setColorMask(
        (saved_ & GlStateCache::redWriteBit) != 0, (saved_ & GlStateCache::greenWriteBit) != 0,
        (saved_ & GlStateCache::blueWriteBit) != 0, (saved_ & GlStateCache::alphaWriteBit) != 0);
}

DepthMapPass::FrontFace::FrontFace(std::uint32_t face) : saved_(glStateCache.frontFace) {
    glStateCache.setFrontFace(face);
}

DepthMapPass::FrontFace::~FrontFace() {
    glStateCache.setFrontFace(saved_);
}

DepthMapPass::Mode::Mode(SceneState& state, std::uint32_t mode)
    : state_(state), saved_(state.mode) {
    state.mode = mode;
}

DepthMapPass::Mode::~Mode() {
    state_.mode = saved_;
}

} // namespace Kyed::Effect
