#include "player/capture/capture_timing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace capture_timing_test {

namespace {

struct TimingCase {
    std::uint64_t lengthMs;
    std::uint32_t fps;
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
};

TEST(CaptureTiming, FramesCoverTheProductionAndTheSoundTheirSpan) {
    for (const TimingCase& c : timingCases) {
        SCOPED_TRACE(std::to_string(c.lengthMs) + " ms at " + std::to_string(c.fps));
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

} // namespace

} // namespace capture_timing_test
