/*
 * Turns the cube map from the input into a blurred copy, on demand and at most once per frame
 * while the evaluated flag is set. A request in texture() checks the flag, the source, the radius
 * and the target in that order, and falls back to the input or the last copy when it can't blur.
 * Otherwise it rebuilds the target if format or size no longer fit, then has the blur passes draw
 * each face through its own frame buffer. Property changes act by dropping the target, which the
 * next blur makes again.
 */
#include "effect/nodes/post/cube_blur_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/util/floor_power_of_two.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/texture_format_choice.h"
#include "effect/nodes/post/blur_records.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/state/gl_state_cache.h"

#include <utility>

namespace Kyed::Effect {

namespace {

using Capability = GlStateCache::Capability;

const EnumChoice minFilterChoices[] = {{GL_LINEAR, ""},
                                       {GL_NEAREST, ""},
                                       {GL_LINEAR_MIPMAP_NEAREST, ""},
                                       {GL_LINEAR_MIPMAP_LINEAR, ""},
                                       {0, nullptr}};

const EnumChoice magFilterChoices[] = {{GL_LINEAR, ""}, {GL_NEAREST, ""}, {0, nullptr}};

// The upper bound of the anisotropy property: the GL's maximum, or 2 when that is 1 or less.
float anisotropyBound() {
    // With a limit of 16 the property runs from 1 to 16; with a limit of 1 the bound of 2 keeps
    // its range from shrinking to a single value.
    const float limit = Ky::glLimits().maxAnisotropy;
    return limit > 1.0f ? limit : 2.0f;
}

bool isMipmapFilter(std::int32_t filter) {
    return filter == GL_LINEAR_MIPMAP_NEAREST || filter == GL_LINEAR_MIPMAP_LINEAR;
}

} // namespace

CubeBlurNode::CubeBlurNode(Util::BlurWeightFunction weight)
    : passes_(std::move(weight), 256, GL_SRGB, false, false, false) {
    typedInput<CubeBlurNodeSlots::cubeMap>()->configure("", 1, 1, 1);
    typedStaticProp<CubeBlurNodeSlots::alpha>()->init("", false);
    typedStaticProp<CubeBlurNodeSlots::tileSize>()->init("", 16, 2048, 256);
    typedStaticProp<CubeBlurNodeSlots::minFilter>()->init("", minFilterChoices, GL_LINEAR);
    typedStaticProp<CubeBlurNodeSlots::magFilter>()->init("", magFilterChoices, GL_LINEAR);
    typedStaticProp<CubeBlurNodeSlots::anisotropy>()->init("", 1.0f, anisotropyBound(), 1.0f);
    typedDynamicProp<CubeBlurNodeSlots::radius>()->init("", 0.0f, 16.0f, 0.0f);
    typedDynamicProp<CubeBlurNodeSlots::interval>()->init("", 1.0f, 1023.0f, 1.0f);
}

void CubeBlurNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentVersion) {
        CubeBlurNodeBase::readProps(reader, version);
        return;
    }
    // The reader moves forward through the record, so these three calls must stay in the order the
    // older record was written: head, the static properties from the filters on, then the dynamic
    // ones.
    BlurRecords::readHead(*this, reader, version);
    BlurRecords::readStatic(*this, reader, CubeBlurNodeSlots::minFilter,
                            CubeBlurNodeSlots::anisotropy);
    BlurRecords::readDynamic(*this, reader, CubeBlurNodeSlots::radius, CubeBlurNodeSlots::interval);
}

void CubeBlurNode::init() {
    passes_.setCube(true);
    passes_.setAlpha(typedStaticProp<CubeBlurNodeSlots::alpha>()->value());
    passes_.setSize(typedStaticProp<CubeBlurNodeSlots::tileSize>()->value());
    passes_.selectShaders();
    dropTarget();
}

void CubeBlurNode::staticPropChanged(StaticProperty* property) {
    // The tile size matters to the passes only. The target takes its size from the input's width,
    // so it can be kept.
    if (property == typedStaticProp<CubeBlurNodeSlots::tileSize>()) {
        passes_.setSize(typedStaticProp<CubeBlurNodeSlots::tileSize>()->value());
        return;
    }
    if (property == typedStaticProp<CubeBlurNodeSlots::alpha>())
        passes_.setAlpha(typedStaticProp<CubeBlurNodeSlots::alpha>()->value());
    // The filters and the anisotropy are read only when the cube map is created, so new values
    // take effect through a rebuild.
    dropTarget();
}

void CubeBlurNode::createResources() {
    passes_.ensureTargets();
}

void CubeBlurNode::releaseResources() {
    passes_.releaseTargets();
    dropTarget();
}

void CubeBlurNode::dropTarget() {
    // The frame buffers go before the cube map attached to them, the same order as on destruction.
    for (auto& face : faces_)
        face.reset();
    cube_.reset();
}

