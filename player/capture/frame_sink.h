#pragma once
// Kyed::FrameSink: where the writer thread puts the frames of a capture (ffmpeg's pipe, or PNG
// files). One thread at a time.

#include <cstdint>

namespace Kyed {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // One frame of 8-bit RGBA pixels, rows bottom first (as GL reads them back). Throws
    // std::runtime_error with the reason when it cannot be written.
    virtual void writeFrame(const std::uint8_t* rgba) = 0;

protected:
    FrameSink() = default;
    FrameSink(const FrameSink&) = default;
    FrameSink& operator=(const FrameSink&) = default;
};

} // namespace Kyed
