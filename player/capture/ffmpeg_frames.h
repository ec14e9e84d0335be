#pragma once
// Kyed::FfmpegFrames: the frames of a capture written whole to ffmpeg's standard input.

#include "player/capture/ffmpeg_process.h"
#include "player/capture/frame_sink.h"

#include <cstddef>

namespace Kyed {

class FfmpegFrames : public FrameSink {
public:
    // Frames of frameBytes bytes into process, which outlives this object.
    FfmpegFrames(FfmpegProcess& process, std::size_t frameBytes)
        : process_(process), frameBytes_(frameBytes) {}

    void writeFrame(const std::uint8_t* rgba) override { process_.write(rgba, frameBytes_); }

private:
    FfmpegProcess& process_;
    std::size_t frameBytes_;
};

} // namespace Kyed
