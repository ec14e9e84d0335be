/*
 * Builds the render target for variance shadow maps by trying float formats until GL reports a
 * complete frame buffer. createVarianceTarget walks the list and clears the caller's pointers
 * before each try, while attempt fills them in and returns the status. The texture is made on
 * every try, but it is attached only when there is no multisampled colour buffer to draw into.
 */
#include "effect/core/util/variance_target.h"

#include "effect/core/util/multisampled_buffer.h"
#include "effect/core/util/target_size.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Kyed::Effect::Util {

const std::uint32_t defaultVarianceFormats[5] = {GL_LUMINANCE_ALPHA32F_ARB, GL_RGBA32F,
                                                 GL_LUMINANCE_ALPHA16F_ARB, GL_RGBA16F, 0};

namespace {

// One attempt with format f; the status of the frame buffer.
std::uint32_t attempt(std::uint32_t format, std::int32_t side, std::uint32_t minFilter,
                      std::uint32_t samples, float maxAnisotropy,
                      std::shared_ptr<Ky::FrameBuffer>& frameBuffer,
                      std::shared_ptr<Ky::Texture>& texture) {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = minFilter;
    params.magFilter = GL_LINEAR;
    params.wrapS = GL_CLAMP_TO_BORDER;
    params.wrapT = GL_CLAMP_TO_BORDER;
    params.maxAnisotropy = maxAnisotropy;
    texture = Ky::Texture::create2d(format, side, side, params, true);

    // A count above 2^31 - 1 asks for more samples than any driver has.
    const std::shared_ptr<Ky::RenderBuffer> colour =
        multisampledRenderBuffer(format, side, side, std::int32_t(std::min(samples, 0x7fffffffu)));
    // The attachments of a frame buffer must agree in sample count, so depth takes the count the
    // colour buffer really got, or 0 when drawing goes straight into the texture.
    const std::int32_t depthSamples = colour ? colour->samples() : 0;

    frameBuffer = Ky::FrameBuffer::create();
    // 0 differs from GL_FRAMEBUFFER_COMPLETE_EXT, so the caller counts this as a failed format.
    if (!frameBuffer)
        return 0;
    if (colour)
        frameBuffer->attachColorRenderBuffer(0, colour);
    else
        frameBuffer->attachColorTexture(0, texture, 0, 0);
    if (hasGlExtension(Ky::GlExtension::ExtPackedDepthStencil)) {
        auto depth = Ky::RenderBuffer::create(GL_DEPTH_STENCIL_EXT, side, side, depthSamples);
        // One packed buffer serves both attachment points.
        frameBuffer->attachDepthRenderBuffer(depth);
        frameBuffer->attachStencilRenderBuffer(depth);
    } else {
        frameBuffer->attachDepthRenderBuffer(
            Ky::RenderBuffer::create(GL_DEPTH_COMPONENT, side, side, depthSamples));
    }
    return frameBuffer->status();
}

} // namespace

void createVarianceTarget(std::int32_t size, std::uint32_t minFilter, std::uint32_t samples,
                          std::shared_ptr<Ky::FrameBuffer>& frameBuffer,
                          std::shared_ptr<Ky::FrameBuffer>& second,
                          std::shared_ptr<Ky::Texture>& texture, float maxAnisotropy,
                          const std::uint32_t* formats) {
    // Checked before the outputs are touched: with a null or empty list they keep what they held.
    if (formats == nullptr || formats[0] == 0)
        return;
    const std::int32_t side = renderTargetSide(size);
    for (const std::uint32_t* format = formats; *format != 0; ++format) {
        texture.reset();
        frameBuffer.reset();
        second.reset();
        const std::uint32_t status =
            attempt(*format, side, minFilter, samples, maxAnisotropy, frameBuffer, texture);
        if (status == GL_FRAMEBUFFER_COMPLETE_EXT) {
            second = Ky::FrameBuffer::create();
            return;
        }
        // Looks one entry ahead to see whether the format that failed was the last. When this
        // throws, second is empty, but texture and frameBuffer still hold whatever the last
        // attempt made.
        if (format[1] == 0) {
            throw std::runtime_error(std::string("variance: ") +
                                     Ky::FrameBuffer::statusText(status));
        }
    }
}

} // namespace Kyed::Effect::Util
