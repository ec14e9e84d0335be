#pragma once
// Kyed::FrameReadback: reads finished frames back from GL through two pixel buffer objects, so
// that the copy of frame n into its buffer runs while frame n + 1 is drawn, and the CPU touches
// frame n only after that. Frames are read as 8-bit RGBA, rows bottom first. The buffers are made
// once; nothing is allocated per frame.
//
// Main thread only, with the GL context current. Every GL state change goes through glStateCache.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Ky {
class HwBuffer;
} // namespace Ky

namespace Kyed {

class FrameReadback {
public:
    // Throws std::runtime_error "capture: " and the reason without pixel buffer objects or
    // when the buffers cannot be made.
    FrameReadback(std::int32_t width, std::int32_t height);
    ~FrameReadback();
    FrameReadback(const FrameReadback&) = delete;
    FrameReadback& operator=(const FrameReadback&) = delete;

    std::size_t frameBytes() const { return frameBytes_; }
    // Starts reading the frame of the bound read frame buffer into the next buffer. At most two
    // reads are pending: the oldest must be taken first.
    void start();
    // Whether a started read has not been taken yet.
    bool pending() const { return pending_ > 0; }
    // Copies the oldest pending frame into destination (frameBytes bytes), waiting for it.
    // Throws std::runtime_error when the buffer cannot be mapped.
    void takeOldest(std::uint8_t* destination);

private:
    std::int32_t width_;
    std::int32_t height_;
    std::size_t frameBytes_;
    std::shared_ptr<Ky::HwBuffer> buffers_[2];
    unsigned next_ = 0;    // the buffer the next read goes to
    unsigned pending_ = 0; // reads started and not taken
};

} // namespace Kyed
