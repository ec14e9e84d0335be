/*
 * Checks the millisecond clock and the stopwatch built on it. The Timer tests sleep for a few
 * milliseconds of real time, while most Stopwatch tests pass in the times and so give exact
 * results.
 */
#include "base/timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace timer_test {

namespace {

TEST(Timer, FirstReadingIsBelowOneSecondAndNeverRunsBack) {
    Timer::init();
    const std::uint64_t first = Timer::now();
    EXPECT_LT(first, 1000u);
    const timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    const std::uint64_t later = Timer::now();
    EXPECT_GE(later, first + 19);
}

// A later start of the graphics layer or the player calls init again: a stopwatch that runs across
// it must measure the real time between, not ~2^64 ms.
TEST(Timer, SecondInitKeepsRunningStopwatchesValid) {
    Timer::init();
    const timespec pause{0, 5 * 1000 * 1000};
    // The pause puts the stopwatch's start a few milliseconds after the first init. If the second
    // init moved the origin, now() would fall below that start.
    nanosleep(&pause, nullptr);
    Stopwatch watch;
    watch.reset();
    Timer::init();
    watch.measure();
    EXPECT_LT(watch.delta(), 1000u);
}

TEST(Stopwatch, ElapsedAcrossTheWrap) {
    struct Case {
        std::uint64_t t;
        std::uint64_t expected;
    };
    // A time before the start gives UINT64_MAX - (start - t), so 9 against 10 gives UINT64_MAX -
    // 1. The initial delta of 77 is replaced.
    const Case cases[] = {{10, 0}, {15, 5}, {9, UINT64_MAX - 1}, {0, UINT64_MAX - 10}};
    for (const Case& c : cases) {
        Stopwatch watch(10, 77);
        watch.measure(c.t);
        EXPECT_EQ(watch.delta(), c.expected) << c.t;
        EXPECT_EQ(watch.last(), 10u);
    }
}

TEST(Stopwatch, Operations) {
    Stopwatch watch(100, 7);
    watch.tick(130);
    EXPECT_EQ(watch.last(), 130u);
    EXPECT_EQ(watch.delta(), 30u);
    watch.addDelta(5);
    EXPECT_EQ(watch.delta(), 35u);
    // Moving the start drops the 35 ms gathered so far, whereas setStart below leaves the delta
    // alone.
    watch.shiftStart(20);
    EXPECT_EQ(watch.last(), 150u);
    EXPECT_EQ(watch.delta(), 0u);
    watch.advance(16);
    EXPECT_EQ(watch.last(), 166u);
    EXPECT_EQ(watch.delta(), 16u);
    watch.setStart(3);
    EXPECT_EQ(watch.last(), 3u);
    EXPECT_EQ(watch.delta(), 16u);
}

} // namespace

} // namespace timer_test
