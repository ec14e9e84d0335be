/*
 * Checks a curve of keys joined by cubic Bezier segments: evaluation, inserting, conversion,
 * splitting, joining and moving its edges. Most curves are built by writing keys into a binary
 * record and reading it back, so a test can choose handles that insertKey would not give. A handle
 * is an offset in time and value from its key, and much of what is tested keeps the out handle of
 * one key strictly before the in handle of the next. Split and join results are compared key by
 * key, with exact floats unless a tolerance is given.
 */
#include "effect/core/blocks/bezier_float_block.h"
#include "effect/core/blocks/cubic_bezier.h"
#include "effect/core/blocks/simple_float_block.h"
#include "tests/effect/core/block_record_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Kyed::Effect {

// Found by argument-dependent lookup from the assertions.
bool operator==(const BezierKey& a, const BezierKey& b) {
    return a.time == b.time && a.value == b.value && a.inTime == b.inTime &&
           a.inValue == b.inValue && a.outTime == b.outTime && a.outValue == b.outValue;
}

std::ostream& operator<<(std::ostream& out, const BezierKey& key) {
    return out << "{" << key.time << ", " << key.value << ", in (" << key.inTime << ", "
               << key.inValue << "), out (" << key.outTime << ", " << key.outValue << ")}";
}

} // namespace Kyed::Effect