bool CubeBlurNode::hasTarget() const {
    if (!cube_ || cube_->id() == 0)
        return false;
    for (const auto& face : faces_) {
        if (!face || face->id() == 0)
            return false;
    }
    return true;
}

void CubeBlurNode::buildTarget(std::uint32_t format, std::int32_t size) {
    dropTarget();
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = std::uint32_t(typedStaticProp<CubeBlurNodeSlots::minFilter>()->value());
    params.magFilter = std::uint32_t(typedStaticProp<CubeBlurNodeSlots::magFilter>()->value());
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    params.maxAnisotropy = typedStaticProp<CubeBlurNodeSlots::anisotropy>()->value();
    cube_ = Ky::Texture::createCube(format, size, size, params, true);
    const Util::ScopedFramebuffer binding(glStateCache.drawFramebuffer);
    for (std::uint32_t i = 0; i < faces_.size(); ++i) {
        faces_[i] = Ky::FrameBuffer::create();
        // A face left null here makes hasTarget() false, and texture() then hands out the input
        // instead.
        if (!faces_[i])
            continue;
        glStateCache.bindFramebuffer(faces_[i]->id());
        // The six face constants are consecutive, so i = 3 addresses the negative Y face.
        faces_[i]->attachColorCubeFace(0, cube_, GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0);
    }
}

std::shared_ptr<Ky::Texture> CubeBlurNode::texture() {
    if (isEvaluated())
        return cube_;
    auto& input = *typedInput<CubeBlurNodeSlots::cubeMap>();
    TextureCubeSource* source = input.sinkCount() > 0 ? input.typedSink(0).kindSource() : nullptr;
    if (source == nullptr)
        return cube_;
    std::shared_ptr<Ky::Texture> in = source->texture();
    // The negated test also sends a NaN radius down this path. The flag stays clear, so a later
    // request in the frame looks at the source and radius again.
    if (!(typedDynamicProp<CubeBlurNodeSlots::radius>()->value() > 0.0f))
        return in;
    if (!in || in->id() == 0) {
        // Setting the flag spares the source further requests in this frame.
        setEvaluated(true);
        return cube_;
    }
    const std::uint32_t format = Util::chooseTextureFormatOf(in->internalFormat());
    // A face 300 texels wide gives 256. If the input then grows to 400, the size is still 256 and
    // the target is kept; at 512 it is rebuilt.
    const auto size = std::int32_t(Util::floorPowerOfTwo(in->width()));
    if (!faces_[0] || !cube_ || cube_->internalFormat() != format || cube_->width() != size)
        buildTarget(format, size);
    if (!hasTarget())
        return in;
    // The passes need the format before they draw, and the flag is set only after the blur, when
    // the cube map holds this frame's result.
    passes_.setFormat(format);
    blurFaces(*in);
    setEvaluated(true);
    return cube_;
}

void CubeBlurNode::blurFaces(const Ky::Texture& input) {
    // sRGB writes are off for a linear target. For an sRGB one they are switched on if the context
    // has an sRGB frame buffer, and otherwise stay as they were.
    const bool srgb = Ky::isSrgbFormat(cube_->internalFormat());
    const Util::ScopedCapability srgbWrites(
        Capability::FramebufferSrgb,
        srgb && (hasSrgbFramebuffer() || glStateCache.isEnabled(Capability::FramebufferSrgb)));
    // The faces are never cleared: blending would pile the frames up.
    const Util::ScopedCapability blending(Capability::Blend, false);
    const Util::ScopedFramebuffer binding(glStateCache.drawFramebuffer);
    const Util::ScopedViewport viewport({0, 0, cube_->width(), cube_->height()});
    const float radius = typedDynamicProp<CubeBlurNodeSlots::radius>()->value();
    const float interval = typedDynamicProp<CubeBlurNodeSlots::interval>()->value();
    for (std::uint32_t i = 0; i < faces_.size(); ++i) {
        glStateCache.bindFramebuffer(faces_[i]->id());
        passes_.blurCubeFace(input.id(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, radius, interval);
    }
    if (isMipmapFilter(typedStaticProp<CubeBlurNodeSlots::minFilter>()->value())) {
        // Mipmaps derive from level 0, so they are built after all six faces are drawn; without
        // this the smaller levels would not follow the new blur. The previous cube map binding is
        // put back by hand.
        const std::uint32_t previous = glStateCache.textureBinding(GL_TEXTURE_CUBE_MAP);
        glStateCache.bindTexture(GL_TEXTURE_CUBE_MAP, cube_->id());
        glGenerateMipmapEXT(GL_TEXTURE_CUBE_MAP);
        glStateCache.bindTexture(GL_TEXTURE_CUBE_MAP, previous);
    }
}

void registerCubeBlurNodes(NodeRegistry& registry) {
    registerOlderKeysFirst<CubeGaussianBlurNode, CubeBoxBlurNode>(registry);
}

} // namespace Kyed::Effect
