#pragma once
// The millisecond clock over a counter of fixed frequency (the Windows performance counter). The
// counter is injected, so the arithmetic runs and is tested on every platform.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class CounterClock {
public:
    // The counter's source: its frequency in ticks per second (nothing when there is no counter)
    // and its current value.
    struct Counter {
        std::function<std::optional<std::int64_t>()> frequency;
        std::function<std::int64_t()> read;
    };

    // The slowest counter accepted: one tick per millisecond.
    static constexpr std::int64_t minimumFrequency = 1000;

    explicit CounterClock(Counter counter) : counter_(std::move(counter)) {}

    // Starts the count at the counter's current value. Throws
    // std::runtime_error("Timer: performance counter unavailable") when there is no counter or it
    // ticks slower than minimumFrequency. Once the clock runs, later calls keep its count:
    // restarting it would put every running Stopwatch's reference ahead of the clock.
    void init();
    bool running() const { return frequency_ != 0; }

    // Milliseconds since init. Whole seconds and the ticks below a second are kept apart, so no
    // tick is lost between readings. A reading below the previous one counts as a wrap of the
    // signed 64-bit counter and adds 2^63 - 1 ticks. The millisecond part never reaches a whole
    // second (a frequency that is no multiple of 1000 could make it 1000 just before the second
    // completes), so the value never goes back.
    std::uint64_t now();

private:
    Counter counter_;
    std::uint64_t frequency_ = 0;
    std::uint64_t ticksPerMs_ = 0;
    std::int64_t last_ = 0;
    std::uint64_t leftoverTicks_ = 0;
    std::uint64_t seconds_ = 0;
};
