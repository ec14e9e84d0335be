#pragma once
// Kyed::FrameRate: the frames a second of a capture as an exact fraction, so that rates such as
// NTSC's 30000/1001 give frame times and container rates without drift.

#include <cstdint>
#include <optional>
#include <string>

namespace Kyed {

struct FrameRate {
    // Frames a second: numerator / denominator, kept in lowest terms by parseFrameRate.
    constexpr FrameRate(std::uint32_t numerator = 60, std::uint32_t denominator = 1)
        : numerator(numerator), denominator(denominator) {}

    std::uint32_t numerator;
    std::uint32_t denominator;

    constexpr bool operator==(const FrameRate& other) const {
        return numerator == other.numerator && denominator == other.denominator;
    }
    constexpr bool operator!=(const FrameRate& other) const { return !(*this == other); }
};

// The largest rate a capture takes, and the largest numerator and denominator of one.
constexpr std::uint32_t maximumFrameRate = 1000;
constexpr std::uint32_t maximumFrameRateTerm = 1000000;

// A rate written as an integer ("25"), a decimal ("12.5") or a fraction ("30000/1001"), in lowest
// terms. The decimals 23.976, 29.97, 47.952, 59.94 and 119.88 stand for the NTSC rates 24000/1001,
// 30000/1001, 48000/1001, 60000/1001 and 120000/1001. Nothing for any other text, a rate of 0 or
// above maximumFrameRate, or terms above maximumFrameRateTerm.
std::optional<FrameRate> parseFrameRate(const std::string& text);

// The rate as ffmpeg reads it: "60" or "30000/1001".
std::string frameRateText(FrameRate rate);

} // namespace Kyed
