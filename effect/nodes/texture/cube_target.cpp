/*
 * Builds the frame buffers and storage of a cube-map target and does the steps of a render around
 * each face. create() runs attempt() through the luminance retry, and only a success sets the flag
 * that texture() and render() go by. During a render a face is bound, drawn and resolved before
 * the next one, because with multisampling all faces are drawn into the same buffer.
 */
#include "effect/nodes/texture/cube_target.h"

#include "effect/core/util/multisampled_buffer.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/texture_format_choice.h"
#include "effect/nodes/texture/luminance_retry.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"

namespace Kyed::Effect {

namespace {

// The depth buffer at the depth point, and at the stencil point when it is packed with stencil.
void attachDepth(Ky::FrameBuffer& frameBuffer, const std::shared_ptr<Ky::RenderBuffer>& depth,
                 bool packed) {
    frameBuffer.attachDepthRenderBuffer(depth);
    if (packed)
        frameBuffer.attachStencilRenderBuffer(depth);
}

} // namespace

void CubeRenderTarget::create(const CubeTargetSettings& settings) {
    release();
    settings_ = settings;
    // Stands outside the try block, so the caller's binding comes back after the clean-up of a
    // failure too.
    const Util::ScopedFramebuffer binding(glStateCache.drawFramebuffer);
    try {
        makeWithLuminanceRetry(settings.format, "envmap: ", [this](std::uint32_t requested) {
            return attempt(requested);
        });
    } catch (...) {
        release();
        throw;
    }
    usable_ = true;
}

void CubeRenderTarget::release() {
    usable_ = false;
    for (auto& face : faces_)
        face.reset();
    multisampled_.reset();
    cube_.reset();
    samples_ = 0;
}

std::uint32_t CubeRenderTarget::attempt(std::uint32_t requested) {
    // A second attempt must not start from the leftovers of the first.
    release();
    const std::uint32_t format = Util::chooseTextureFormat(requested);
    const std::int32_t side = settings_.side;
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = settings_.minFilter;
    params.magFilter = settings_.magFilter;
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    params.maxAnisotropy = settings_.anisotropy;
    cube_ = Ky::Texture::createCube(format, side, side, params, true);

    const auto colour = Util::multisampledRenderBuffer(format, side, side, settings_.samples);
    // The count granted, which may be below the one asked for. The depth buffer takes it over,
    // since attachments with different sample counts leave a frame buffer incomplete.
    const std::int32_t samples = colour ? colour->samples() : 0;
    const bool packed = hasGlExtension(Ky::GlExtension::ExtPackedDepthStencil);
    const auto depth = Ky::RenderBuffer::create(packed ? GL_DEPTH_STENCIL_EXT : GL_DEPTH_COMPONENT,
                                                side, side, samples);
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
        faces_[face] = Ky::FrameBuffer::create();
        // Without a frame buffer there is no status to ask for, so 0 is returned in its place.
        if (!faces_[face])
            return 0;
        faces_[face]->attachColorCubeFace(0, cube_, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0);
        // With multisampling the faces are only resolved into and need no depth; it goes to the
        // shared frame buffer below.
        if (!colour)
            attachDepth(*faces_[face], depth, packed);
        const std::uint32_t status = faces_[face]->status();
        if (!isCompleteStatus(status))
            return status;
    }
    if (!colour)
        return GL_FRAMEBUFFER_COMPLETE_EXT;
    multisampled_ = Ky::FrameBuffer::create();
    if (!multisampled_)
        return 0;
    multisampled_->attachColorRenderBuffer(0, colour);
    attachDepth(*multisampled_, depth, packed);
    samples_ = samples;
    return multisampled_->status();
}

std::shared_ptr<Ky::Texture> CubeRenderTarget::texture() const {
    return usable_ ? cube_ : nullptr;
}

// Needs a cube texture, so render() asks only after its test of usable_.
std::uint32_t CubeRenderTarget::cubeFormat() const {
    return cube_->internalFormat();
}

std::uint32_t CubeRenderTarget::drawnFrameBuffer(std::uint32_t face) const {
    return multisampled_ ? multisampled_->id() : faces_[face]->id();
}

void CubeRenderTarget::bindFace(std::uint32_t face) {
    glStateCache.bindFramebuffer(drawnFrameBuffer(face));
}

// Without multisampling the drawing went straight into the face and nothing is left to copy.
void CubeRenderTarget::resolveFace(std::uint32_t face) {
    if (multisampled_)
        resolveColour(*multisampled_, *faces_[face], settings_.side, settings_.side);
}

// Runs once after the last face, as the smaller levels are made from the finished base level.
void CubeRenderTarget::finishRender() {
    if (refreshesMipmaps(settings_.minFilter))
        generateMipmaps(*cube_);
}

} // namespace Kyed::Effect
