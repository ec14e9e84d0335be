/*
 * Checks how a curve segment is cut into samples for measuring its length. sampleSegment takes a
 * segment index, a range of t and the longest step allowed, and halves the range until the chords
 * are short enough. Each sample holds the t at the end of its piece and the length of that piece
 * alone, not a running sum. A straight segment of length 3 keeps the expected numbers simple.
 */
#include "effect/core/util/curve_length_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace curve_length_table_test {

namespace {

using Kyed::Effect::Util::CurveLengthTable;

// A straight segment from the origin to (3, 0, 0): the weights (1 - t, t, 0, 0) pick the first
// two columns of the transform.
CurveLengthTable::Segment straightSegment() {
    // Zeroing the rest leaves only the K2 and K3 rows, so the weights are linear in t. At t = 0.25
    // they are (0.75, 0.25, 0, 0), which gives the point (0.75, 0, 0, 1).
    CurveLengthTable::Segment segment = {};
    segment.transform[3] = 1; // column 0: (0, 0, 0, 1)
    segment.transform[4] = 3; // column 1: (3, 0, 0, 1)
    segment.transform[7] = 1;
    segment.coefficients[8] = -1; // K2 = (-1, 1, 0, 0)
    segment.coefficients[9] = 1;
    segment.coefficients[12] = 1; // K3 = (1, 0, 0, 0)
    return segment;
}

CurveLengthTable tableWith(const CurveLengthTable::Segment& segment) {
    CurveLengthTable table;
    table.segments.push_back(segment);
    return table;
}

TEST(CurveLengthTable, AStepLongerThanTheChordGivesOneSample) {
    CurveLengthTable table = tableWith(straightSegment());
    table.sampleSegment(0, 0, 1, 10);
    ASSERT_EQ(table.samples.size(), 1u);
    EXPECT_EQ(table.samples[0].segment, 0);
    EXPECT_EQ(table.samples[0].t, 1.0f);
    EXPECT_FLOAT_EQ(table.samples[0].length, 3.0f);
}

TEST(CurveLengthTable, HalvesUntilEveryChordIsShorterThanTheStep) {
    CurveLengthTable table = tableWith(straightSegment());
    // The chord of 3 is halved to 1.5 and then to 0.75, the first length below 1. That makes four
    // pieces ending at t = 0.25, 0.5, 0.75 and 1.
    table.sampleSegment(0, 0, 1, 1);
    ASSERT_EQ(table.samples.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(table.samples[i].t, 0.25f * (i + 1));
        EXPECT_FLOAT_EQ(table.samples[i].length, 0.75f);
    }
}

TEST(CurveLengthTable, DamagedSegmentsEndWithADefinedResult) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        bool zeroWeights;
        float maxStep;
        std::size_t samples;
        float length;
    } cases[] = {
        {"step 0", false, 0, 1, 3},
        {"negative step", false, -1, 1, 3},
        {"NaN step", false, nan, 1, 3},
        {"weights summing to 0", true, 1, 1, 0},
        {"step far below the chord", false, 1e-30f, std::size_t(1) << CurveLengthTable::maxDepth,
         3.0f / (1 << CurveLengthTable::maxDepth)},
    };
    for (const auto& c : cases) {
        CurveLengthTable::Segment segment = straightSegment();
        // With all coefficients 0 the weights are 0 at any t, and so is the point's fourth
        // component. The length must still come out as 0 and not as NaN.
        if (c.zeroWeights)
            std::fill(segment.coefficients, segment.coefficients + 16, 0.0f);
        CurveLengthTable table = tableWith(segment);
        table.sampleSegment(0, 0, 1, c.maxStep);
        ASSERT_EQ(table.samples.size(), c.samples) << c.what;
        EXPECT_EQ(table.samples.back().t, 1.0f) << c.what;
        EXPECT_FLOAT_EQ(table.samples.back().length, c.length) << c.what;
    }
}

TEST(CurveLengthTable, UnknownSegmentsAddNothingAndClearFreesBothArrays) {
    CurveLengthTable table = tableWith(straightSegment());
    table.sampleSegment(1, 0, 1, 1);
    EXPECT_TRUE(table.samples.empty());
    table.sampleSegment(0, 0, 1, 1);
    table.totalLength = 3;
    table.clear();
    EXPECT_EQ(table.totalLength, 0.0f);
    // Capacity and not size is checked, because a plain vector clear would keep the memory.
    EXPECT_EQ(table.samples.capacity(), 0u);
    EXPECT_EQ(table.segments.capacity(), 0u);
}

} // namespace

// The step would call for the deepest halving, but a table already holding maxSamples gets just
// one sample for the whole range. The size can therefore end one above maxSamples.
TEST(CurveLengthTable, AFullTableHalvesNoMore) {
    CurveLengthTable table = tableWith(straightSegment());
    table.samples.assign(CurveLengthTable::maxSamples, {0, 0.0f, 0.0f});
    table.sampleSegment(0, 0, 1, 1e-30f);
    ASSERT_EQ(table.samples.size(), CurveLengthTable::maxSamples + 1);
    EXPECT_EQ(table.samples.back().t, 1.0f);
    EXPECT_FLOAT_EQ(table.samples.back().length, 3.0f) << "the whole chord as it is";
}

} // namespace curve_length_table_test
