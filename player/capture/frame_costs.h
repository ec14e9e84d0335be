#pragma once
// What drawing each frame of a capture costs, measured to split the render into parts of even
// cost (render_split.h): frames spread evenly over the capture are drawn off screen at its size,
// each twice and the second timed to the GL's finish, and every frame takes the cost of the last one measured at or
// before it. Drawing dominates a capture on a software renderer; reading back and encoding cost
// about the same for every frame and add nothing to tell the parts apart.
//
// Main thread only, with the GL context current.

#include "player/capture/frame_capture.h"
#include "player/capture/frame_rate.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Kyed {

class Project;

// The frames drawn to measure a capture of frameCount frames: one in every 25, at least 16 (or
// every frame when there are fewer) and at most 400.
std::uint64_t measuredFrameCount(std::uint64_t frameCount);

// For a part of a capture from fromMs at rate starting at frame f, the first frame it draws: where
// the history of what its first frame shows begins (historyStartMs of that frame's time), as a frame
// of the capture; 0 when it begins before the capture's start (the capture's own run-in, the same
// for every part); f when the frame follows from no earlier one.
std::uint64_t partRunInFirst(std::uint64_t f, std::uint64_t fromMs, FrameRate rate,
                             const std::function<std::uint64_t(std::uint64_t)>& historyStartMs);

// A split measured: where its parts begin (splitBoundaries) and what each costs, in seconds of
// drawing.
struct MeasuredSplit {
    std::vector<std::uint64_t> boundaries;
    std::vector<double> partSeconds;
    double wholeSeconds = 0; // the frames of the capture whole, without run-ins
};

// The capture of project from fromMs to toMs at rate (frameCount frames) at size, measured and
// split in count parts. Throws std::runtime_error "capture: " when the driver cannot make the
// buffers.
MeasuredSplit measureSplit(Project& project, const CaptureSize& size, FrameRate rate,
                           std::uint64_t fromMs, std::uint64_t toMs, std::uint64_t frameCount,
                           std::uint32_t count);

} // namespace Kyed
