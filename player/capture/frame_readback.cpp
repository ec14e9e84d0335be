/*
 * Copies rendered frames out of GL through two pixel buffers used in turn. A call to start queues
 * a copy and flips the buffer index; takeOldest works out which buffer was filled first from that
 * index and the pending count, then maps it. Callers must take a frame before starting a third
 * read.
 */
#include "player/capture/frame_readback.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/state/gl_state_cache.h"

#include <cstring>
#include <stdexcept>

namespace Kyed {

// Four bytes a pixel, so 1920 x 1080 needs 8294400 bytes. Rows are multiples of 4 bytes, so GL's
// default pack alignment adds no padding.
FrameReadback::FrameReadback(std::int32_t width, std::int32_t height)
    : width_(width), height_(height),
      frameBytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    if (!hasPixelBufferObjects())
        throw std::runtime_error("capture: the driver has no pixel buffer objects");
    for (std::shared_ptr<Ky::HwBuffer>& buffer : buffers_) {
        buffer = Ky::HwBuffer::createWithData(GL_PIXEL_PACK_BUFFER, frameBytes_, nullptr,
                                              GL_STREAM_READ);
        if (!buffer)
            throw std::runtime_error("capture: the driver cannot make a pixel buffer");
    }
}

FrameReadback::~FrameReadback() = default;

void FrameReadback::start() {
    if (pending_ == 2)
        throw std::logic_error("capture: a third read back started before the first was taken");
    const std::uint32_t previous = glStateCache.bufferBinding(GL_PIXEL_PACK_BUFFER);
    glStateCache.bindBuffer(buffers_[next_]);
    // Into the bound pack buffer: GL copies without waiting for the CPU.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // While a pack buffer stays bound, glReadPixels elsewhere would treat its pointer as an offset
    // into that buffer.
    glStateCache.bindBuffer(GL_PIXEL_PACK_BUFFER, previous);
    next_ ^= 1u;
    ++pending_;
}

void FrameReadback::takeOldest(std::uint8_t* destination) {
    if (pending_ == 0)
        throw std::logic_error("capture: no read back to take");
    // With one read pending and next_ at 1 this gives buffer 0; with two pending and next_ at 0 it
    // also gives 0.
    const unsigned oldest = (next_ + 2 - pending_) % 2;
    {
        Ky::BufferMapping mapping(buffers_[oldest], GL_READ_ONLY);
        if (mapping.data() == nullptr)
            throw std::runtime_error("capture: a frame read back cannot be mapped");
        std::memcpy(destination, mapping.data(), frameBytes_);
    }
    --pending_;
}

} // namespace Kyed
