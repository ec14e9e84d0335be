#pragma once
// The frames of a capture and their production times: frame n shows the production at
// n / rate seconds, in whole milliseconds (rounded down), and the frames run from time 0 up to the
// last time before the production's end. Integer arithmetic of the rate's fraction throughout, so
// that no rate drifts over a long capture. A capture of a part starting at from ms shows the
// production at from + these times, and its frames are those of a production as long as the part.

#include "player/capture/frame_rate.h"

#include <cstdint>

namespace Kyed {

namespace CaptureTimingDetail {

__extension__ typedef unsigned __int128 Wide;

// a * b / c, rounded down (roundUp: up), without overflow of the product.
constexpr std::uint64_t scaled(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                               bool roundUp = false) {
    const Wide product = Wide{a} * b;
    return static_cast<std::uint64_t>((product + (roundUp ? c - 1 : 0)) / c);
}

} // namespace CaptureTimingDetail

// The production time of frame n at rate, in ms.
constexpr std::uint64_t captureFrameTimeMs(std::uint64_t n, FrameRate rate) {
    return CaptureTimingDetail::scaled(n, std::uint64_t{1000} * rate.denominator, rate.numerator);
}

// The longest interval between two consecutive frames' times at rate, in ms: a frame's length,
// rounded up.
constexpr std::uint64_t captureFrameSpacingMs(FrameRate rate) {
    return CaptureTimingDetail::scaled(1, std::uint64_t{1000} * rate.denominator, rate.numerator,
                                       true);
}

// How many frames a production of lengthMs has at rate: those whose time lies before its end.
constexpr std::uint64_t captureFrameCount(std::uint64_t lengthMs, FrameRate rate) {
    return CaptureTimingDetail::scaled(lengthMs, rate.numerator,
                                       std::uint64_t{1000} * rate.denominator, true);
}

// Whether a part of lengthMs holds one frame at rate at least: a frame lasts no longer than it.
constexpr bool captureHoldsAFrame(std::uint64_t lengthMs, FrameRate rate) {
    using CaptureTimingDetail::Wide;
    return Wide{lengthMs} * rate.numerator >= Wide{1000} * rate.denominator;
}

// The sound frames (samples per channel) of the span of frameCount pictures at rate, at
// sampleRate, rounded to the nearest.
constexpr std::uint64_t captureSoundFrames(std::uint64_t frameCount, FrameRate rate,
                                           std::uint32_t sampleRate) {
    using CaptureTimingDetail::Wide;
    const Wide product = Wide{frameCount} * sampleRate * rate.denominator;
    return static_cast<std::uint64_t>((product + rate.numerator / 2) / rate.numerator);
}

// The track frame where a part starting fromMs into the production begins at sampleRate: the one
// nearest that time. Parts that meet at a frame's time share no sound frame and miss none.
constexpr std::uint64_t captureSoundStart(std::uint64_t fromMs, std::uint32_t sampleRate) {
    return (fromMs * sampleRate + 500) / 1000;
}

} // namespace Kyed
