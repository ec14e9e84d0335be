#pragma once
// The frames of a capture and their production times: frame n shows the production at
// n / fps seconds, in whole milliseconds (rounded down), and the frames run from time 0 up to the
// last time before the production's end. A capture of a part starting at from ms shows the
// production at from + these times, and its frames are those of a production as long as the part.

#include <cstdint>

namespace Kyed {

// The production time of frame n at fps frames a second, in ms.
constexpr std::uint64_t captureFrameTimeMs(std::uint64_t n, std::uint32_t fps) {
    return n * 1000 / fps;
}

// How many frames a production of lengthMs has at fps: those whose time lies before its end.
constexpr std::uint64_t captureFrameCount(std::uint64_t lengthMs, std::uint32_t fps) {
    return (lengthMs * fps + 999) / 1000;
}

// The sound frames (samples per channel) of the span of frameCount pictures at fps, at rate.
constexpr std::uint64_t captureSoundFrames(std::uint64_t frameCount, std::uint32_t fps,
                                           std::uint32_t rate) {
    return (frameCount * rate + fps / 2) / fps;
}

// The track frame where a part starting fromMs into the production begins at rate: the one
// nearest that time. Parts that meet at a frame's time share no sound frame and miss none.
constexpr std::uint64_t captureSoundStart(std::uint64_t fromMs, std::uint32_t rate) {
    return (fromMs * rate + 500) / 1000;
}

} // namespace Kyed
