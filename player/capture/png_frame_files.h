#pragma once
// Kyed::PngFrameFiles: the frames of a capture as numbered PNG files in a folder
// (frame_000000.png, frame_000001.png, ...), 8-bit RGB, top row first.

#include "player/capture/frame_sink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kyed {

// The name of frame n's file: "frame_" and n in at least six digits, ".png".
std::string pngFrameName(std::uint64_t n);

// Whether a file's name is one pngFrameName gives.
bool isPngFrameName(const std::string& name);

class PngFrameFiles : public FrameSink {
public:
    // Frames of width x height pixels into folder (which exists), the first numbered first.
    PngFrameFiles(std::string folder, std::int32_t width, std::int32_t height,
                  std::uint64_t first = 0);

    // Writes the next frame's file; throws std::runtime_error naming the file and the reason.
    void writeFrame(const std::uint8_t* rgba) override;
    // The frames written so far.
    std::uint64_t written() const { return next_ - first_; }

private:
    std::string folder_;
    std::int32_t width_;
    std::int32_t height_;
    std::uint64_t first_ = 0;
    std::uint64_t next_ = 0;
    // The rows of the frame being written, top first; the file name's buffer.
    std::vector<const std::uint8_t*> rows_;
    std::string path_;
};

} // namespace Kyed
