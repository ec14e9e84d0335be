/*
 * Exposes an image of wide value range and adds a glow around its bright parts. render settles the
 * cases that need no drawing of its own, makes the targets anew when they do not fit the viewport,
 * and calls drawPasses. That either exposes the image in one pass or lets drawGlowPasses fill the
 * level and blur targets and then combines them with the image. The passes hand textures on
 * through fixed units, so the order of the binds matters. init has to run before the first render,
 * because it supplies the shader set.
 */
#include "effect/nodes/post/hdr_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/util/full_screen_quad.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/texture_bindings_guard.h"
#include "effect/core/util/texture_format_choice.h"
#include "effect/nodes/post/blur_records.h"
#include "effect/nodes/post/hdr_shaders.h"
#include "effect/nodes/post/hdr_switch_node.h"
#include "effect/nodes/post/post_blend_mode.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Kyed::Effect {

namespace {

// A negative location means that the program has no such uniform. Skipping it lets the callers set
// one list of values for different shader variants. glUniform acts on the program in use, so
// useProgram has to come before these calls.
void setUniform(const Ky::Program& program, HdrUniform key, float value) {
    const std::int32_t location = program.uniformSlot(key);
    if (location >= 0)
        glUniform1f(location, value);
}

void setUniform(const Ky::Program& program, HdrUniform key, float x, float y) {
    const std::int32_t location = program.uniformSlot(key);
    if (location >= 0)
        glUniform2f(location, x, y);
}

// A frame buffer with a linear-filtered, edge-clamped 2D colour texture of the format and size;
// throws "hdr: " and the status text when it is not complete.
HdrTarget makeTarget(std::uint32_t format, const HdrLevelSize& size) {
    // GL_LINEAR for shrinking reads no mipmaps, so the single level is enough. Clamping keeps
    // samples beyond one edge from picking up colour of the opposite edge.
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    params.magFilter = GL_LINEAR;
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    HdrTarget target;
    target.frameBuffer = Ky::FrameBuffer::create();
    target.texture = Ky::Texture::create2d(format, size.width, size.height, params, false);
    target.frameBuffer->attachColorTexture(0, target.texture, 0, 0);
    // A frame buffer without an attachment is not complete, so this test has to follow
    // attachColorTexture.
    if (!target.texture || target.texture->id() == 0 || !target.frameBuffer->isComplete()) {
        throw std::runtime_error(std::string("hdr: ") +
                                 Ky::FrameBuffer::statusText(target.frameBuffer->status()));
    }
    return target;
}

// Leaves the active unit as it was, so that later plain bindTexture calls still reach unit 0.
void bindOnUnit(std::uint32_t unit, std::uint32_t target, std::uint32_t name) {
    glStateCache.bindTextureAtUnitRestoreActive(unit, target, name);
}

} // namespace

template <unsigned N>
std::array<HdrLevelSize, N> hdrLevelSizes(std::int32_t width, std::int32_t height) {
    std::array<HdrLevelSize, N> sizes{};
    sizes[0] = {width, height};
    // Each size comes from the one before it: 1366 x 768 leads to 683 x 384 and then 342 x 192.
    // Because of the rounding up, a side of 1 pixel stays 1 and never becomes 0.
    for (unsigned i = 1; i < N; ++i) {
        sizes[i] = {std::int32_t(std::ceil(0.5 * double(sizes[i - 1].width))),
                    std::int32_t(std::ceil(0.5 * double(sizes[i - 1].height)))};
    }
    return sizes;
}

// The reciprocal of the span between the threshold and 1: 0.7 gives about 3.33, and 0.999 gives
// about 1000.
float inverseOneMinusThreshold(float threshold) {
    return 1.0f / (1.0f - threshold);
}

template <unsigned N>
HdrNode<N>::HdrNode()
    : blur_(std::make_unique<Util::BlurPasses>(Util::gaussianWeight, 256, GL_SRGB, false, false,
                                               false)) {
    typedInput<HdrNodeSlots::image>()->configure("", 1, 1, 1);
    typedInput<HdrNodeSlots::colorMap>()->configure("", 0, 1, 0);
    typedStaticProp<HdrNodeSlots::blendMode>()->init("", postBlendModes, 0);
    typedDynamicProp<HdrNodeSlots::exposure>()->init("", 0.0f, 10.0f, 1.0f);
    // The upper bound stays below 1 because inverseOneMinusThreshold would divide by zero there.
    typedDynamicProp<HdrNodeSlots::threshold>()->init("", 0.0f, 0.999f, 0.7f);
    typedDynamicProp<HdrNodeSlots::radius>()->init("", 0.0f, 16.0f, 5.0f);
    typedDynamicProp<HdrNodeSlots::glareScale>()->init("", 1.0f);
    typedDynamicProp<HdrNodeSlots::sourceOpacity>()->init("", 0.0f);
}

