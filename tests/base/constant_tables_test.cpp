/*
 * Checks sine, cosine, B-spline and vector constant tables against values computed on the spot.
 * Each test reads the global tables on its own, so order does not matter.
 */
#include "base/constant_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace constant_tables_test {

namespace {

TEST(ConstantTables, TurnTablesCoverOneTurnWithBothEnds) {
    EXPECT_EQ(sineTable[0], 0.0f);
    EXPECT_EQ(cosineTable[0], 1.0f);
    EXPECT_NEAR(sineTable[8], 1.0f, 1e-6f);
    EXPECT_NEAR(cosineTable[16], -1.0f, 1e-6f);
    EXPECT_NEAR(sineTable[32], 0.0f, 1e-6f);
    EXPECT_NEAR(cosineTable[32], 1.0f, 1e-6f);
    // The step is pi/16, so index 8 is a quarter turn and 32 the full one. EXPECT_EQ allows no
    // tolerance: each entry has to be the very float std::sin returns.
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(sineTable[i], std::sin(float(i) * 0.19634955f)) << i;
}

TEST(ConstantTables, BsplineRowsSumToTheirKnownTotals) {
    // Every column of weights at a parameter sums to one: the last row (t = 0) sums to 1, the
    // others to 0.
    for (int row = 0; row < 4; ++row) {
        float sum = 0;
        for (float v : bsplineBasis[row])
            sum += v;
        EXPECT_NEAR(sum, row == 3 ? 1.0f : 0.0f, 1e-6f) << row;
    }
    EXPECT_EQ(bsplineBasis[3][1], 2.0f / 3.0f);
}

TEST(ConstantTables, SignMaskHoldsOnlySignBits) {
    for (int i = 0; i < 4; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &vectorConstants[1].v[i], 4);
        EXPECT_EQ(bits, 0x80000000u);
        EXPECT_EQ(vectorConstants[0].v[i], 1.0f);
    }
}

} // namespace

} // namespace constant_tables_test
