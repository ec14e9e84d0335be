/*
 * Builds, fills and tears down one off-screen target around a colour texture. create stores the
 * settings and runs attempt, which makes the texture, attaches it or a multisampled buffer to
 * target_, adds depth through attachDepth and returns a status; usable_ turns true only after an
 * attempt has succeeded. render then draws into target_ and ends in finishRender, which brings
 * multisampled pixels through resolve_ into the texture. borrowDepth can swap the depth attachment
 * of a usable target, and the swap stays until the target is released or another borrow replaces
 * it.
 */
#include "effect/nodes/texture/render_target.h"

#include "base/log.h"
#include "effect/core/util/multisampled_buffer.h"
#include "effect/core/util/texture_format_choice.h"
#include "effect/nodes/texture/luminance_retry.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_savers.h"

#include <string>

namespace Kyed::Effect {

namespace {

using Attachment = Ky::FrameBuffer::Attachment;

// The first name is the unsized format, the second the sized one with 24 depth and 8 stencil bits;
// a buffer of either can serve both points.
bool isPackedDepthStencil(std::uint32_t format) {
    return format == GL_DEPTH_STENCIL_EXT || format == GL_DEPTH24_STENCIL8_EXT;
}

bool isPacked(const Attachment& attachment) {
    if (attachment.renderBuffer)
        return isPackedDepthStencil(attachment.renderBuffer->internalFormat());
    return attachment.texture && isPackedDepthStencil(attachment.texture->internalFormat());
}

// Puts back at the depth or stencil point what it held: its render buffer, else its texture,
// else nothing.
void reattach(Ky::FrameBuffer& frameBuffer, unsigned point, const Attachment& held) {
    const bool depth = point == Ky::FrameBuffer::depthIndex;
    // A held object whose GL name is 0 is passed over; with nothing else held, the point is
    // detached so that the borrowed buffer does not stay there.
    if (held.renderBuffer && held.renderBuffer->id() != 0) {
        if (depth)
            frameBuffer.attachDepthRenderBuffer(held.renderBuffer);
        else
            frameBuffer.attachStencilRenderBuffer(held.renderBuffer);
    } else if (held.texture && held.texture->id() != 0) {
        if (depth)
            frameBuffer.attachDepthTexture(held.texture, held.level, held.layer);
        else
            frameBuffer.attachStencilTexture(held.texture, held.level, held.layer);
    } else if (depth) {
        frameBuffer.detachDepth();
    } else {
        frameBuffer.detachStencil();
    }
}

} // namespace

void RenderTarget::create(const RenderTargetSettings& settings) {
    release();
    // Stored before the first attempt, so a failed create also leaves its size behind and
    // followSize does not try again until the size changes.
    settings_ = settings;
    makeWithLuminanceRetry(settings.format,
                           "fbo: ", [this](std::uint32_t requested) { return attempt(requested); });
    // Reached only on success, since a failure leaves by exception.
    usable_ = true;
}

// Leaves settings_ alone: attempt calls this first and reads them afterwards, and followSize
// compares against their size.
void RenderTarget::release() {
    usable_ = false;
    colour_.reset();
    depth_.reset();
    target_.reset();
    resolve_.reset();
    samples_ = 0;
}

std::uint32_t RenderTarget::attempt(std::uint32_t requested) {
    release();
    const std::uint32_t format = Util::chooseTextureFormat(requested);
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = settings_.minFilter;
    params.magFilter = settings_.magFilter;
    params.wrapS = settings_.wrapS;
    params.wrapT = settings_.wrapT;
    params.maxAnisotropy = settings_.anisotropy;
    colour_ = Ky::Texture::create2d(format, settings_.width, settings_.height, params, true);

    target_ = Ky::FrameBuffer::create();
    if (!target_)
        return 0;
    if (!colour_)
        return target_->status();
    std::shared_ptr<Ky::RenderBuffer> multisampled;
    // Stays empty with depthInTexture: the depth texture has a single sample, and the attachments
    // of a frame buffer must agree in sample count.
    if (!settings_.depthInTexture)
        multisampled = Util::multisampledRenderBuffer(format, settings_.width, settings_.height,
                                                      settings_.samples);
    if (multisampled)
        target_->attachColorRenderBuffer(0, multisampled);
    else
        target_->attachColorTexture(0, colour_, 0, 0);
    // Passes on the count granted, not the one asked for: with 8 asked and 4 granted, a depth
    // buffer of 8 samples would make the frame buffer incomplete.
    attachDepth(multisampled ? multisampled->samples() : 0);

    const std::uint32_t status = target_->status();
    if (!isCompleteStatus(status))
        return status;
    // With comparison off, sampling the depth texture gives the stored depth instead of a pass or
    // fail result. The parameter applies to the bound texture, hence the binding for this block.
    if (depth_ && depth_->id() != 0) {
        ActiveTextureBindingGuard bound(GL_TEXTURE_2D, depth_->id());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    if (!multisampled)
        return status;
    // A count other than 0 also makes borrowDepth refuse depth textures and demand render buffers
    // with this count.
    samples_ = multisampled->samples();
    resolve_ = Ky::FrameBuffer::create();
    if (!resolve_)
        return 0;
    // In this case target_ holds the multisampled buffer, so the texture needs a frame buffer of
    // its own for the resolve to write to.
    resolve_->attachColorTexture(0, colour_, 0, 0);
    return resolve_->status();
}

void RenderTarget::attachDepth(std::int32_t samples) {
    if (!settings_.depthBuffer && !settings_.stencilBuffer)
        return;
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = settings_.minFilter;
    params.magFilter = settings_.magFilter;
    params.wrapS = settings_.wrapS;
    params.wrapT = settings_.wrapT;
    const std::int32_t width = settings_.width;
    const std::int32_t height = settings_.height;
    if (hasGlExtension(Ky::GlExtension::ExtPackedDepthStencil)) {
        // One buffer serves both points, whichever of the two asked for it.
        if (settings_.depthInTexture) {
            depth_ = Ky::Texture::create2d(GL_DEPTH_STENCIL_EXT, width, height, params, false);
            // The same object goes to both points; borrowDepth recognises such a pair by its equal
            // attachments.
            target_->attachDepthTexture(depth_, 0, 0);
            target_->attachStencilTexture(depth_, 0, 0);
        } else {
            const auto buffer =
                Ky::RenderBuffer::create(GL_DEPTH_STENCIL_EXT, width, height, samples);
            target_->attachDepthRenderBuffer(buffer);
            target_->attachStencilRenderBuffer(buffer);
        }
    } else if (settings_.depthBuffer) {
        if (settings_.depthInTexture) {
            depth_ = Ky::Texture::create2d(GL_DEPTH_COMPONENT, width, height, params, false);
            target_->attachDepthTexture(depth_, 0, 0);
        } else {
            target_->attachDepthRenderBuffer(
                Ky::RenderBuffer::create(GL_DEPTH_COMPONENT, width, height, samples));
        }
    }
}

// A failed attempt can leave colour_ set, so usable_ decides here and not the pointer.
std::shared_ptr<Ky::Texture> RenderTarget::texture() const {
    return usable_ ? colour_ : nullptr;
}

std::shared_ptr<Ky::Texture> RenderTarget::depthTexture() const {
    return usable_ ? depth_ : nullptr;
}

std::shared_ptr<Ky::FrameBuffer> RenderTarget::frameBuffer() const {
    return usable_ ? target_ : nullptr;
}

// Needs an existing target_, as colourFormat needs colour_; render calls both only after checking
// usable_.
std::uint32_t RenderTarget::drawnFrameBuffer() const {
    return target_->id();
}

std::uint32_t RenderTarget::colourFormat() const {
    return colour_->internalFormat();
}

void RenderTarget::finishRender() {
    // The resolve must come first: mipmaps are computed from the base level, which has the new
    // picture only after it.
    if (resolve_)
        resolveColour(*target_, *resolve_, settings_.width, settings_.height);
    if (refreshesMipmaps(settings_.minFilter))
        generateMipmaps(*colour_);
}

void RenderTarget::borrowDepth(const std::shared_ptr<Ky::FrameBuffer>& from) {
    if (!usable_ || !from || from->id() == 0)
        return;
    // Copies, because the attach calls below replace what target_ holds and a refused borrow needs
    // the old values.
    const Attachment ownDepth = target_->attachment(Ky::FrameBuffer::depthIndex);
    const Attachment ownStencil = target_->attachment(Ky::FrameBuffer::stencilIndex);
    const Attachment& theirs = from->attachment(Ky::FrameBuffer::depthIndex);
    // The stencil point follows only if one object serves both points here and the other buffer is
    // packed too; otherwise the stencil attachment is left as it is.
    const bool both = !ownStencil.empty() && ownStencil == ownDepth && isPacked(theirs);
    const auto sameSize = [this](std::int32_t width, std::int32_t height) {
        return width == settings_.width && height == settings_.height;
    };
    if (theirs.renderBuffer && theirs.renderBuffer->id() != 0) {
        const Ky::RenderBuffer& buffer = *theirs.renderBuffer;
        // A 1024 x 512 target with 4 samples takes only a 1024 x 512 render buffer with 4 samples;
        // otherwise it keeps its own depth, without a log message.
        if (buffer.samples() != samples_ || !sameSize(buffer.width(), buffer.height()))
            return;
        target_->attachDepthRenderBuffer(theirs.renderBuffer);
        if (both)
            target_->attachStencilRenderBuffer(theirs.renderBuffer);
    } else if (theirs.texture && theirs.texture->id() != 0) {
        const Ky::Texture& texture = *theirs.texture;
        if (samples_ != 0 || !sameSize(texture.width(), texture.height()))
            return;
        target_->attachDepthTexture(theirs.texture, 0, 0);
        if (both)
            target_->attachStencilTexture(theirs.texture, 0, 0);
    } else {
        return;
    }
    const std::uint32_t status = target_->status();
    if (isCompleteStatus(status))
        return;
    logMessage(std::string("fbo-full: external depth attachment invalid: ") +
               Ky::FrameBuffer::statusText(status));
    reattach(*target_, Ky::FrameBuffer::depthIndex, ownDepth);
    if (both)
        reattach(*target_, Ky::FrameBuffer::stencilIndex, ownStencil);
}

} // namespace Kyed::Effect
