#pragma once
// Kyed::CaptureTarget: the off-screen frame buffer a capture draws into, of the capture's size,
// multisampled as asked when the driver allows it, with depth and stencil, holding sRGB-encoded
// colours (an sRGB buffer when the frame buffer does the transfer, else the output stage's
// shader encodes). A multisampled frame is resolved into a single-sampled buffer to be read.
//
// Main thread only, with the GL context current. Every GL state change goes through glStateCache.

#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
} // namespace Ky

namespace Kyed {

class CaptureTarget {
public:
    // Throws std::runtime_error "capture: " and the reason when the driver cannot make buffers of
    // this size (or has no frame buffer objects).
    CaptureTarget(std::int32_t width, std::int32_t height, std::int32_t samples);
    ~CaptureTarget();
    CaptureTarget(const CaptureTarget&) = delete;
    CaptureTarget& operator=(const CaptureTarget&) = delete;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // The sample count the driver gave (0: not multisampled).
    std::int32_t samples() const { return samples_; }

    // Makes the buffer the drawing target over its whole size, the scissor test off.
    void bind();
    // Resolves a multisampled frame and binds the buffer holding the finished frame for reading.
    void bindForReading();

private:
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t samples_ = 0;
    std::shared_ptr<Ky::FrameBuffer> drawBuffer_;
    std::shared_ptr<Ky::FrameBuffer> resolveBuffer_; // only when multisampled
};

} // namespace Kyed
