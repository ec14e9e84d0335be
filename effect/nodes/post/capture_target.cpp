/*
 * Builds an off-screen target in up to two attempts. createCaptureTarget() chooses a format and
 * calls attempt(), which makes the texture, tries for a multisampled colour buffer, adds depth and
 * stencil, and makes a resolve frame buffer only when that colour buffer exists. Failures travel
 * back as a frame buffer status, which decides between returning, retrying and throwing.
 */
#include "effect/nodes/post/capture_target.h"

#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/texture_format_choice.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_errors.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/state/gl_state_cache.h"

#include <stdexcept>
#include <string>

namespace Kyed::Effect {

namespace {

// The colour render buffer with the largest sample count from `samples` down to 1 that GL gives
// exactly, or empty.
std::shared_ptr<Ky::RenderBuffer> multisampledColour(std::uint32_t format,
                                                     const CaptureRequest& request) {
    // Multisampled buffers are of use only if they can be blitted into the texture, so both
    // extensions are required.
    if (request.samples <= 0 || !hasGlExtension(Ky::GlExtension::ExtFramebufferMultisample) ||
        !hasGlExtension(Ky::GlExtension::ExtFramebufferBlit))
        return {};
    // GL may allocate more samples than asked for, so a count is accepted only on an exact match.
    // If 6 and 5 both yield 8 but 4 yields 4, the result has 4 samples.
    for (std::int32_t n = request.samples; n >= 1; --n) {
        auto buffer = Ky::RenderBuffer::create(format, request.width, request.height, n);
        if (buffer && buffer->samples() == n)
            return buffer;
        checkGlError();
    }
    return {};
}

// The status of a frame buffer whose every attachment exists, else the status of one that lacks
// an image.
std::uint32_t statusOf(const Ky::FrameBuffer& frameBuffer, bool attachmentsExist) {
    // An image that could not be created is never attached, so GL might call the remaining
    // attachments complete. A missing depth buffer, for instance, would go unnoticed without this
    // override.
    return attachmentsExist ? frameBuffer.status() : GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT;
}

[[noreturn]] void incomplete(std::uint32_t status) {
    throw std::runtime_error(std::string("fbo: ") + Ky::FrameBuffer::statusText(status));
}

// One attempt with the format; the status of the capture frame buffer (and of the resolve
// frame buffer, when there is one).
std::uint32_t attempt(std::uint32_t format, const CaptureRequest& request, CaptureTarget& target) {
    // Drops what an earlier attempt left, so the retry cannot keep a stale resolve frame buffer.
    target = CaptureTarget();
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = params.magFilter = GL_NEAREST;
    params.wrapS = params.wrapT = GL_CLAMP_TO_EDGE;
    target.texture = Ky::Texture::create2d(format, request.width, request.height, params, false);
    checkGlError();
    const bool textureExists = target.texture && target.texture->id() != 0;
    const std::shared_ptr<Ky::RenderBuffer> colour = multisampledColour(format, request);
    // Depth and stencil buffers are made with the sample count actually granted, because GL
    // requires matching counts within a frame buffer; 0 means single-sampled.
    const std::int32_t samples = colour ? colour->samples() : 0;

    target.capture = Ky::FrameBuffer::create();
    if (!target.capture)
        return GL_FRAMEBUFFER_UNSUPPORTED_EXT;
    // With a multisampled colour buffer the texture is not attached here, so its absence is
    // reported by the resolve status at the end instead.
    bool attachmentsExist = colour ? true : textureExists;
    {
        Util::ScopedFramebuffer bound(target.capture->id());
        if (colour)
            target.capture->attachColorRenderBuffer(0, colour);
        else if (textureExists)
            target.capture->attachColorTexture(0, target.texture, 0, 0);
        if (request.depth || request.stencil) {
            // One packed buffer serves both attachments, even if only depth or only stencil was
            // asked for. Without the extension only a depth request adds a buffer.
            if (hasGlExtension(Ky::GlExtension::ExtPackedDepthStencil)) {
                auto both = Ky::RenderBuffer::create(GL_DEPTH_STENCIL_EXT, request.width,
                                                     request.height, samples);
                attachmentsExist = attachmentsExist && both;
                if (both) {
                    target.capture->attachDepthRenderBuffer(both);
                    target.capture->attachStencilRenderBuffer(both);
                }
            } else if (request.depth) {
                auto depth = Ky::RenderBuffer::create(GL_DEPTH_COMPONENT, request.width,
                                                      request.height, samples);
                attachmentsExist = attachmentsExist && depth;
                if (depth)
                    target.capture->attachDepthRenderBuffer(depth);
            }
        }
    }
    std::uint32_t status = statusOf(*target.capture, attachmentsExist);
    // Single-sampled rendering goes straight into the texture, so resolve stays null.
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT || !colour)
        return status;
    target.resolve = Ky::FrameBuffer::create();
    if (!target.resolve)
        return GL_FRAMEBUFFER_UNSUPPORTED_EXT;
    {
        Util::ScopedFramebuffer bound(target.resolve->id());
        if (textureExists)
            target.resolve->attachColorTexture(0, target.texture, 0, 0);
    }
    return statusOf(*target.resolve, textureExists);
}

} // namespace

CaptureTarget createCaptureTarget(const CaptureRequest& request) {
    CaptureTarget target;
    if (request.width <= 0 || request.height <= 0)
        return target;
    std::uint32_t status = attempt(Util::chooseTextureFormat(request.format), request, target);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT)
        return target;
    // Luminance formats are often not renderable, hence a second attempt with the colour
    // counterpart. If that fails too, the exception carries the status of this second attempt.
    if (Ky::isLuminanceFormat(request.format)) {
        const std::uint32_t colourFormat = Ky::colorFormat(request.format);
        status = attempt(Util::chooseTextureFormat(colourFormat), request, target);
        if (status == GL_FRAMEBUFFER_COMPLETE_EXT)
            return target;
    }
    target = CaptureTarget();
    incomplete(status);
}

} // namespace Kyed::Effect
