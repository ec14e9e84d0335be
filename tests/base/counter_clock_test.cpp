#include "base/counter_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace counter_clock_test {

namespace {

// A counter the test sets by hand.
struct ScriptedCounter {
    std::optional<std::int64_t> frequency;
    std::int64_t value = 0;
    int frequencyQueries = 0;

    CounterClock clock() {
        return CounterClock({[this] {
                                 ++frequencyQueries;
                                 return frequency;
                             },
                             [this] { return value; }});
    }
};

std::string initError(CounterClock& clock) {
    try {
        clock.init();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(CounterClock, RefusesAMissingOrTooSlowCounter) {
    struct Case {
        std::optional<std::int64_t> frequency;
        const char* error;
    };
    const Case cases[] = {
        {std::nullopt, "Timer: performance counter unavailable"},
        {0, "Timer: performance counter unavailable"},
        {-5, "Timer: performance counter unavailable"},
        {999, "Timer: performance counter unavailable"},
        {1000, "<no error>"},
        {10000000, "<no error>"},
    };
    for (const Case& c : cases) {
        ScriptedCounter counter{c.frequency};
        CounterClock clock = counter.clock();
        EXPECT_EQ(initError(clock), c.error) << c.frequency.value_or(-1);
        EXPECT_EQ(clock.running(), std::string(c.error) == "<no error>");
        EXPECT_EQ(clock.now(), 0u) << "a clock that does not run reads 0";
    }
}

TEST(CounterClock, CountsMillisecondsAndCarriesLeftoverTicks) {
    // 3 ticks per millisecond plus a remainder: the frequency is no multiple of 1000.
    ScriptedCounter counter{3001, 5000};
    CounterClock clock = counter.clock();
    clock.init();
    struct Step {
        std::int64_t advance;
        std::uint64_t ms;
    };
    // Readings in steps of 2 ticks: each alone is below a millisecond, together they add up. At
    // 3000 leftover ticks the millisecond part would be 1000 and stops at 999.
    const Step steps[] = {{0, 0},   {2, 0},    {2, 1},    {2, 2},    {3001 - 7, 999},
                          {0, 999}, {1, 1000}, {2, 1000}, {1, 1001}, {3001 * 5, 6001}};
    for (const Step& step : steps) {
        counter.value += step.advance;
        EXPECT_EQ(clock.now(), step.ms) << "counter " << counter.value;
    }
}

TEST(CounterClock, AWrapAddsTheLargestSignedCount) {
    ScriptedCounter counter{1000, INT64_MAX - 10};
    CounterClock clock = counter.clock();
    clock.init();
    EXPECT_EQ(clock.now(), 0u);
    // The counter runs to INT64_MAX and starts again from 0: from INT64_MAX - 10 to 5 counts as
    // 5 - (INT64_MAX - 10) + (2^63 - 1) = 15 ticks, one millisecond each.
    counter.value = 5;
    EXPECT_EQ(clock.now(), 15u);
    counter.value = 1005;
    EXPECT_EQ(clock.now(), 1015u) << "counting goes on from the wrapped value";
}

// Wine's performance counter runs at 17179869190 Hz: ticks per millisecond times 1000 falls short
// of the frequency, so the leftover ticks can reach 1000 ms worth before the second completes.
TEST(CounterClock, NeverDecreasesAtWinesFrequency) {
    const std::int64_t frequency = 17179869190;
    ScriptedCounter counter{frequency, 123456789};
    CounterClock clock = counter.clock();
    clock.init();
    std::uint64_t previous = 0;
    // Around the end of each of the first seconds, tick by tick through the last millisecond.
    const std::int64_t start = counter.value;
    std::vector<std::int64_t> backs = {3 * 17179869, 17179869 + 5, 17179869, 5000, 1000};
    for (std::int64_t back = 400; back >= -200; --back)
        backs.push_back(back); // the last millisecond's worth would read 1000 ms
    for (std::int64_t second = 1; second <= 3; ++second) {
        for (std::int64_t back : backs) {
            counter.value = start + second * frequency - back;
            const std::uint64_t ms = clock.now();
            ASSERT_GE(ms, previous) << "at " << second << " s minus " << back << " ticks";
            ASSERT_LT(ms, static_cast<std::uint64_t>(second) * 1000 + 1);
            previous = ms;
        }
    }
    counter.value = start + 4 * frequency;
    EXPECT_EQ(clock.now(), 4000u);
}

TEST(CounterClock, ASecondInitKeepsTheCount) {
    ScriptedCounter counter{1000000, 0};
    CounterClock clock = counter.clock();
    clock.init();
    counter.value = 2500000;
    EXPECT_EQ(clock.now(), 2500u);
    clock.init();
    EXPECT_EQ(counter.frequencyQueries, 1);
    counter.value = 3000000;
    EXPECT_EQ(clock.now(), 3000u);
}

} // namespace

} // namespace counter_clock_test
