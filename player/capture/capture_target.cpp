/*
 * Makes the off-screen buffers a capture draws its frames into, and offers them for reading.
 * Drawing goes to one frame buffer with colour and depth, multisampled when the driver can do so;
 * a second, single-sampled one then exists only to receive the resolved colour. A frame is drawn
 * after bind, and bindForReading then resolves it if needed and leaves the read binding on the
 * finished picture. Bindings go through the shared state cache, which is also where the previous
 * frame buffer is looked up to be restored.
 */
#include "player/capture/capture_target.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/state/gl_state_cache.h"

#include <stdexcept>
#include <string>

namespace Kyed {

namespace {

// Throws when the buffer made has another size than asked for, so a frame is not quietly made
// smaller.
std::shared_ptr<Ky::RenderBuffer> renderBuffer(std::uint32_t format, std::int32_t width,
                                               std::int32_t height, std::int32_t samples) {
    std::shared_ptr<Ky::RenderBuffer> buffer =
        Ky::RenderBuffer::create(format, width, height, samples);
    if (!buffer || buffer->width() != width || buffer->height() != height)
        throw std::runtime_error("capture: the driver cannot make a frame of " +
                                 std::to_string(width) + "x" + std::to_string(height));
    return buffer;
}

std::shared_ptr<Ky::FrameBuffer> frameBuffer() {
    std::shared_ptr<Ky::FrameBuffer> buffer = Ky::FrameBuffer::create();
    if (!buffer)
        throw std::runtime_error("capture: the driver cannot make a frame buffer");
    return buffer;
}

void requireComplete(const Ky::FrameBuffer& buffer, std::int32_t width, std::int32_t height) {
    if (!buffer.isComplete())
        throw std::runtime_error("capture: the driver cannot draw a frame of " +
                                 std::to_string(width) + "x" + std::to_string(height) + ": " +
                                 Ky::FrameBuffer::statusText(buffer.status()));
}

} // namespace

CaptureTarget::CaptureTarget(std::int32_t width, std::int32_t height, std::int32_t samples)
    : width_(width), height_(height) {
    if (!hasFramebufferObjects())
        throw std::runtime_error("capture: the driver has no frame buffer objects");
    const std::uint32_t format = hasSrgbFramebuffer() ? GL_SRGB8_ALPHA8_EXT : GL_RGBA8;
    // Both extensions are needed: one to make multisampled storage, the other to resolve it by a
    // blit.
    const bool canResolve = hasGlExtension(Ky::GlExtension::ExtFramebufferMultisample) &&
                            hasGlExtension(Ky::GlExtension::ExtFramebufferBlit);
    std::shared_ptr<Ky::RenderBuffer> colour;
    if (samples > 0 && canResolve) {
        // Created directly, not through renderBuffer, because a failure here is no error: the
        // capture goes on without multisampling.
        colour = Ky::RenderBuffer::create(format, width, height, samples);
        // The driver may give another number of samples than asked for. Its number is kept, since
        // the depth buffer below is requested with the same one to match the colour.
        if (colour && colour->samples() > 0)
            samples_ = colour->samples();
        else
            colour.reset();
    }
    if (!colour)
        colour = renderBuffer(format, width, height, 0);

    drawBuffer_ = frameBuffer();
    drawBuffer_->attachColorRenderBuffer(0, colour);
    const std::uint32_t depthFormat = hasGlExtension(Ky::GlExtension::ExtPackedDepthStencil)
                                          ? GL_DEPTH_STENCIL_EXT
                                          : GL_DEPTH_COMPONENT;
    const std::shared_ptr<Ky::RenderBuffer> depth =
        renderBuffer(depthFormat, width, height, samples_);
    drawBuffer_->attachDepthRenderBuffer(depth);
    // The packed format holds depth and stencil in one buffer, so the same one is attached twice.
    // Without the extension there is no stencil.
    if (depthFormat == GL_DEPTH_STENCIL_EXT)
        drawBuffer_->attachStencilRenderBuffer(depth);
    requireComplete(*drawBuffer_, width, height);

    if (samples_ > 0) {
        resolveBuffer_ = frameBuffer();
        // Has the format of the drawn colour, as a multisample resolve requires, and no depth,
        // since only colour is blitted.
        resolveBuffer_->attachColorRenderBuffer(0, renderBuffer(format, width, height, 0));
        requireComplete(*resolveBuffer_, width, height);
    }

    // The bars beside a frame of another aspect are never drawn: black from the start.
    const std::uint32_t previous = glStateCache.drawFramebuffer;
    // Also turns the scissor test off, which would otherwise limit the clears to a part of the
    // frame. Only the frame buffer binding is put back afterwards; the viewport, scissor and clear
    // colour stay as set here.
    bind();
    glStateCache.setClearColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (resolveBuffer_) {
        glStateCache.bindFramebuffer(resolveBuffer_->id());
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glStateCache.bindFramebuffer(previous);
}

CaptureTarget::~CaptureTarget() = default;

void CaptureTarget::bind() {
    glStateCache.bindFramebuffer(drawBuffer_->id());
    glStateCache.setScissorTestEnabled(false);
    glStateCache.setViewport(0, 0, width_, height_);
}

// Call it once the frame is drawn: with multisampling, the picture read is a copy made at this
// moment, and later drawing does not reach it until the next call.
void CaptureTarget::bindForReading() {
    if (!resolveBuffer_) {
        glStateCache.bindReadFramebuffer(drawBuffer_->id());
        return;
    }
    const std::uint32_t previousDraw = glStateCache.drawFramebuffer;
    // The order matters: this binds for reading too, so the multisampled source has to be bound
    // for reading after it, or the blit would read from its own target.
    glStateCache.bindFramebuffer(resolveBuffer_->id());
    glStateCache.bindReadFramebuffer(drawBuffer_->id());
    // A blit is clipped by the scissor test, which would leave old pixels outside the box.
    glStateCache.setScissorTestEnabled(false);
    glBlitFramebufferEXT(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    // Binding for drawing binds for reading too: the resolved frame is the one read.
    glStateCache.bindFramebuffer(previousDraw);
    glStateCache.bindReadFramebuffer(resolveBuffer_->id());
}

} // namespace Kyed
