/*
 * Prepares GL state for drawing into a target and carries out the copy and mipmap steps that
 * follow. TargetOutput and TargetViewport copy the cached state before changing it and write the
 * copies back when they end. resolveColour binds the destination and leaves the copying to
 * blitColour, which itself changes only the read binding.
 */
#include "effect/core/util/target_pass.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/state/color_mask_guard.h"
#include "gfx/state/gl_state_savers.h"

namespace Kyed::Effect {

TargetOutput::TargetOutput(std::uint32_t frameBuffer, std::uint32_t colourFormat)
    : scissorTest_(glStateCache.isScissorTestEnabled()), frameBuffer_(glStateCache.drawFramebuffer),
      readFrameBuffer_(glStateCache.readFramebuffer),
      framebufferSrgb_(glStateCache.isFramebufferSrgbEnabled()),
      writeMasks_(glStateCache.writeMasks),
      polygonOffsetFill_(glStateCache.isPolygonOffsetFillEnabled()) {
    glStateCache.setScissorTestEnabled(false);
    glStateCache.setColorMask(true, true, true, true);
    glStateCache.setPolygonOffsetFillEnabled(false);
    if (Ky::isSrgbFormat(colourFormat)) {
        glStateCache.bindFramebuffer(frameBuffer);
        if (hasSrgbFramebuffer())
            glStateCache.setFramebufferSrgbEnabled(true);
    } else {
        glStateCache.setFramebufferSrgbEnabled(false);
        glStateCache.bindFramebuffer(frameBuffer);
    }
}

TargetOutput::~TargetOutput() {
    glStateCache.setScissorTestEnabled(scissorTest_);
    glStateCache.bindFramebuffer(frameBuffer_);
    // bindFramebuffer sets the read binding too, so this has to come after it; otherwise a read
    // frame buffer that differed from the draw one would be lost.
    glStateCache.bindReadFramebuffer(readFrameBuffer_);
    glStateCache.setFramebufferSrgbEnabled(framebufferSrgb_);
    setColorMaskBits(writeMasks_);
    glStateCache.setPolygonOffsetFillEnabled(polygonOffsetFill_);
}

TargetViewport::TargetViewport(std::int32_t width, std::int32_t height)
    : viewport_(glStateCache.viewport) {
    const GlStateCache::Box box{0, 0, width, height};
    glStateCache.setViewport(box);
    glStateCache.pushScissor(box, true);
}

TargetViewport::~TargetViewport() {
    glStateCache.popScissor();
    glStateCache.setViewport(viewport_);
}

void blitColour(const Ky::FrameBuffer& from, std::int32_t width, std::int32_t height,
                std::int32_t x, std::int32_t y) {
    const std::uint32_t read = glStateCache.readFramebuffer;
    glStateCache.bindReadFramebuffer(from.id());
    // Both rectangles have the same size, which GL demands of a multisampled source. Width 256 and
    // height 128 at x 64, y 0 fill 64 to 320 across and 0 to 128 upwards.
    glBlitFramebufferEXT(0, 0, width, height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    glStateCache.bindReadFramebuffer(read);
}

void resolveColour(const Ky::FrameBuffer& from, const Ky::FrameBuffer& into, std::int32_t width,
                   std::int32_t height) {
    // This changes the read binding as well, so the one blitColour saves and puts back is `into`,
    // not the one the caller had.
    glStateCache.bindFramebuffer(into.id());
    blitColour(from, width, height);
}

bool refreshesMipmaps(std::uint32_t minFilter) {
    return minFilter == GL_LINEAR_MIPMAP_NEAREST || minFilter == GL_LINEAR_MIPMAP_LINEAR;
}

void generateMipmaps(const Ky::Texture& texture) {
    ActiveTextureBindingGuard bound(texture.target(), texture.id());
    glGenerateMipmapEXT(texture.target());
}

} // namespace Kyed::Effect
