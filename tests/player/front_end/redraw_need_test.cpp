// When a front end draws: every frame while the player plays; paused, once for each change, and
// for a scene whose picture follows from its earlier frames, on until that picture settles, then
// no more (the player rests).

#include "player/front_end/redraw_need.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = RedrawNeed::Clock;
using Frame = RedrawNeed::Frame;
using std::chrono::milliseconds;

const Clock::time_point start{std::chrono::seconds(1000)};

Frame playing(std::uint64_t ms, bool history = false) {
    return {ms, true, history};
}
Frame paused(std::uint64_t ms, bool history = false) {
    return {ms, false, history};
}

// The frames of a redraw need drawn wherever it asks for them, at each step of a clock.
struct Screen {
    RedrawNeed need;
    Clock::time_point now = start;
    int drawn = 0;

    // One pass of the main loop at the clock's time: true when it drew.
    bool pass(const Frame& frame) {
        if (!need.due(frame, now))
            return false;
        need.drawn(frame, now);
        ++drawn;
        return true;
    }
};

TEST(RedrawNeed, APlayingPlayerDrawsEveryFrameAndAPausedOneOncePerChange) {
    Screen screen;
    EXPECT_TRUE(screen.pass(playing(0)));
    EXPECT_TRUE(screen.pass(playing(0))) << "playing, a frame at the same time is drawn too";
    EXPECT_TRUE(screen.pass(playing(16)));
    EXPECT_TRUE(screen.pass(paused(16))) << "pausing changes what the frame shows";
    EXPECT_FALSE(screen.pass(paused(16)));
    screen.now += std::chrono::hours(1);
    EXPECT_FALSE(screen.pass(paused(16))) << "nothing changed: it rests however long";
    EXPECT_TRUE(screen.pass(paused(10016))) << "a seek while paused";
    EXPECT_FALSE(screen.pass(paused(10016)));
    screen.need.forget();
    EXPECT_TRUE(screen.pass(paused(10016))) << "the window changed (a resize, an expose)";
    EXPECT_FALSE(screen.pass(paused(10016)));
    EXPECT_TRUE(screen.pass(playing(10016))) << "playing again";
}

// A scene whose picture follows from its earlier frames goes on changing at one time: paused, it
// is drawn on from each change (pausing, a seek, the window) for the settling time, then rests.
TEST(RedrawNeed, APausedHistoryIsDrawnUntilItSettlesFromEachChangeThenRests) {
    const struct {
        const char* change;
        Frame before;
        bool forget;
    } changes[] = {
        {"pausing", playing(5000, true), false},
        {"a seek", paused(3000, true), false},
        {"the window", paused(5000, true), true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        Screen screen;
        // Drawn and settled before the change.
        screen.pass(c.before);
        screen.now += historySettleTime * 2;
        screen.pass(c.before);
        if (c.forget)
            screen.need.forget();
        const Clock::time_point changed = screen.now;
        EXPECT_TRUE(screen.pass(paused(5000, true)));
        screen.now = changed + historySettleTime - milliseconds(1);
        EXPECT_TRUE(screen.pass(paused(5000, true))) << "still settling";
        screen.now = changed + historySettleTime;
        EXPECT_FALSE(screen.pass(paused(5000, true))) << "settled: it rests";
        screen.now += std::chrono::hours(1);
        EXPECT_FALSE(screen.pass(paused(5000, true)));
    }
}

TEST(RedrawNeed, ASceneWithoutHistoryOrAPlayingOneStartsNoSettling) {
    {
        SCOPED_TRACE("paused, no history");
        Screen screen;
        screen.pass(playing(100));
        EXPECT_TRUE(screen.pass(paused(100)));
        screen.now += milliseconds(1);
        EXPECT_FALSE(screen.pass(paused(100)));
    }
    {
        SCOPED_TRACE("history while it played: settles only from the pause on");
        Screen screen;
        screen.pass(playing(100, true));
        screen.now += milliseconds(16);
        screen.pass(playing(116, true));
        screen.now += historySettleTime;
        EXPECT_TRUE(screen.pass(paused(116, true)));
        const Clock::time_point pausedAt = screen.now;
        screen.now = pausedAt + historySettleTime - milliseconds(1);
        EXPECT_TRUE(screen.pass(paused(116, true)));
        screen.now = pausedAt + historySettleTime;
        EXPECT_FALSE(screen.pass(paused(116, true)));
    }
}

// Over a paused minute the settling history draws only within its settling time: afterwards not
// one frame, however often the loop looks.
TEST(RedrawNeed, ASettledHistoryDrawsNothingMore) {
    Screen screen;
    screen.pass(playing(0, true));
    screen.pass(paused(0, true));
    const Clock::time_point pausedAt = screen.now;
    int drawnWhileSettling = 0;
    int drawnAfter = 0;
    for (int pass = 0; pass < 3600; ++pass) {
        screen.now += milliseconds(16);
        if (screen.pass(paused(0, true)))
            ++(screen.now < pausedAt + historySettleTime ? drawnWhileSettling : drawnAfter);
    }
    EXPECT_EQ(drawnWhileSettling, historySettleTime / milliseconds(16));
    EXPECT_EQ(drawnAfter, 0);
}

} // namespace
