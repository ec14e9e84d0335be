// The part of the production that "--from" and "--to" ask for, and where its play ends: before the
// frame at "--to", which is the next part's first.

#include "player/front_end/startup_failure.h"
#include "player/linux/options/production_span.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace production_span_test {

namespace {

TEST(ProductionSpan, RunsFromFromToToOrTheEndAndEndsBeforeItsLastTime) {
    // A play of 8 s ends as it reaches its last time, 7.999 s; a capture holds the frames before
    // 8 s.
    const struct {
        bool capture;
        std::uint64_t fromMs;
        std::optional<std::uint64_t> toMs;
        std::uint64_t spanFrom;
        std::uint64_t spanTo;
    } table[] = {
        {false, 0, std::nullopt, 0, 7999},      {false, 2500, 5000, 2500, 5000},
        {false, 2500, 60000, 2500, 7999},       {true, 0, std::nullopt, 0, 8000},
        {true, 7999, std::nullopt, 7999, 8000},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.capture ? "capture " : "play ") + std::to_string(row.fromMs) +
                     " to " + (row.toMs ? std::to_string(*row.toMs) : "the end"));
        PlayerOptions options;
        options.fromMs = row.fromMs;
        options.toMs = row.toMs;
        options.captureFps = {1000, 1};
        const ProductionSpan span =
            row.capture ? captureSpan(options, 8000) : playSpan(options, 8000);
        EXPECT_EQ(span.fromMs, row.spanFrom);
        EXPECT_EQ(span.toMs, row.spanTo);
        EXPECT_FALSE(span.endReachedAt(row.spanFrom));
        EXPECT_FALSE(span.endReachedAt(row.spanTo - 1));
        EXPECT_TRUE(span.endReachedAt(row.spanTo));
        EXPECT_TRUE(span.endReachedAt(row.spanTo + 1));
    }
}

// A "--from" that leaves nothing is refused with the production's one end, the same number for a
// play and a capture.
TEST(ProductionSpan, AFromThatLeavesNothingNamesTheProductionsEnd) {
    const struct {
        bool capture;
        std::uint64_t fromMs;
        const char* message;
    } table[] = {
        {false, 500000, "--from 500 leaves nothing to play: the production ends at 132"},
        {true, 500000, "--from 500 leaves nothing to capture: the production ends at 132"},
        {false, 132000, "--from 132 leaves nothing to play: the production ends at 132"},
        {true, 132000, "--from 132 leaves nothing to capture: the production ends at 132"},
        // The play's last time, which ends it at once.
        {false, 131999, "--from 131.999 leaves nothing to play: the production ends at 132"},
    };
    for (const auto& row : table) {
        PlayerOptions options;
        options.fromMs = row.fromMs;
        try {
            if (row.capture)
                captureSpan(options, 132000);
            else
                playSpan(options, 132000);
            ADD_FAILURE() << "taken: " << row.message;
        } catch (const StartupFailure& failure) {
            EXPECT_EQ(std::string(failure.what()), row.message);
        }
    }
}

// A part shorter than one frame at the capture's rate is refused in words of the part and the rate,
// whichever options made them: the default rate was never typed.
TEST(ProductionSpan, APartShorterThanAFrameNamesThePartAndTheRate) {
    const struct {
        std::uint64_t fromMs;
        std::optional<std::uint64_t> toMs;
        Kyed::FrameRate rate;
        const char* message;
    } table[] = {
        {131999, std::nullopt, defaultCaptureFps,
         "the 0.001 s to capture (131.999 to 132) is shorter than one frame at 60 frames a second"},
        {0, 1000, Kyed::FrameRate(1, 1000),
         "the 1 s to capture (0 to 1) is shorter than one frame at 1/1000 frames a second"},
        {40000, 40010, Kyed::FrameRate(30000, 1001),
         "the 0.01 s to capture (40 to 40.01) is shorter than one frame at 30000/1001 frames a "
         "second"},
    };
    for (const auto& row : table) {
        PlayerOptions options;
        options.fromMs = row.fromMs;
        options.toMs = row.toMs;
        options.captureFps = row.rate;
        try {
            captureSpan(options, 132000);
            ADD_FAILURE() << "taken: " << row.message;
        } catch (const StartupFailure& failure) {
            EXPECT_EQ(std::string(failure.what()), row.message);
        }
    }
    // One frame's time exactly is a frame.
    PlayerOptions options;
    options.fromMs = 131000;
    options.captureFps = Kyed::FrameRate(1, 1);
    EXPECT_EQ(captureSpan(options, 132000).fromMs, 131000u);
}

} // namespace

} // namespace production_span_test
