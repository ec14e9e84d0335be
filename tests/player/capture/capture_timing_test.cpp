#include "player/capture/capture_timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace capture_timing_test {

namespace {

struct TimingCase {
    std::uint64_t lengthMs;
    Kyed::FrameRate fps;
    std::uint64_t frames;          // frames of the production
    std::uint64_t lastFrameTimeMs; // the last frame's time
    std::uint32_t rate;
    std::uint64_t soundFrames; // sound frames of the pictures' span
};

const TimingCase timingCases[] = {
    // The sample production: 132 s at 60 fps is 7920 frames and 132 s of sound.
    {132000, 60, 7920, 131983, 44100, 5821200},
    {3000, 25, 75, 2960, 44100, 132300},
    {1000, 24, 24, 958, 48000, 48000},
    {1001, 24, 25, 1000, 48000, 50000}, // a frame for the last millisecond
    {1000, 30, 30, 966, 22050, 22050},
    {2000, 50, 100, 1980, 44100, 88200},
    {1, 60, 1, 0, 44100, 735},
    // At 24 fps a picture's span is no whole number of sound frames: the nearest is taken.
    {41, 24, 1, 0, 22050, 919},   // 918.75
    {42, 24, 2, 41, 22050, 1838}, // 1837.5
    // NTSC rates: 132 s at 29.97 fps is 3956.04 frames, so a 3957th starts before the end.
    {132000, {30000, 1001}, 3957, 131998, 44100, 5822607},
    {60000, {24000, 1001}, 1439, 59976, 48000, 2880878},
    {3000, {60000, 1001}, 180, 2986, 44100, 132432},
    // An hour at 29.97 fps: the frames keep the fraction's pace to the end.
    {3600000, {30000, 1001}, 107893, 3599996, 48000, 172801429},
    // Rates below one frame a second and of halves.
    {10000, {1, 2}, 5, 8000, 44100, 441000},
    {1000, {25, 2}, 13, 960, 44100, 45864},
};

TEST(CaptureTiming, FramesCoverTheProductionAndTheSoundTheirSpan) {
    for (const TimingCase& c : timingCases) {
        SCOPED_TRACE(std::to_string(c.lengthMs) + " ms at " + Kyed::frameRateText(c.fps));
        const std::uint64_t frames = Kyed::captureFrameCount(c.lengthMs, c.fps);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(Kyed::captureFrameTimeMs(frames - 1, c.fps), c.lastFrameTimeMs);
        EXPECT_LT(Kyed::captureFrameTimeMs(frames - 1, c.fps), c.lengthMs);
        EXPECT_GE(Kyed::captureFrameTimeMs(frames, c.fps), c.lengthMs);
        EXPECT_EQ(Kyed::captureSoundFrames(frames, c.fps, c.rate), c.soundFrames);
    }
}

TEST(CaptureTiming, FrameTimesAreWholeMillisecondsRoundedDown) {
    EXPECT_EQ(Kyed::captureFrameTimeMs(0, 60), 0u);
    EXPECT_EQ(Kyed::captureFrameTimeMs(1, 60), 16u);
    EXPECT_EQ(Kyed::captureFrameTimeMs(2, 60), 33u);
    EXPECT_EQ(Kyed::captureFrameTimeMs(3, 60), 50u);
    EXPECT_EQ(Kyed::captureFrameTimeMs(1, 30), 33u);
    EXPECT_EQ(Kyed::captureFrameTimeMs(60, 60), 1000u);
    // 29.97 fps: frame n at n * 1001 / 30 ms, never drifting from the fraction.
    const Kyed::FrameRate ntsc(30000, 1001);
    EXPECT_EQ(Kyed::captureFrameTimeMs(1, ntsc), 33u);
    EXPECT_EQ(Kyed::captureFrameTimeMs(30, ntsc), 1001u);
    EXPECT_EQ(Kyed::captureFrameTimeMs(30000, ntsc), 1001000u);
    EXPECT_EQ(Kyed::captureFrameTimeMs(107892, ntsc), 3599996u);
    // The largest terms and a frame far beyond any production: no overflow.
    const Kyed::FrameRate largest(Kyed::maximumFrameRateTerm, Kyed::maximumFrameRateTerm - 1);
    EXPECT_EQ(Kyed::captureFrameTimeMs(std::uint64_t{1} << 50, largest),
              ((std::uint64_t{1} << 50) / 1000000) * 999999000 +
                  ((std::uint64_t{1} << 50) % 1000000) * 999999000 / 1000000);
}

struct RateCase {
    const char* text;
    std::optional<Kyed::FrameRate> rate;
};

const RateCase rateCases[] = {
    {"60", Kyed::FrameRate(60)},
    {"1", Kyed::FrameRate(1)},
    {"1000", Kyed::FrameRate(1000)},
    {"025", Kyed::FrameRate(25)},
    {"12.5", Kyed::FrameRate(25, 2)},
    {"0.5", Kyed::FrameRate(1, 2)},
    {"0.000001", Kyed::FrameRate(1, 1000000)},
    {"1000.000000", Kyed::FrameRate(1000)},
    {"30000/1001", Kyed::FrameRate(30000, 1001)},
    {"60/2", Kyed::FrameRate(30)},
    {"2000000/2000", Kyed::FrameRate(1000)},
    {"1000000/999999", Kyed::FrameRate(1000000, 999999)},
    // The NTSC rates as their decimals are written, trailing zeros too.
    {"23.976", Kyed::FrameRate(24000, 1001)},
    {"29.97", Kyed::FrameRate(30000, 1001)},
    {"29.970", Kyed::FrameRate(30000, 1001)},
    {"47.952", Kyed::FrameRate(48000, 1001)},
    {"59.94", Kyed::FrameRate(60000, 1001)},
    {"119.88", Kyed::FrameRate(120000, 1001)},
    // Other decimals near them stay what they say.
    {"29.9", Kyed::FrameRate(299, 10)},
    {"23.98", Kyed::FrameRate(1199, 50)},
    // Not a rate, or none in range.
    {"", std::nullopt},
    {"0", std::nullopt},
    {"0.0", std::nullopt},
    {"0/1", std::nullopt},
    {"1/0", std::nullopt},
    {"1000.000001", std::nullopt},
    {"1001", std::nullopt},
    {"2001/2", std::nullopt},
    {"0.0000001", std::nullopt},       // a seventh decimal
    {"1000001/1000000", std::nullopt}, // terms too large even in lowest terms
    {"99999999999999999999", std::nullopt},
    {"-25", std::nullopt},
    {"+25", std::nullopt},
    {" 25", std::nullopt},
    {"25 ", std::nullopt},
    {"25fps", std::nullopt},
    {"25.", std::nullopt},
    {".5", std::nullopt},
    {"1/2/3", std::nullopt},
    {"30000/", std::nullopt},
    {"1.5/2", std::nullopt},
    {"1e3", std::nullopt},
};

TEST(CaptureTiming, RatesAreWholeNumbersDecimalsOrFractions) {
    for (const RateCase& c : rateCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<Kyed::FrameRate> rate = Kyed::parseFrameRate(c.text);
        ASSERT_EQ(rate.has_value(), c.rate.has_value());
        if (rate) {
            EXPECT_EQ(Kyed::frameRateText(*rate), Kyed::frameRateText(*c.rate));
        }
    }
    EXPECT_EQ(Kyed::frameRateText(Kyed::FrameRate(30000, 1001)), "30000/1001");
    EXPECT_EQ(Kyed::frameRateText(Kyed::FrameRate(25)), "25");
}

// Two parts that meet at a frame's time hold the whole capture's frames at the whole's times, and
// their sound tracks the whole's sound frames, none twice and none missing.
TEST(CaptureTiming, PartsThatMeetAtAFrameMakeTheWhole) {
    const struct {
        std::uint64_t lengthMs;
        std::uint32_t fps;
        std::uint64_t splitFrame;
        std::uint32_t rate;
    } cases[] = {{132000, 60, 3960, 44100}, {3000, 25, 30, 44100}, {10000, 50, 1, 48000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lengthMs) + " ms at " + std::to_string(c.fps));
        const std::uint64_t whole = Kyed::captureFrameCount(c.lengthMs, c.fps);
        const std::uint64_t splitMs = Kyed::captureFrameTimeMs(c.splitFrame, c.fps);
        const std::uint64_t first = Kyed::captureFrameCount(splitMs, c.fps);
        const std::uint64_t second = Kyed::captureFrameCount(c.lengthMs - splitMs, c.fps);
        EXPECT_EQ(first, c.splitFrame);
        EXPECT_EQ(first + second, whole);
        for (std::uint64_t n = 0; n < second; ++n) {
            ASSERT_EQ(splitMs + Kyed::captureFrameTimeMs(n, c.fps),
                      Kyed::captureFrameTimeMs(first + n, c.fps))
                << n;
        }
        EXPECT_EQ(Kyed::captureSoundStart(0, c.rate), 0u);
        EXPECT_EQ(Kyed::captureSoundStart(splitMs, c.rate),
                  Kyed::captureSoundFrames(first, c.fps, c.rate));
        EXPECT_EQ(Kyed::captureSoundFrames(first, c.fps, c.rate) +
                      Kyed::captureSoundFrames(second, c.fps, c.rate),
                  Kyed::captureSoundFrames(whole, c.fps, c.rate));
    }
}

// A part's sound starts at the track frame nearest its first time, half a frame rounded up.
TEST(CaptureTiming, APartsSoundStartsAtTheFrameNearestItsTime) {
    const struct {
        std::uint64_t fromMs;
        std::uint32_t rate;
        std::uint64_t first;
    } table[] = {{0, 44100, 0},        {7, 44100, 309},     {5, 44100, 221},
                 {1, 44100, 44},       {16, 44100, 706},    {1200, 44100, 52920},
                 {41, 22050, 904},     {3, 48000, 144},     {2001, 11025, 22061}};
    for (const auto& row : table)
        EXPECT_EQ(Kyed::captureSoundStart(row.fromMs, row.rate), row.first)
            << row.fromMs << " ms at " << row.rate;
}

} // namespace

} // namespace capture_timing_test