namespace bezier_float_block_test {

namespace {

using Kyed::Effect::BezierFloatBlock;
using Kyed::Effect::BezierKey;
using Kyed::Effect::refusedIndex;
using Kyed::Effect::SimpleFloatBlock;
using Kyed::Effect::Util::evaluateCubicBezier;
using Kyed::Effect::Util::solveCubicBezier;

// A key with default handles.
BezierKey plainKey(std::uint64_t time, float value) {
    // The handles lie 1 ms before and after the key, at the key's own value.
    return {time, value, -1, 0.0f, 1, 0.0f};
}

// A curve holding exactly the given keys (handles included), as a record would give them.
std::unique_ptr<BezierFloatBlock> curveOf(std::uint64_t start, std::uint64_t length,
                                          const std::vector<BezierKey>& keys) {
    auto curve = std::make_unique<BezierFloatBlock>(start, length, -100, 100);
    // The order and the types of these writes are the record's layout: a 32-bit count, then six
    // fields for each key. Start, length and value range are not in it and come from the
    // constructor above.
    const std::string record = recordFrom(Encoding::Binary, [&keys](Kyed::DemoWriter& writer) {
        writer.write(static_cast<std::uint32_t>(keys.size()));
        for (const BezierKey& key : keys) {
            writer.write(key.time);
            writer.write(key.value);
            writer.write(key.inTime);
            writer.write(key.inValue);
            writer.write(key.outTime);
            writer.write(key.outValue);
        }
    });
    readRecord(*curve, record, Encoding::Binary);
    return curve;
}

// Keys (0 ms, 0) and (1000 ms, 1) with default handles, over [0, 2000).
std::unique_ptr<BezierFloatBlock> rampCurve() {
    return curveOf(0, 2000, {plainKey(0, 0), plainKey(1000, 1)});
}

TEST(CubicBezier, SolvesAndEvaluatesTheSegment) {
    // Evenly spaced control points make the cubic a straight line, so the parameter is simply 75 /
    // 300 = 0.25.
    EXPECT_EQ(solveCubicBezier(0, 100, 200, 300, 75), 0.25f);
    EXPECT_EQ(solveCubicBezier(10, 20, 30, 40, 10), 0.0f);
    EXPECT_EQ(evaluateCubicBezier(0, 1, 2, 3, 0.5f), 1.5f);
    EXPECT_EQ(evaluateCubicBezier(2, 7, -3, 5, 0.0f), 2.0f);
    EXPECT_EQ(evaluateCubicBezier(2, 7, -3, 5, 1.0f), 5.0f);
    // Uneven abscissas: two Halley steps land close to the root without iterating further.
    const float s = solveCubicBezier(0, 1, 999, 1000, 250);
    EXPECT_NEAR(evaluateCubicBezier(0, 1, 999, 1000, s), 250.0f, 0.05f);
}

TEST(BezierFloatBlock, EvaluatesBetweenAndAroundKeys) {
    auto curve = rampCurve();
    EXPECT_EQ(curve->curveType(), 1);
    EXPECT_EQ(curve->evaluate(0), 0.0f);
    EXPECT_NEAR(curve->evaluate(500), 0.5f, 1e-6f);
    // Not exactly 0.25: the handles are offset by 1 ms in time but by 0 in value, which bends the
    // ramp slightly. At 500 the bend cancels out by symmetry.
    EXPECT_NEAR(curve->evaluate(250), 0.2498f, 5e-5f);
    EXPECT_EQ(curve->evaluate(1000), 1.0f);
    EXPECT_EQ(curve->evaluate(1500), 1.0f);
    curve->shift(100);
    // After the shift the first key is at 100, so 50 lies before it and takes its value. 350 reads
    // what 250 read before.
    EXPECT_EQ(curve->evaluate(50), 0.0f);
    EXPECT_NEAR(curve->evaluate(350), 0.2498f, 5e-5f);

    BezierFloatBlock empty(0, 10, 2, 4);
    // Without keys the curve gives the middle of its range, (2 + 4) / 2.
    EXPECT_EQ(empty.evaluate(5), 3.0f);
}

TEST(BezierFloatBlock, InsertKeyKeepsHandlesApart) {
    struct Case {
        std::uint64_t t;
        float value;
        bool accepted;
    };
    // Keys at 0, 500 and 1000 with default handles, over [0, 2000), range [-100, 100].
    const Case cases[] = {
        {503, 1, true},   {502, 1, false},   {501, 1, false},    {497, 1, true},  {498, 1, false},
        {499, 1, false},  {3, 1, true},      {2, 1, false},      {500, 1, false}, {1500, 1, true},
        {2000, 1, false}, {700, 101, false}, {700, -101, false},
    };
    for (const Case& c : cases) {
        auto curve = curveOf(0, 2000, {plainKey(0, 0), plainKey(500, 0), plainKey(1000, 1)});
        const std::uint32_t index = curve->insertKey(c.t, c.value);
        EXPECT_EQ(index != refusedIndex, c.accepted) << c.t;
        EXPECT_EQ(curve->keys().size(), c.accepted ? 4u : 3u) << c.t;
        if (c.accepted) {
            EXPECT_EQ(curve->keys()[index], plainKey(c.t, c.value));
        }
    }
}

TEST(BezierFloatBlock, ReadValueAtPlacesAValueOrConsumesIt) {
    auto curve = rampCurve();
    const std::string values = recordFrom(Encoding::Text, [](Kyed::DemoWriter& writer) {
        writer.write(0.25f);
        writer.write(0.75f);
    });
    withReader(values, Encoding::Text, [&curve](Kyed::DemoReader& reader) {
        // The refused call still reads 0.25 from the record. If it left the value there, the next
        // call would place 0.25 at 600 instead of 0.75.
        EXPECT_FALSE(curve->readValueAt(reader, 1)); // too close to the key at 0
        EXPECT_TRUE(curve->readValueAt(reader, 600));
    });
    ASSERT_EQ(curve->keys().size(), 3u);
    EXPECT_EQ(curve->keys()[1], plainKey(600, 0.75f));
}

TEST(BezierFloatBlock, ConvertsFromASimpleCurveSkippingKeysTooClose) {
    SimpleFloatBlock simple(0, 100, SimpleFloatBlock::Linear, -10, 10);
    // The key at 2 would have its in handle at 1, where the out handle of the key at 0 already is,
    // so 1 and 2 are dropped. 5 is measured against the last key kept, not against 2.
    for (std::uint64_t t : {0, 1, 2, 5}) {
        simple.insertKey(t, static_cast<float>(t));
    }
    BezierFloatBlock bezier(simple);
    EXPECT_EQ(bezier.keys(), (std::vector<BezierKey>{plainKey(0, 0), plainKey(5, 5)}));
    EXPECT_EQ(bezier.length(), 100u);
    EXPECT_EQ(bezier.minimum(), -10.0f);
}

TEST(BezierFloatBlock, SplitSubdividesTheSegmentAtTheCut) {
    auto curve = rampCurve();
    const float atCut = rampCurve()->evaluate(500);
    auto halves = curve->splitCurve(500);
    auto& first = static_cast<BezierFloatBlock&>(*halves.first);
    auto& second = static_cast<BezierFloatBlock&>(*halves.second);
    ASSERT_EQ(first.keys().size(), 2u);
    ASSERT_EQ(second.keys().size(), 2u);
    // The first half covers [0, 500), so its closing key sits at 499, the last time inside. The
    // second half opens at 500 with the same value.
    EXPECT_EQ(first.keys()[1].time, 499u);
    EXPECT_EQ(second.keys()[0].time, 500u);
    EXPECT_EQ(second.keys()[1].time, 1000u);
    EXPECT_EQ(first.keys()[1].value, second.keys()[0].value);
    EXPECT_NEAR(first.keys()[1].value, atCut, 1e-6f);
    EXPECT_EQ(first.start(), 0u);
    EXPECT_EQ(first.length(), 500u);
    EXPECT_EQ(second.start(), 500u);
    EXPECT_EQ(second.length(), 1500u);
    // The halves follow the original curve.
    auto original = rampCurve();
    // The closing key came 1 ms early, which on this ramp shifts values by up to about 0.001. The
    // tolerance has to allow for that.
    for (std::uint64_t t : {100, 250, 400, 490}) {
        EXPECT_NEAR(first.evaluate(t), original->evaluate(t), 2e-3f) << t;
    }
    for (std::uint64_t t : {510, 600, 750, 900}) {
        EXPECT_NEAR(second.evaluate(t), original->evaluate(t), 2e-3f) << t;
    }
    // Handles stay in strict time order across every segment.
    for (const BezierFloatBlock* half : {&first, &second}) {
        const auto& keys = half->keys();
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            // Times that met or crossed here would break the rule insertKey enforces, and time
            // would no longer rise steadily along the segment.
            EXPECT_LT(keys[i].time + keys[i].outTime, keys[i + 1].time + keys[i + 1].inTime);
        }
    }
    EXPECT_EQ(curve->keys().size(), 2u) << "the curve itself is unchanged";
}

TEST(BezierFloatBlock, SplitCases) {
    struct Case {
        const char* name;
        std::vector<BezierKey> keys;
        std::uint64_t t;
        std::vector<std::uint64_t> firstTimes;
        std::vector<std::uint64_t> secondTimes;
    };
    // Handles at 660 and 725, each with its own values, so that a swapped or reset handle would
    // show in the copy.
    const BezierKey handled{700, 3, -40, 1, 25, -2};
    // A half that would have no keys gets a copy of the nearest one at its edge, 499 or 900, so it
    // keeps the value the curve had there. Only a curve without keys gives halves without keys.
    const Case cases[] = {
        {"a cut at a key adds no key",
         {plainKey(0, 0), plainKey(500, 1), plainKey(1000, 0)},
         500,
         {0},
         {500, 1000}},
        {"no keys", {}, 500, {}, {}},
        {"first half empty", {handled}, 500, {499}, {700}},
        {"second half empty", {handled}, 900, {700}, {900}},
    };
    for (const Case& c : cases) {
        auto curve = curveOf(0, 2000, c.keys);
        auto halves = curve->splitCurve(c.t);
        std::vector<std::uint64_t> firstTimes;
        std::vector<std::uint64_t> secondTimes;
        for (const BezierKey& key : static_cast<BezierFloatBlock&>(*halves.first).keys()) {
            firstTimes.push_back(key.time);
        }
        for (const BezierKey& key : static_cast<BezierFloatBlock&>(*halves.second).keys()) {
            secondTimes.push_back(key.time);
        }
        EXPECT_EQ(firstTimes, c.firstTimes) << c.name;
        EXPECT_EQ(secondTimes, c.secondTimes) << c.name;
    }
    // A key copied into an empty half keeps its handles.
    auto curve = curveOf(0, 2000, {handled});
    auto halves = curve->splitCurve(500);
    BezierKey copy = handled;
    copy.time = 499;
    EXPECT_EQ(static_cast<BezierFloatBlock&>(*halves.first).keys()[0], copy);
}

TEST(BezierFloatBlock, JoinFixesOverlappingHandlesAtTheSeam) {
    struct Case {
        const char* name;
        BezierKey last;  // the left curve's last key
        BezierKey first; // the right curve's first key
        std::vector<BezierKey> seam;
    };
    // At 2 ms apart the two handles meet at 1000, and one key remains: time, value and out handle
    // from the right, in handle from the left. In the third case the tangents cross at 1005 with
    // value 5, so the out handle becomes (5, 5). The in handle follows 1 ms later, at 1006, on its
    // own tangent: (-4, 4).
    const Case cases[] = {
        {"handles apart: plain concatenation",
         plainKey(900, 1),
         plainKey(1100, 2),
         {plainKey(900, 1), plainKey(1100, 2)}},
        {"2 ms apart: one key",
         {999, 1, -7, 0.5f, 1, 0.25f},
         {1001, 2, -1, 0, 9, 3},
         {{1001, 2, -7, 0.5f, 9, 3}}},
        {"opposite slopes meet where the tangents cross",
         {1000, 0, -1, 0, 10, 10},
         {1010, 0, -10, 10, 1, 0},
         {{1000, 0, -1, 0, 5, 5}, {1010, 0, -4, 4, 1, 0}}},
        {"same slopes: the middle of the handles",
         {1000, 0, -1, 0, 10, 10},
         {1010, 0, -10, -10, 1, 0},
         {{1000, 0, -1, 0, 5, 5}, {1010, 0, -4, -4, 1, 0}}},
        {"crossing before the last key: handle of 1",
         {1000, 0, -1, 0, 10, -10},
         {1010, 20, -10, -10, 1, 0},
         {{1000, 0, -1, 0, 1, 5}, {1010, 20, -8, -8, 1, 0}}},
        {"crossing beyond the gap: limited to gap - 2",
         {1000, 0, -1, 0, 10, 10},
         {1010, 10, -10, 10, 1, 0},
         {{1000, 0, -1, 0, 8, 10}, {1010, 10, -1, 1, 1, 0}}},
    };
    // In the last two cases the crossing is at 995 and at 1010. The out handle's time is limited
    // to 1 and to 10 - 2 = 8, but its value stays that of the crossing, 5 and 10.
    for (const Case& c : cases) {
        auto left = curveOf(0, 1005, {plainKey(0, 0), c.last});
        // In the 2 ms case the first key, at 1001, lies before this curve's start at 1005. Reading
        // keys from a record allows that.
        auto right = curveOf(1005, 1000, {c.first, plainKey(1500, 7)});
        auto joined = left->joinCurve(*right);
        ASSERT_NE(joined, nullptr) << c.name;
        std::vector<BezierKey> expected = {plainKey(0, 0)};
        expected.insert(expected.end(), c.seam.begin(), c.seam.end());
        expected.push_back(plainKey(1500, 7));
        auto& curve = static_cast<BezierFloatBlock&>(*joined);
        EXPECT_EQ(curve.keys(), expected) << c.name;
        EXPECT_EQ(curve.start(), 0u);
        EXPECT_EQ(curve.length(), 2005u);
    }
}

TEST(BezierFloatBlock, JoinRefusesASimpleCurve) {
    auto bezier = rampCurve();
    // The simple curve starts at 2000, exactly where the ramp ends, so its kind is what makes the
    // join fail and not a gap.
    SimpleFloatBlock simple(2000, 100, SimpleFloatBlock::Linear, -1, 1);
    EXPECT_EQ(bezier->joinCurve(simple), nullptr);
    EXPECT_EQ(bezier->join(&simple), nullptr);
}

TEST(BezierFloatBlock, MovesEdgesByKeyTimesAlone) {
    auto curve = curveOf(0, 2000, {{300, 0, -200, 0, 50, 0}, {900, 0, -50, 0, 500, 0}});
    // A negative amount shrinks the curve at either edge, and the result is the amount really
    // moved. The start stops at the first key, 300, although that key's in handle reaches back to
    // 100.
    EXPECT_EQ(curve->moveStart(-1000), -300);
    // The end stops at 901, one past the last key, because the range is half-open: 2000 - 1099 =
    // 901. The out handle reaching 1400 does not hold it back, and the length is 901 - 300 = 601.
    EXPECT_EQ(curve->moveEnd(-5000), -1099);
    EXPECT_EQ(curve->start(), 300u);
    EXPECT_EQ(curve->length(), 601u);
}

} // namespace

} // namespace bezier_float_block_test
