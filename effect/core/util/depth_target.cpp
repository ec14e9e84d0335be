/*
 * Builds a square depth texture set up for comparison and wraps it in a frame buffer.
 * createDepthTexture picks the format once, then makes, attaches and tests; makeDepthTexture
 * supplies a freshly configured texture for each attempt. If the depth-only frame buffer turns out
 * incomplete, both objects are made anew together with a colour buffer.
 */
#include "effect/core/util/depth_target.h"

#include "effect/core/util/target_size.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_savers.h"

#include <stdexcept>

namespace Kyed::Effect::Util {

namespace {

std::shared_ptr<Ky::Texture> makeDepthTexture(std::uint32_t format, std::int32_t side) {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    params.magFilter = GL_LINEAR;
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    std::shared_ptr<Ky::Texture> texture = Ky::Texture::create2d(format, side, side, params, false);
    if (!texture || texture->id() == 0)
        throw std::runtime_error("failed to create depth texture");
    // The parameter calls below act on whatever texture is bound to the active unit, so the new
    // one has to be bound first.
    ActiveTextureBindingGuard bound(GL_TEXTURE_2D, texture->id());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    const float border[4] = {1, 0, 0, 0};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    return texture;
}

} // namespace

void createDepthTexture(std::int32_t size, std::shared_ptr<Ky::Texture>& texture,
                        std::shared_ptr<Ky::FrameBuffer>& frameBuffer, bool withColour) {
    const std::int32_t side = renderTargetSide(size);
    const bool packed = hasGlExtension(Ky::GlExtension::ExtPackedDepthStencil);
    const std::uint32_t format = packed ? GL_DEPTH_STENCIL_EXT : GL_DEPTH_COMPONENT;
    // Runs at most twice: the second pass has withColour set, so it either returns or throws.
    for (;;) {
        // Emptied before anything is made, so a failure to create the texture leaves both outputs
        // empty. The incomplete-status exception further down leaves them holding the rejected
        // objects.
        texture.reset();
        frameBuffer.reset();
        texture = makeDepthTexture(format, side);
        frameBuffer = Ky::FrameBuffer::create();
        if (!frameBuffer)
            throw std::runtime_error(Ky::FrameBuffer::statusText(0));
        if (withColour) {
            frameBuffer->attachColorRenderBuffer(0,
                                                 Ky::RenderBuffer::create(GL_RGB, side, side, 0));
        }
        frameBuffer->attachDepthTexture(texture, 0, 0);
        // The packed format keeps depth and stencil in one image, so the same texture serves both
        // attachment points.
        if (packed)
            frameBuffer->attachStencilTexture(texture, 0, 0);
        if (frameBuffer->isComplete())
            return;
        if (withColour)
            throw std::runtime_error(Ky::FrameBuffer::statusText(frameBuffer->status()));
        withColour = true;
    }
}

} // namespace Kyed::Effect::Util
