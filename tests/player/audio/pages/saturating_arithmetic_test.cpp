// Sums, differences and scalings of sample counts and times that damaged granule positions make of
// any size: exact within the range, saturated at its ends (towards the sign of the true result).

#include "player/audio/pages/saturating_arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace saturating_arithmetic_test {

namespace {

constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

TEST(SaturatingArithmetic, SaturatesTowardsTheSignOfTheTrueResult) {
    const struct {
        std::int64_t a, b, sum, difference;
    } table[] = {
        {1000, -5000, -4000, 6000},  {least + 10, -11, least, least + 21},
        {least, least, least, 0},    {-(most / 2), least, least, most / 2 + 2},
        {most, 1, most, most - 1},   {most, least, -1, most},
        {-2, most, most - 2, least}, {least / 2, most, most + least / 2, least},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.a << ", " << row.b);
        EXPECT_EQ(Kyed::saturatingSum(row.a, row.b), row.sum);
        EXPECT_EQ(Kyed::saturatingDifference(row.a, row.b), row.difference);
    }
}

TEST(SaturatingArithmetic, ScalesAsThePlainExpressionOrSaturates) {
    const struct {
        std::int64_t value, numerator, denominator, result;
    } table[] = {
        {44100, 1000, 44100, 1000},
        {23, 1000, 44100, 0},
        {-23, 1000, 44100, 0},
        {-44101, 1000, 44100, -1000},
        {1412, 44100, 1000, 62269},
        // Hugely negative link times stay hugely negative.
        {least, 1000, 44100, -209146758205323714},
        {least + 1, 44100, 1000, least},
        {-(most / 1000), 44100, 1000, -406750706825295577},
        {-(most / 1000), 1000000, 1, least},
        {most, 1000, 8000, most / 8},
        {most, 44100, 1000, most},
        {most / 44100, 44100, 1, most / 44100 * 44100},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message()
                     << row.value << " * " << row.numerator << " / " << row.denominator);
        EXPECT_EQ(Kyed::saturatingScaled(row.value, row.numerator, row.denominator), row.result);
    }
}

} // namespace

} // namespace saturating_arithmetic_test
