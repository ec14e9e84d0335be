/*
 * Turns float pixels from a source node into GL textures. createResources makes the main texture
 * and a CPU buffer; texture() then hands the buffer to the source and uploads the answer, at most
 * once a frame. auxTexture uploads the second plane from the same buffer, so it shows what the
 * last texture() call left there and should be called after it. Static properties shape the GL
 * objects, while size and freeze are dynamic and are looked at on each refresh.
 */
#include "effect/nodes/texture/pixmap_texture_node.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/util/render_target_formats.h"
#include "effect/core/util/texture_format_choice.h"
#include "effect/nodes/texture/texture_choices.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_calls.h"
#include "gfx/state/gl_state_savers.h"

namespace Kyed::Effect {

namespace {

const EnumChoice minFilters[] = {
    {GL_LINEAR, ""},
    {GL_NEAREST, ""},
    {GL_LINEAR_MIPMAP_NEAREST, ""},
    {GL_LINEAR_MIPMAP_LINEAR, ""},
    {0, nullptr},
};

// glGenerateMipmapEXT comes with frame buffer objects.
bool canGenerateMipmaps() {
    return hasFramebufferObjects() && glGenerateMipmapEXT != nullptr;
}

} // namespace

PixmapTextureNode::PixmapTextureNode() {
    using Slots = PixmapTextureNodeSlots;
    typedInput<Slots::pixelStream>()->configure("", 1, 1, 1);
    typedStaticProp<Slots::format>()->init("", Util::renderTargetFormats, GL_SRGB);
    typedStaticProp<Slots::auxPlane>()->init("", true);
    typedStaticProp<Slots::minFilter>()->init("", minFilters, GL_LINEAR);
    typedStaticProp<Slots::magFilter>()->init("", TextureChoices::magFilters, GL_LINEAR);
    typedStaticProp<Slots::wrapS>()->init("", TextureChoices::wrapModes, GL_CLAMP_TO_EDGE);
    typedStaticProp<Slots::wrapT>()->init("", TextureChoices::wrapModes, GL_CLAMP_TO_EDGE);
    typedStaticProp<Slots::anisotropy>()->init("", 1.0f, TextureChoices::anisotropyMaximum(), 1.0f);
    typedDynamicProp<Slots::width>()->init("", 256);
    typedDynamicProp<Slots::height>()->init("", 256);
    typedDynamicProp<Slots::freeze>()->init("", 0);
}

void PixmapTextureNode::createResources() {
    // The auxiliary texture is not made here; auxTexture makes it when first asked.
    createMainTexture();
    createBuffer();
}

void PixmapTextureNode::releaseResources() {
    main_.reset();
    aux_.reset();
    buffer_.reset();
}

void PixmapTextureNode::staticPropChanged(StaticProperty* property) {
    // Before the resources exist there is nothing to remake, and createResources reads the values
    // as they are by then.
    if (!hasResources())
        return;
    // The auxiliary texture shares the filters and wrap modes, so it is dropped at any static
    // change and made again on demand. The plane switch alters just the buffer's layout; the other
    // properties alter just the main texture.
    aux_.reset();
    if (property == staticProp(PixmapTextureNodeSlots::auxPlane))
        createBuffer();
    else
        createMainTexture();
}

std::shared_ptr<Ky::Texture> PixmapTextureNode::texture() {
    if (isEvaluated() || !hasResources())
        return main_;
    // A texture that could not be made is tried again, once a frame.
    const bool remade = !main_ || main_->id() == 0;
    if (remade) {
        // Set before the attempt, so that a failure also counts for this frame and the next try
        // waits for the following one.
        setEvaluated(true);
        createMainTexture();
        if (!main_ || main_->id() == 0)
            return main_;
    }
    const bool frozen = typedDynamicProp<PixmapTextureNodeSlots::freeze>()->value() != 0;
    // A texture just remade has no picture yet, so it is filled even when frozen. A changed
    // property also gets past the freeze, which is how a new size takes effect.
    if (!remade && frozen && !propsChanged())
        return main_;
    setEvaluated(true);
    setPropsChanged(false);
    // Width and height are dynamic properties, so a new size is noticed here and not in
    // staticPropChanged. Texture and buffer are remade together to keep their sizes equal.
    if (main_->width() != width() || main_->height() != height()) {
        createMainTexture();
        createBuffer();
        if (!main_ || main_->id() == 0)
            return main_;
    }
    PixelSource* source =
        typedInput<PixmapTextureNodeSlots::pixelStream>()->typedSink(0).typedSource();
    // Without a source the texture keeps its contents, and the flags set above hold for the rest
    // of the frame.
    if (source == nullptr)
        return main_;
    const std::shared_ptr<PixelSource::PixelBuffer> filled = source->pixels(buffer_);
    // The answer may differ in size from the texture. In a 256 x 256 texture, a 128 x 64 answer
    // fills the corner at (0, 0) and leaves the rest; a larger one is skipped, because GL rejects
    // an update that reaches outside the texture.
    if (filled && filled->color && filled->width > 0 && filled->height > 0 &&
        filled->width <= main_->width() && filled->height <= main_->height())
        upload(*main_, filled->color.get(), filled->width, filled->height, GL_RGBA);
    return main_;
}

std::shared_ptr<Ky::Texture> PixmapTextureNode::auxTexture(std::uint32_t) {
    if (!hasAuxPlane())
        return {};
    // Made on demand with one channel, whatever the format property says, and made again when the
    // size no longer matches.
    if (!aux_ || aux_->id() == 0 || aux_->width() != width() || aux_->height() != height())
        aux_ = createTexture(GL_LUMINANCE16F_ARB);
    // Reads the node's own buffer_, not the buffer the source answered with, and uploads at each
    // call without looking at the evaluated flag.
    if (aux_ && aux_->id() != 0 && buffer_ && buffer_->auxiliary &&
        buffer_->width <= aux_->width() && buffer_->height <= aux_->height())
        upload(*aux_, buffer_->auxiliary.get(), buffer_->width, buffer_->height, GL_LUMINANCE);
    return aux_;
}

void PixmapTextureNode::createMainTexture() {
    // Dropping the old texture first lets its memory go before the new one is allocated, unless
    // someone else still holds it.
    main_.reset();
    main_ =
        createTexture(std::uint32_t(typedStaticProp<PixmapTextureNodeSlots::format>()->value()));
}

void PixmapTextureNode::createBuffer() {
    buffer_.reset();
    // Filled through a local pointer, so a failed allocation leaves buffer_ empty instead of half
    // built.
    auto buffer = std::make_shared<PixelSource::PixelBuffer>();
    buffer->width = width();
    buffer->height = height();
    // Widened before multiplying: 65536 x 65536 would overflow 32 bits. At 256 x 256 this gives
    // 65536 pixels, thus 262144 colour floats.
    const std::size_t pixels = std::size_t(buffer->width) * std::size_t(buffer->height);
    // Zeroed: a source that fills nothing never hands GL uninitialised floats.
    buffer->color = std::make_unique<float[]>(pixels * 4);
    if (hasAuxPlane())
        buffer->auxiliary = std::make_unique<float[]>(pixels);
    buffer_ = std::move(buffer);
}

std::shared_ptr<Ky::Texture> PixmapTextureNode::createTexture(std::uint32_t format) {
    using Slots = PixmapTextureNodeSlots;
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = minFilter();
    params.magFilter = std::uint32_t(typedStaticProp<Slots::magFilter>()->value());
    params.wrapS = std::uint32_t(typedStaticProp<Slots::wrapS>()->value());
    params.wrapT = std::uint32_t(typedStaticProp<Slots::wrapT>()->value());
    params.maxAnisotropy = typedStaticProp<Slots::anisotropy>()->value();
    // Mipmaps are requested under the same test that upload uses to generate them, so creation and
    // upload agree.
    const bool mipmaps = TextureCalls::isMipmapFilter(params.minFilter) && canGenerateMipmaps();
    return Ky::Texture::create2d(Util::chooseTextureFormat(format), width(), height(), params,
                                 mipmaps);
}

bool PixmapTextureNode::hasAuxPlane() const {
    return typedStaticProp<PixmapTextureNodeSlots::auxPlane>()->value();
}

std::uint32_t PixmapTextureNode::minFilter() const {
    return std::uint32_t(typedStaticProp<PixmapTextureNodeSlots::minFilter>()->value());
}

void PixmapTextureNode::upload(const Ky::Texture& texture, const float* pixels, std::int32_t width,
                               std::int32_t height, std::uint32_t pixelFormat) {
    ActiveTextureBindingGuard binding(GL_TEXTURE_2D, texture.id());
    // With an unpack buffer bound, GL would read the pixel pointer as an offset into that buffer,
    // so none may be bound during the upload.
    BufferBindingGuard noUnpackBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, pixelFormat, GL_FLOAT, pixels);
    // The upload writes level 0 alone; the smaller levels would otherwise keep the previous
    // picture.
    if (TextureCalls::isMipmapFilter(minFilter()) && canGenerateMipmaps())
        glGenerateMipmapEXT(GL_TEXTURE_2D);
}

void registerPixmapTextureNode(NodeRegistry& registry) {
    registerNodeClass<PixmapTextureNode>(registry);
}

} // namespace Kyed::Effect
