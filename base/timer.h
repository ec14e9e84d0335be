#pragma once
// The process-wide millisecond clock and the stopwatch that measures against it.

#include <cstdint>

namespace Timer {

// Starts the clock and records the start instant. On POSIX systems it chooses the first usable
// clock of CLOCK_MONOTONIC_RAW, CLOCK_MONOTONIC and CLOCK_REALTIME and throws
// std::runtime_error("Timer: no usable clocks available") when none can be read (timer_posix.cpp);
// on Windows it counts with the performance counter and throws
// std::runtime_error("Timer: performance counter unavailable") without one (timer_windows.cpp,
// over CounterClock). Once a clock runs, later calls keep it and its start instant: restarting the
// count would put every running Stopwatch's reference ahead of the clock.
void init();

// The counterpart of init for start-up code that unwinds; the clock needs no stopping.
void shutdown();

// Whole milliseconds of the clock since the start instant (valid after init). The start instant's
// nanoseconds are not subtracted, so the first reading lies between 0 and 999.
std::uint64_t now();

} // namespace Timer

// A time difference measured against Timer. Times are milliseconds on the Timer scale.
class Stopwatch {
public:
    Stopwatch(std::uint64_t last = 0, std::uint64_t delta = 0) : last_(last), delta_(delta) {}

    // The difference from last to t; a t before last is taken across the wrap of the 64-bit count,
    // one less than the modular difference.
    static std::uint64_t elapsed(std::uint64_t t, std::uint64_t last) {
        if (t >= last)
            return t - last;
        return (UINT64_MAX - last) + t;
    }

    std::uint64_t reset() { return last_ = Timer::now(); }
    void setStart(std::uint64_t t) { last_ = t; }
    void measure(std::uint64_t t) { delta_ = elapsed(t, last_); }
    void measure() { measure(Timer::now()); }
    void tick(std::uint64_t t) {
        delta_ = elapsed(t, last_);
        last_ = t;
    }
    void tick() { tick(Timer::now()); }
    void shiftStart(std::uint64_t a) {
        last_ += a;
        delta_ = 0;
    }
    void addDelta(std::uint64_t a) { delta_ += a; }
    void advance(std::uint64_t a) {
        last_ += a;
        delta_ = a;
    }

    std::uint64_t last() const { return last_; }
    std::uint64_t delta() const { return delta_; }

private:
    std::uint64_t last_;
    std::uint64_t delta_;
};
