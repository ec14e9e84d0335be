// The millisecond clock on Windows, over the performance counter.

#include "base/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace clock_test {

namespace {

// The lower bound leaves 20 ms for coarse timers, the upper one allows for a busy machine. The
// difference is unsigned, so a clock that ran backwards would give a huge number and fail the
// upper bound.
TEST(WindowsClock, CountsTheMillisecondsThatPass) {
    Timer::init();
    const std::uint64_t start = Timer::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const std::uint64_t later = Timer::now();
    EXPECT_GE(later - start, 100u);
    EXPECT_LT(later - start, 5000u);
}

TEST(WindowsClock, NeverGoesBack) {
    Timer::init();
    std::uint64_t previous = Timer::now();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (std::chrono::steady_clock::now() < until) {
        const std::uint64_t reading = Timer::now();
        // Equal readings are fine, since many fall within one millisecond.
        ASSERT_GE(reading, previous);
        previous = reading;
    }
}

// delta() is read after measure(), which closes the span that reset() opened.
TEST(WindowsClock, StopwatchMeasuresAgainstIt) {
    Timer::init();
    Stopwatch stopwatch;
    stopwatch.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    stopwatch.measure();
    EXPECT_GE(stopwatch.delta(), 50u);
    EXPECT_LT(stopwatch.delta(), 5000u);
}

} // namespace

} // namespace clock_test
