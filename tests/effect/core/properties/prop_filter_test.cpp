// Filtered properties: each filter's results, and that a filter changes only what value () gives.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/util/floor_power_of_two.h"
#include "tests/effect/core/property_record_support.h"
#include "tests/effect/core/property_test_blocks.h"
#include "tests/support/window_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace prop_filter_test {

namespace {

using namespace Kyed::Effect;
namespace Filter = Kyed::Effect::Util::Filter;

// Separates the property types of this namespace from those built on the same numbers elsewhere.
struct Tag {};
template <int N> using U = Kyen::Unique<N, Tag>;

// This value has no positive counterpart in 32 bits, so a filter that negates its input or takes
// its absolute value would overflow on it.
constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();

TEST(PropFilter, IntegerFilters) {
    // Fixes the window's sample count at 8 while the table runs, because the Samples filter
    // answers a negative value with that count.
    KyTest::WindowSamples samples(8);
    struct Case {
        const char* filter;
        // The lambdas below capture nothing and so convert to this plain pointer, which lets
        // filters of different types share one table.
        std::int32_t (*apply)(std::int32_t);
        std::int32_t value;
        std::int32_t expected;
    };
    const auto signedMod = [](std::int32_t v) { return Filter::SignedMod<4>{}(v); };
    const auto powerOf2 = [](std::int32_t v) { return Filter::PowerOf2{}(v); };
    const auto max1 = [](std::int32_t v) { return Filter::Max<1>{}(v); };
    const auto clamp = [](std::int32_t v) { return Filter::Clamp<1, 2048>{}(v); };
    const auto samplesOf = [](std::int32_t v) { return Filter::Samples{}(v); };
    // SignedMod<4> must land in 0 to 3, whereas the % operator alone gives -1 for -1; the filter
    // gives 3. PowerOf2 rounds down and never goes below 2, so 1000 gives 512 and 0 or -5 give 2.
    // Samples replaces negative values alone: 0 stays 0 and is not taken as a request for the
    // window's count.
    const Case cases[] = {
        {"SignedMod<4>", signedMod, -1, 3},
        {"SignedMod<4>", signedMod, -4, 0},
        {"SignedMod<4>", signedMod, 5, 1},
        {"SignedMod<4>", signedMod, 0, 0},
        {"SignedMod<4>", signedMod, lowest, 0},
        {"SignedMod<4>", signedMod, lowest + 1, 1},
        {"SignedMod<4>", signedMod, highest, 3},
        {"PowerOf2", powerOf2, 0, 2},
        {"PowerOf2", powerOf2, 3, 2},
        {"PowerOf2", powerOf2, 4, 4},
        {"PowerOf2", powerOf2, 7, 4},
        {"PowerOf2", powerOf2, 1000, 512},
        {"PowerOf2", powerOf2, 1024, 1024},
        {"PowerOf2", powerOf2, -5, 2},
        {"PowerOf2", powerOf2, lowest, 2},
        {"PowerOf2", powerOf2, 0x3FFFFFFF, 0x20000000},
        {"PowerOf2", powerOf2, 0x40000000, 0x40000000},
        {"PowerOf2", powerOf2, highest, 0x40000000},
        {"Max<1>", max1, -3, 1},
        {"Max<1>", max1, 1, 1},
        {"Max<1>", max1, 2, 2},
        {"Clamp<1, 2048>", clamp, 0, 1},
        {"Clamp<1, 2048>", clamp, 2048, 2048},
        {"Clamp<1, 2048>", clamp, 2049, 2048},
        {"Clamp<1, 2048>", clamp, 17, 17},
        {"Samples", samplesOf, -1, 8},
        {"Samples", samplesOf, lowest, 8},
        {"Samples", samplesOf, 0, 0},
        {"Samples", samplesOf, 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.apply(c.value), c.expected) << c.filter << " of " << c.value;
    }
}

TEST(PropFilter, FloatFilters) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Filter::Abs{}(-2.5f), 2.5f);
    EXPECT_EQ(Filter::Abs{}(2.5f), 2.5f);
    EXPECT_TRUE(std::isnan(Filter::Abs{}(nan)));
    EXPECT_EQ((Filter::Clamp<0, 1>{}(-0.5f)), 0.0f);
    EXPECT_EQ((Filter::Clamp<0, 1>{}(0.25f)), 0.25f);
    EXPECT_EQ((Filter::Clamp<0, 1>{}(1.5f)), 1.0f);
    // Which end a NaN goes to is left open. The check still rejects a NaN result, because both
    // comparisons would be false.
    const float clampedNan = Filter::Clamp<0, 1>{}(nan);
    EXPECT_TRUE(clampedNan >= 0 && clampedNan <= 1);
    // The aspect tag leaves every value as it is, a NaN included.
    for (float v : {-3.0f, 0.5f, 7.0f})
        EXPECT_EQ(AspectFilter{}(v), v);
    EXPECT_TRUE(std::isnan(AspectFilter{}(nan)));
}

TEST(PropFilter, OnlyTheValueReadByTheNodeChanges) {
    // The filter acts on reading: value() gives 3 while the property goes on storing -1, which is
    // what its record shows.
    PropFilter<IntPropImpl<U<1>>, Filter::SignedMod<4>> index;
    index.init("", -1);
    EXPECT_EQ(index.value(), 3);
    EXPECT_EQ(propertyRecord(index, Encoding::Text), "-1\n");
    index.save();
    // The event stores 6, so value() gives 6 mod 4 = 2 and the record holds the unfiltered 6.
    auto block = intBlockWithEvents(0, 100, {{6, 0}});
    EXPECT_TRUE(index.evaluate(*block, 0));
    EXPECT_EQ(index.value(), 2);
    EXPECT_EQ(propertyRecord(index, Encoding::Text), "6\n");

    PropFilter<BoundedIntPropImpl<U<2>>, Filter::PowerOf2> size;
    // 1000 lies within 0 to 4096 and is stored as it is; value() rounds it down to 512.
    size.init("", 0, 4096, 1000);
    EXPECT_EQ(size.value(), 512);

    KyTest::WindowSamples samples(4);
    PropFilter<BoundedIntPropImpl<U<3>>, Filter::Samples> sampleCount;
    // The lower bound has to be -1. With 0 the bounded property would clamp the -1 away before the
    // filter could turn it into the window's 4 samples.
    sampleCount.init("", -1, 32, -1);
    EXPECT_EQ(sampleCount.value(), 4);

    PropFilter<FloatPropImpl<U<4>>, Filter::Abs> magnitude;
    // The sign is lost only in value(). The record keeps -3, followed by the range fields of a
    // float property.
    magnitude.init("", -3);
    EXPECT_EQ(magnitude.value(), 3.0f);
    EXPECT_EQ(propertyRecord(magnitude, Encoding::Text), "-3\n-100\n100\n");
}

TEST(FloorPowerOfTwo, Limits) {
    // 0x40000000 is the highest power of two a positive 32-bit integer can hold. One less than it,
    // as tested below, must drop to 0x20000000.
    EXPECT_EQ(Util::floorPowerOfTwo(0x7FFFFFFF), 0x40000000u);
    EXPECT_EQ(Util::floorPowerOfTwo(0x40000001), 0x40000000u);
    EXPECT_EQ(Util::floorPowerOfTwo(0x3FFFFFFF), 0x20000000u);
    EXPECT_EQ(Util::floorPowerOfTwo(8), 8u);
    // A negative input gives the lower limit 2, the same floor the PowerOf2 filter shows.
    EXPECT_EQ(Util::floorPowerOfTwo(-1), 2u);
}

} // namespace

} // namespace prop_filter_test
