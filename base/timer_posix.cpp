/*
 * Timer on POSIX clocks: init picks the clock and stores the start instant in the file's single
 * state, and now reads that same clock against it.
 */
#include "base/timer.h"

#include <ctime>
#include <stdexcept>

namespace {

struct ClockState {
    clockid_t clock = CLOCK_MONOTONIC;
    timespec start{};
    bool running = false;
};

ClockState state;

} // namespace

namespace Timer {

void init() {
    if (state.running)
        return;
    for (clockid_t clock : {CLOCK_MONOTONIC_RAW, CLOCK_MONOTONIC, CLOCK_REALTIME}) {
        if (clock_gettime(clock, &state.start) == 0) {
            state.clock = clock;
            state.running = true;
            return;
        }
    }
    throw std::runtime_error("Timer: no usable clocks available");
}

void shutdown() {}

std::uint64_t now() {
    timespec t{};
    clock_gettime(state.clock, &t);
    // Starting at 10.9 s, a reading at 11.1 s gives 1000 + 100 = 1100.
    return std::uint64_t(t.tv_sec - state.start.tv_sec) * 1000u +
           std::uint64_t(t.tv_nsec) / 1000000u;
}

} // namespace Timer
