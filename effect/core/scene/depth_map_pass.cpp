/*
 * Brackets the drawing of a light's depth map: the pass constructor applies state through scoped
 * members, and their destructors undo it last to first. The order carries meaning, since the clear
 * needs the map's frame buffer and the whole-map scissor in place, and must come before the inner
 * scissor shields the border. clearDepthMap stands apart and sets up its own smaller scope to
 * prepare a map.
 */
#include "effect/core/scene/depth_map_pass.h"

#include "gfx/binding/gl_api.h"

namespace Kyed::Effect {

namespace {

// glClear of the bound depth buffer with depth writes on for the clear alone.
void clearDepthWithWrites() {
    const bool writes = glStateCache.isDepthMaskEnabled();
    // glClear obeys the depth mask, so with writes off it would leave the depth buffer as it was.
    glStateCache.setDepthMask(true);
    glClear(GL_DEPTH_BUFFER_BIT);
    glStateCache.setDepthMask(writes);
}

// One texel comes off each side, so the origin moves by 1 and the size shrinks by 2: {0, 0, 512,
// 512} becomes {1, 1, 510, 510}.
GlStateCache::Box insideBorder(const GlStateCache::Box& box) {
    return {box.x + 1, box.y + 1, box.width - 2, box.height - 2};
}

} // namespace

void clearDepthMap(std::uint32_t frameBuffer) {
    const Util::ScopedFramebuffer bound(frameBuffer);
    // An enabled scissor box would limit glClear to its own area of the map.
    const Util::ScopedCapability noScissor(GlStateCache::Capability::ScissorTest, false);
    GLfloat clearDepth = 1;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glClearDepth(1);
    clearDepthWithWrites();
    glClearDepth(clearDepth);
}

// The members are built in the order the header declares them. wholeMap_ and inside_ take their
// boxes from glStateCache.viewport, so viewport_ has to come before both. clear_ is not named in
// this list, yet its default constructor still runs between mode_ and inside_, and that is the
// moment the map is cleared.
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

// Pops only what the constructor pushed, so the scissor stack stays balanced when the box is off.
DepthMapPass::ScissorBox::~ScissorBox() {
    if (pushed_)
        glStateCache.popScissor();
}

DepthMapPass::PolygonOffsetFactor::PolygonOffsetFactor(float factor)
    : saved_(glStateCache.polygonOffsetFactor) {
    glStateCache.setPolygonOffsetFactor(factor);
}

DepthMapPass::PolygonOffsetFactor::~PolygonOffsetFactor() {
    glStateCache.setPolygonOffsetFactor(saved_);
}

// The masks are saved even when colour is kept, because the destructor sets them back in both
// cases.
DepthMapPass::ColourWrites::ColourWrites(bool keep) : saved_(glStateCache.writeMasks) {
    if (!keep)
        glStateCache.setColorMask(false, false, false, false);
}

DepthMapPass::ColourWrites::~ColourWrites() {
    glStateCache.setColorMask(
        (saved_ & GlStateCache::redWriteBit) != 0, (saved_ & GlStateCache::greenWriteBit) != 0,
        (saved_ & GlStateCache::blueWriteBit) != 0, (saved_ & GlStateCache::alphaWriteBit) != 0);
}

} // namespace Kyed::Effect