template <unsigned N> HdrNode<N>::~HdrNode() = default;

template <unsigned N> void HdrNode<N>::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentVersion) {
        HdrNodeBase::readProps(reader, version);
        return;
    }
    BlurRecords::readDynamic(*this, reader, HdrNodeSlots::exposure, HdrNodeSlots::radius);
    if (version == 0)
        return;
    BlurRecords::readDynamic(*this, reader, HdrNodeSlots::glareScale, HdrNodeSlots::glareScale);
    // The value of the bool is not kept, but it has to be read to move the reader past it. A
    // record of version 1 matches neither branch and ends with the glare scale.
    if (version == 2)
        BlurRecords::readDroppedBool(reader);
    else if (version >= 3)
        BlurRecords::readDynamic(*this, reader, HdrNodeSlots::sourceOpacity,
                                 HdrNodeSlots::sourceOpacity);
}

template <unsigned N> void HdrNode<N>::init() {
    blur_->selectShaders();
    shaders_ = acquireHdrShaders<N>();
}

template <unsigned N> void HdrNode<N>::createResources() {
    blur_->ensureTargets();
    createTargets();
}

// The shader set stays, since init acquires it and not createResources; the node can therefore get
// its targets back without another init.
template <unsigned N> void HdrNode<N>::releaseResources() {
    blur_->releaseTargets();
    levels_.fill({});
    blurs_.fill({});
}

// Before activation there is nothing to replace, as createResources makes the targets then. The
// argument is ignored because the blend mode is the node's only static property.
template <unsigned N> void HdrNode<N>::staticPropChanged(StaticProperty*) {
    if (hasResources())
        createTargets();
}

template <unsigned N> void HdrNode<N>::createTargets() {
    // The old targets are let go first, so the node does not hold two sets in memory at once.
    levels_.fill({});
    blurs_.fill({});
    const GlStateCache::Box& viewport = glStateCache.viewport;
    if (viewport.width <= 0 || viewport.height <= 0)
        return;
    const std::uint32_t format = Util::chooseTextureFormat(GL_SRGB);
    const auto sizes = hdrLevelSizes<N>(viewport.width, viewport.height);
    // blurs_[0] stays empty because the combine pass reads level 0 unblurred; this is why the
    // loops over blurs_ start at 1.
    levels_[0] = makeTarget(format, sizes[0]);
    for (unsigned i = 1; i < N; ++i) {
        levels_[i] = makeTarget(format, sizes[i]);
        blurs_[i] = makeTarget(format, sizes[i]);
    }
}

template <unsigned N> bool HdrNode<N>::targetsFit() const {
    const GlStateCache::Box& viewport = glStateCache.viewport;
    // Comparing level 0 is enough for the size, because the further levels are derived from it in
    // the same createTargets call.
    if (!levels_[0].texture || levels_[0].texture->width() != viewport.width ||
        levels_[0].texture->height() != viewport.height)
        return false;
    // Finds a set left partial by an exception in makeTarget. If level 2 fails, level 0 still fits
    // the viewport, but the missing textures make the next render try again.
    for (unsigned i = 1; i < N; ++i) {
        if (!levels_[i].texture || !blurs_[i].texture)
            return false;
    }
    return true;
}

template <unsigned N> void HdrNode<N>::render() {
    auto& imageInput = *typedInput<HdrNodeSlots::image>();
    Texture2dSource* source =
        imageInput.sinkCount() > 0 ? imageInput.typedSink(0).kindSource() : nullptr;
    if (source == nullptr)
        return;
    // Stands before the call of texture(), so that at full opacity the source is not asked for a
    // texture that would go unused.
    if (typedDynamicProp<HdrNodeSlots::sourceOpacity>()->value() >= 1.0f) {
        if (source->hasFrameBuffer())
            source->renderContent();
        else
            source->render();
        return;
    }
    const std::shared_ptr<Ky::Texture> image = source->texture();
    if (!image || image->id() == 0)
        return;
    std::shared_ptr<Ky::Texture> colorMap;
    auto& mapInput = *typedInput<HdrNodeSlots::colorMap>();
    if (mapInput.sinkCount() > 0) {
        if (Texture3dSource* maps = mapInput.typedSink(0).kindSource())
            colorMap = maps->texture();
    }
    const GlStateCache::Box& viewport = glStateCache.viewport;
    // createTargets makes nothing for an empty viewport, and drawPasses uses the targets without
    // testing them, so the return has to come before both.
    if (viewport.width <= 0 || viewport.height <= 0)
        return;
    if (!targetsFit())
        createTargets();
    drawPasses(*image, colorMap.get());
}

