/*
 * Turns raw counter readings into milliseconds: init fixes the rate and the starting point, and
 * each now adds the ticks since the previous reading to totals kept between calls; before init it
 * returns 0.
 */
#include "base/counter_clock.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

void CounterClock::init() {
    if (running())
        return;
    const std::optional<std::int64_t> frequency = counter_.frequency();
    // The lower limit also keeps ticksPerMs_ at 1 or more, so now never divides by zero.
    if (!frequency || *frequency < minimumFrequency)
        throw std::runtime_error("Timer: performance counter unavailable");
    frequency_ = static_cast<std::uint64_t>(*frequency);
    ticksPerMs_ = frequency_ / 1000;
    leftoverTicks_ = 0;
    seconds_ = 0;
    last_ = counter_.read();
}

std::uint64_t CounterClock::now() {
    if (!running())
        return 0;
    const std::int64_t counter = counter_.read();
    // Unsigned arithmetic: the difference is taken modulo 2^64, which is what a wrapped signed
    // counter needs, without signed overflow.
    std::uint64_t elapsed = static_cast<std::uint64_t>(counter) - static_cast<std::uint64_t>(last_);
    if (counter < last_)
        elapsed += static_cast<std::uint64_t>(INT64_MAX);
    last_ = counter;

    // At 10,000,000 ticks per second, 25,000,000 elapsed ticks give 2 seconds and 5,000,000 left
    // over, hence 2500 ms.
    seconds_ += elapsed / frequency_;
    leftoverTicks_ += elapsed % frequency_;
    seconds_ += leftoverTicks_ / frequency_;
    leftoverTicks_ %= frequency_;
    const std::uint64_t milliseconds = std::min<std::uint64_t>(leftoverTicks_ / ticksPerMs_, 999);
    return seconds_ * 1000 + milliseconds;
}
