/*
 * Timer on the Windows performance counter: the calls go to one shared CounterClock, which
 * receives the two system queries as functions.
 */
#include "base/timer.h"

#include "base/counter_clock.h"

#include <windows.h>

#include <optional>

namespace {

std::optional<std::int64_t> performanceFrequency() {
    LARGE_INTEGER frequency{};
    if (!QueryPerformanceFrequency(&frequency))
        return std::nullopt;
    return frequency.QuadPart;
}

std::int64_t performanceCounter() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

CounterClock& performanceClock() {
    // Constructed on the first call, so init and now reach the same clock.
    static CounterClock counterClock({performanceFrequency, performanceCounter});
    return counterClock;
}

} // namespace

namespace Timer {

void init() {
    performanceClock().init();
}

void shutdown() {}

std::uint64_t now() {
    return performanceClock().now();
}

} // namespace Timer