template <unsigned N>
void HdrNode<N>::drawPasses(const Ky::Texture& image, const Ky::Texture* colorMap) {
    // The guards are set before the first bind and last to the end of the function, so they cover
    // the early return of the single pass too.
    const Util::PushedMatrices matrices;
    const TextureBindingsGuard bindings;
    glStateCache.setActiveTexture(0);
    const Util::ScopedCapability depthTest(GlStateCache::Capability::DepthTest, false);

    const bool mapped = colorMap != nullptr && colorMap->id() != 0;
    // A scale and an offset that move the range 0 to 1 onto the centres of the first and last
    // texel of the cube. A width of 32 gives the offset 0.5 / 32 = 0.015625 and the scale 0.96875,
    // so 0 lands on 0.015625 and 1 on 0.984375. Only the width is used, which takes the cube to be
    // equally long on each side. Without a cube, 1 and 0 change nothing.
    float domain[2] = {1.0f, 0.0f};
    if (mapped) {
        bindOnUnit(1, GL_TEXTURE_3D, colorMap->id());
        domain[1] = 0.5f / float(colorMap->width());
        domain[0] = 1.0f - 2.0f * domain[1];
    }
    glStateCache.bindTexture(GL_TEXTURE_2D, image.id());

    const float exposure = typedDynamicProp<HdrNodeSlots::exposure>()->value();
    const float radius = typedDynamicProp<HdrNodeSlots::radius>()->value();
    const float opacity = typedDynamicProp<HdrNodeSlots::sourceOpacity>()->value();
    const float scale = typedDynamicProp<HdrNodeSlots::glareScale>()->value();
    const HdrShaders& set = *shaders_;
    // No radius or no scale means no glow, so one pass straight into the caller's target is
    // enough. The blend mode is not applied here, and the caller's blending stays in force.
    if (!(radius > 0.0f) || scale == 0.0f) {
        const Ky::Program& program = *set.programs[HdrShaders::expose(
            (mapped ? hdrColorMap : 0u) | (opacity > 0.0f ? hdrFade : 0u))];
        glStateCache.useProgram(program.id());
        // The exposure is passed negated in each of the three places that set it; they have to
        // stay alike, or the bright part would be cut from a differently exposed image.
        setUniform(program, hdrExposure, -exposure);
        setUniform(program, hdrDomain, domain[0], domain[1]);
        setUniform(program, hdrSourceOpacity, opacity);
        Util::drawFullScreenQuad();
        return;
    }
    drawGlowPasses(mapped, domain);

    // The glow passes have replaced the image on unit 0, so the inputs are bound afresh. For N =
    // 3, unit 0 holds the bright part, 1 and 2 the blurs, 3 the image and 4 the cube, which has to
    // leave unit 1 to the first blur.
    glStateCache.bindTexture(GL_TEXTURE_2D, levels_[0].texture->id());
    for (unsigned i = 1; i < N; ++i)
        bindOnUnit(i, GL_TEXTURE_2D, blurs_[i].texture->id());
    bindOnUnit(N, GL_TEXTURE_2D, image.id());
    if (mapped)
        bindOnUnit(N + 1, GL_TEXTURE_3D, colorMap->id());
    // The same bit selects the scale in a combine shader and the threshold in an expose shader. It
    // stays off at scale 1, where multiplying would change nothing.
    const unsigned variant = (scale != 1.0f ? hdrThresholdOrScale : 0u) |
                             (mapped ? hdrColorMap : 0u) | (opacity > 0.0f ? hdrFade : 0u);
    const Ky::Program& program = *set.programs[HdrShaders::combine(variant)];
    glStateCache.useProgram(program.id());
    // Half a texel of level 0 in texture coordinates: at 1920 x 1080 about 0.00026 and 0.00046.
    setUniform(program, hdrInterval, 0.5f / float(levels_[0].texture->width()),
               0.5f / float(levels_[0].texture->height()));
    setUniform(program, hdrExposure, -exposure);
    setUniform(program, hdrDomain, domain[0], domain[1]);
    setUniform(program, hdrScale, scale);
    setUniform(program, hdrSourceOpacity, opacity);
    // Setting the current value changes nothing yet; the guard is there to bring the enable back
    // after applyPostBlendMode.
    const Util::ScopedCapability blending(GlStateCache::Capability::Blend,
                                          glStateCache.isBlendEnabled());
    applyPostBlendMode(typedStaticProp<HdrNodeSlots::blendMode>()->value());
    Util::drawFullScreenQuad();
}

template <unsigned N> void HdrNode<N>::drawGlowPasses(bool mapped, const float domain[2]) {
    // The targets are not cleared: every pass overwrites them whole, with blending off.
    const Util::ScopedCapability blending(GlStateCache::Capability::Blend, false);
    const HdrTarget& bright = levels_[0];
    // Reading an sRGB texture decodes it to linear values, so writes to such a target have to
    // encode, or each pass would darken the picture. For other formats the encoding is switched
    // off.
    const Util::ScopedCapability srgb(GlStateCache::Capability::FramebufferSrgb,
                                      Ky::isSrgbFormat(bright.texture->internalFormat()));
    // The loops below change frame buffer and viewport directly; these two guards still bring back
    // the caller's, which the combine pass draws into.
    const Util::ScopedFramebuffer frameBuffer(bright.frameBuffer->id());
    const Util::ScopedViewport viewport(
        GlStateCache::Box{0, 0, bright.texture->width(), bright.texture->height()});
    // The caller's scissor box is laid out for its own target and could cut off parts of these.
    const Util::ScopedCapability scissor(GlStateCache::Capability::ScissorTest, false);

    const float threshold = typedDynamicProp<HdrNodeSlots::threshold>()->value();
    // Reads the image from unit 0 and the cube from unit 1, where drawPasses has bound them.
    const Ky::Program& brightProgram =
        *shaders_->programs[HdrShaders::expose(hdrThresholdOrScale | (mapped ? hdrColorMap : 0u))];
    glStateCache.useProgram(brightProgram.id());
    setUniform(brightProgram, hdrExposure, -typedDynamicProp<HdrNodeSlots::exposure>()->value());
    setUniform(brightProgram, hdrThreshold, threshold);
    setUniform(brightProgram, hdrInvOneMinusThreshold, inverseOneMinusThreshold(threshold));
    setUniform(brightProgram, hdrDomain, domain[0], domain[1]);
    Util::drawFullScreenQuad();

    glStateCache.useProgram(shaders_->programs[HdrShaders::copy]->id());
    // Each level is drawn from the one before it, so the order has to ascend; the linear filter
    // averages neighbouring texels on the way down.
    for (unsigned i = 1; i < N; ++i) {
        const Ky::Texture& level = *levels_[i].texture;
        glStateCache.bindFramebuffer(levels_[i].frameBuffer->id());
        glStateCache.bindTexture(GL_TEXTURE_2D, levels_[i - 1].texture->id());
        glStateCache.setViewport(GlStateCache::Box{0, 0, level.width(), level.height()});
        Util::drawFullScreenQuad();
    }
    const float radius = typedDynamicProp<HdrNodeSlots::radius>()->value();
    // A loop of its own keeps the levels unblurred while they are copied down. The radius counts
    // pixels of the level, so it reaches further at each step: 5 pixels cover about 10 viewport
    // pixels at level 1 and about 20 at level 2.
    for (unsigned i = 1; i < N; ++i) {
        const Ky::Texture& level = *levels_[i].texture;
        glStateCache.bindFramebuffer(blurs_[i].frameBuffer->id());
        glStateCache.setViewport(GlStateCache::Box{0, 0, level.width(), level.height()});
        blur_->blur(level.id(), Util::BlurRect{0, 0, level.width(), level.height()}, radius, 1.0f);
    }
}

// The member templates are defined here and not in the header, so a node with another N needs its
// own instantiation in this list, and likewise for hdrLevelSizes below.
template class HdrNode<3>;
template class HdrNode<4>;
template class HdrNode<5>;

template std::array<HdrLevelSize, 3> hdrLevelSizes<3>(std::int32_t, std::int32_t);
template std::array<HdrLevelSize, 4> hdrLevelSizes<4>(std::int32_t, std::int32_t);
template std::array<HdrLevelSize, 5> hdrLevelSizes<5>(std::int32_t, std::int32_t);

void registerHdrNodes(NodeRegistry& registry) {
    registerNodeClasses<HdrSwitchNode>(registry);
    // Only Hdr3Node declares olderKeys, so it stands alone in this call.
    registerOlderNodeKeys<Hdr3Node>(registry);
    registerNodeKeys<Hdr3Node, Hdr4Node, Hdr5Node>(registry);
    registerReadOnlyNodeKeys<Hdr3Node, Hdr4Node, Hdr5Node>(registry);
}

} // namespace Kyed::Effect
