/*
 * Checks a float curve made of time and value keys over a half-open span of time and a closed
 * range of values. Curves are built by a helper that inserts the keys one at a time, then
 * evaluated, edited, split or joined, and the resulting keys are read back as plain pairs for an
 * exact comparison. The curve remembers its position between evaluations, so one test plays the
 * same curve through several orders of time and compares it with new curves. Splitting and joining
 * are tested as near opposites: a cut adds keys at its two sides, and a join merges such a pair
 * again.
 */
#include "effect/core/blocks/bezier_float_block.h"
#include "effect/core/blocks/simple_float_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace simple_float_block_test {

namespace {

using Kyed::Effect::BezierFloatBlock;
using Kyed::Effect::refusedIndex;
using Kyed::Effect::SimpleFloatBlock;
using Kyed::Effect::SimpleKey;

using KeyList = std::vector<std::pair<std::uint64_t, float>>;

// The defaults give a span of [0, 2000) and a range of [-100, 100], wide enough for the keys of
// the tests that don't pass their own. A test that passes a narrower span or range must choose
// keys that fit it, or the helper itself reports a failure.
std::unique_ptr<SimpleFloatBlock> curveWith(std::int32_t interpolation, const KeyList& keys,
                                            std::uint64_t start = 0, std::uint64_t length = 2000,
                                            float minimum = -100, float maximum = 100) {
    auto curve = std::make_unique<SimpleFloatBlock>(start, length, interpolation, minimum, maximum);
    for (const auto& [time, value] : keys) {
        // A refused key is reported with its time, but the curve is still returned. An ASSERT
        // macro can't be used here, because it returns without a value and this function has to
        // return one.
        EXPECT_NE(curve->insertKey(time, value), refusedIndex) << time;
    }
    return curve;
}

// Turns the keys into pairs, so that a whole curve can be compared with a literal list by the
// vector's own equality, which checks count, order, times and exact values at once.
KeyList keysOf(const SimpleFloatBlock& curve) {
    KeyList keys;
    for (const SimpleKey& key : curve.keys()) {
        keys.emplace_back(key.time, key.value);
    }
    return keys;
}

// With no key to take a value from, the result is the midpoint of the range: (-100 + 100) / 2 = 0
// and (2 + 4) / 2 = 3.
TEST(SimpleFloatBlock, EmptyCurveGivesTheMiddleOfItsRange) {
    SimpleFloatBlock wide(0, 100, SimpleFloatBlock::Linear, -100, 100);
    SimpleFloatBlock narrow(0, 100, SimpleFloatBlock::Linear, 2, 4);
    EXPECT_EQ(wide.evaluate(10), 0.0f);
    EXPECT_EQ(narrow.evaluate(10), 3.0f);
    EXPECT_TRUE(narrow.isEmpty());
}

// The keys are 1 at 100 and 3 at 200, and times outside them take the nearest key's value. At 125
// a quarter of the way has passed: linear gives 1 + 2 * 0.25 = 1.5, while smoothstep weighs it as
// 0.25 * 0.25 * (3 - 0.5) = 0.15625 and gives 1.3125. These numbers are exact in binary, so plain
// equality is enough.
TEST(SimpleFloatBlock, EvaluatesEachInterpolation) {
    struct Case {
        std::int32_t interpolation;
        std::uint64_t t;
        float expected;
    };
    const Case cases[] = {
        {SimpleFloatBlock::Linear, 50, 1.0f},
        {SimpleFloatBlock::Linear, 100, 1.0f},
        {SimpleFloatBlock::Linear, 125, 1.5f},
        {SimpleFloatBlock::Linear, 150, 2.0f},
        {SimpleFloatBlock::Linear, 200, 3.0f},
        {SimpleFloatBlock::Linear, 250, 3.0f},
        {SimpleFloatBlock::Smoothstep, 125, 1.3125f},
        {SimpleFloatBlock::Smoothstep, 150, 2.0f},
        {SimpleFloatBlock::Smoothstep, 175, 2.6875f},
        {SimpleFloatBlock::Hold, 150, 1.0f},
        {SimpleFloatBlock::Hold, 199, 1.0f},
        {SimpleFloatBlock::Hold, 200, 3.0f},
        {7, 125, 1.5f}, // any other non-zero interpolation is linear
    };
    for (const Case& c : cases) {
        auto curve = curveWith(SimpleFloatBlock::Linear, {{100, 1.0f}, {200, 3.0f}});
        // Set after the keys are in place, so the cases also show that a change of interpolation
        // takes effect on an existing curve.
        curve->setInterpolation(c.interpolation);
        EXPECT_EQ(curve->evaluate(c.t), c.expected)
            << "interpolation " << c.interpolation << " at " << c.t;
    }
}

// The result of evaluate must depend on the time alone and not on the calls before it. The
// sequences step forwards, backwards and at random across the keys, with times on a key, just
// beside one, and beyond both ends.
TEST(SimpleFloatBlock, CachedIndexGivesTheSameValuesAsAFreshCurve) {
    const KeyList keys = {{100, 1}, {200, 3}, {300, -2}, {400, 5}, {500, 0}, {600, 4}};
    const std::vector<std::vector<std::uint64_t>> sequences = {
        {150, 10, 190},
        {0, 100, 199, 200, 250, 300, 301, 399, 400, 650, 700},        // advancing
        {700, 600, 599, 500, 450, 300, 100, 99, 0},                   // going back
        {100, 400, 150, 600, 250, 250, 500, 501, 302, 299, 200, 200}, // seeking
    };
    for (std::int32_t interpolation : {0, 1, 2}) {
        // Shared by the four sequences, so the position left by one is where the next begins:
        // after 190 comes 0, and after 0 comes 100.
        auto played = curveWith(interpolation, keys);
        for (const auto& sequence : sequences) {
            for (std::uint64_t t : sequence) {
                // Built again for each time, so that its single evaluation starts without any
                // remembered position.
                auto fresh = curveWith(interpolation, keys);
                EXPECT_EQ(played->evaluate(t), fresh->evaluate(t))
                    << "interpolation " << interpolation << " at " << t;
            }
        }
    }
}

// A held key takes over at its own time and not one step later. The test reaches the key at 300 in
// two ways: by small steps, and by a jump that passes over the key at 200.
TEST(SimpleFloatBlock, HoldCurveYieldsTheKeyAtItsExactTime) {
    const KeyList keys = {{100, 1}, {200, 2}, {300, 3}, {400, 4}};
    auto stepped = curveWith(SimpleFloatBlock::Hold, keys);
    // The last step is 290, still held by the key at 200, so the evaluation at 300 crosses exactly
    // one key.
    for (std::uint64_t t = 100; t < 300; t += 10) {
        stepped->evaluate(t);
    }
    EXPECT_EQ(stepped->evaluate(300), 3.0f);
    auto jumped = curveWith(SimpleFloatBlock::Hold, keys);
    EXPECT_EQ(jumped->evaluate(100), 1.0f);
    EXPECT_EQ(jumped->evaluate(300), 3.0f);
}

// The start belongs to the span and start + length doesn't, while both ends of the value range are
// allowed. An accepted key returns its index in time order: 600 falls between 500 and 700 and gets
// 1.
TEST(SimpleFloatBlock, InsertKeyKeepsKeysInsideSpanAndRange) {
    struct Case {
        std::uint64_t t;
        float value;
        std::uint32_t expected;
    };
    // Curve [100, 1100), range [0, 10], keys at 500 and 700.
    const Case cases[] = {
        {100, 1, 0},             // at the start
        {600, 1, 1},             // between the keys
        {800, 10, 2},            // after the last key, at the maximum
        {1099, 0, 2},            // the last millisecond, at the minimum
        {1100, 1, refusedIndex}, // at start + length
        {99, 1, refusedIndex},   // before the start
        {600, -0.5f, refusedIndex},
        {600, 10.5f, refusedIndex},
        {500, 1, refusedIndex}, // a key has that time
    };
    // Each case has a new curve. With a shared one, the key accepted at 600 would make the later
    // cases at 600 duplicates, and they would be refused for the wrong reason.
    for (const Case& c : cases) {
        auto curve = curveWith(SimpleFloatBlock::Linear, {{500, 1}, {700, 2}}, 100, 1000, 0, 10);
        EXPECT_EQ(curve->insertKey(c.t, c.value), c.expected) << c.t << " " << c.value;
        // A refusal must leave the two original keys alone, without a partly made third.
        EXPECT_EQ(curve->keys().size(), c.expected == refusedIndex ? 2u : 3u);
    }
}

// A time between keys, such as 150, removes nothing; the nearest key isn't taken instead.
TEST(SimpleFloatBlock, RemoveAtErasesOnlyAKeyAtExactlyThatTime) {
    auto curve = curveWith(SimpleFloatBlock::Linear, {{100, 1}, {200, 2}});
    curve->removeAt(150);
    EXPECT_EQ(keysOf(*curve), (KeyList{{100, 1}, {200, 2}}));
    curve->removeAt(200);
    EXPECT_EQ(keysOf(*curve), (KeyList{{100, 1}}));
}

// The delta is signed although times are not. Moving by -150 turns the start 200 into 50 and the
// keys 300 and 600 into 150 and 450, and the length stays.
TEST(SimpleFloatBlock, ShiftMovesStartAndKeys) {
    auto curve = curveWith(SimpleFloatBlock::Linear, {{300, 1}, {600, 2}}, 200, 1000);
    curve->shift(-150);
    EXPECT_EQ(curve->start(), 50u);
    EXPECT_EQ(curve->length(), 1000u);
    EXPECT_EQ(keysOf(*curve), (KeyList{{150, 1}, {450, 2}}));
}

// A positive delta lengthens the curve at either edge and a negative one shortens it, so an
// applied start move of a gives the start -a and the length 2000 + a. The start may land on the
// first key, at 300, but the end must stay 1 ms past the last: a key at 900 needs length 901,
// which limits the move to -1099. Growing at the front from 0 wraps the unsigned start.
TEST(SimpleFloatBlock, MovesEdgesKeepingKeysInside) {
    struct Case {
        const char* name;
        KeyList keys;
        bool moveStart;
        std::int64_t delta;
        std::int64_t applied;
        std::uint64_t start;
        std::uint64_t length;
    };
    // Every curve starts at 0 with length 2000.
    const Case cases[] = {
        {"start limited by the first key", {{300, 1}, {900, 2}}, true, -1000, -300, 300, 1700},
        {"start without keys", {}, true, -1000, -1000, 1000, 1000},
        {"start grows at the front",
         {{300, 1}},
         true,
         500,
         500,
         static_cast<std::uint64_t>(-500),
         2500},
        {"start within the room", {{300, 1}}, true, -100, -100, 100, 1900},
        {"end limited by the last key", {{300, 1}, {900, 2}}, false, -1500, -1099, 0, 901},
        {"end without keys", {}, false, -1500, -1500, 0, 500},
        {"end grows", {{900, 2}}, false, 250, 250, 0, 2250},
    };
    for (const Case& c : cases) {
        auto curve = curveWith(SimpleFloatBlock::Linear, c.keys);
        // The returned delta is the part that was applied, which can be smaller than the one asked
        // for.
        const std::int64_t applied =
            c.moveStart ? curve->moveStart(c.delta) : curve->moveEnd(c.delta);
        EXPECT_EQ(applied, c.applied) << c.name;
        EXPECT_EQ(curve->start(), c.start) << c.name;
        EXPECT_EQ(curve->length(), c.length) << c.name;
        // Moving an edge changes the span around the keys, not their times.
        EXPECT_EQ(keysOf(*curve), c.keys) << c.name;
    }
}

// Room is how far an edge can move inwards. Without keys 1 ms must remain, so 500 gives 499. With
// keys, the span [100, 600) leaves 150 - 100 = 50 in front and 600 - 400 - 1 = 199 behind.
TEST(SimpleFloatBlock, RoomAtTheEdges) {
    auto empty = curveWith(SimpleFloatBlock::Linear, {}, 100, 500);
    EXPECT_EQ(empty->leadingRoom(), 499);
    EXPECT_EQ(empty->trailingRoom(), 499);
    auto keyed = curveWith(SimpleFloatBlock::Linear, {{150, 1}, {400, 2}}, 100, 500);
    EXPECT_EQ(keyed->leadingRoom(), 50);
    EXPECT_EQ(keyed->trailingRoom(), 199);
}

// The first half ends before the cut, so its closing key sits at t - 1 but carries the value the
// curve has at t: 0.4 at 399 in the first case. A key already at 399 keeps its own value. In the
// last case the keys are 1024 ms apart, so the value at 400 is 1 + 1 / 1024 = 1.0009765625.
TEST(SimpleFloatBlock, SplitCutsTheCurveAtTheValueItHasThere) {
    struct Case {
        const char* name;
        KeyList keys;
        std::uint64_t t;
        KeyList first;
        KeyList second;
    };
    // Linear curves over [0, 2000).
    const Case cases[] = {
        {"both halves get a key at the cut",
         {{0, 0}, {1000, 1}},
         400,
         {{0, 0}, {399, 0.4f}},
         {{400, 0.4f}, {1000, 1}}},
        {"no keys", {}, 400, {}, {}},
        {"first half empty takes the second's first key",
         {{500, 2}, {900, 3}},
         400,
         {{399, 2}},
         {{500, 2}, {900, 3}}},
        {"second half empty takes the first's last key",
         {{100, 2}, {300, 3}},
         400,
         {{100, 2}, {300, 3}},
         {{400, 3}}},
        {"a key at the cut stays first in the second half",
         {{0, 0}, {400, 1}, {1000, 2}},
         400,
         {{0, 0}, {399, 1}},
         {{400, 1}, {1000, 2}}},
        {"a key just before the cut is kept",
         {{0, 0}, {399, 1}, {1423, 2}},
         400,
         {{0, 0}, {399, 1}},
         {{400, 1.0009765625f}, {1423, 2}}},
    };
    for (const Case& c : cases) {
        auto curve = curveWith(SimpleFloatBlock::Linear, c.keys, 0, 2000, -10, 10);
        auto halves = curve->splitCurve(c.t);
        auto& first = static_cast<SimpleFloatBlock&>(*halves.first);
        auto& second = static_cast<SimpleFloatBlock&>(*halves.second);
        EXPECT_EQ(keysOf(first), c.first) << c.name;
        EXPECT_EQ(keysOf(second), c.second) << c.name;
        // The halves must meet without gap or overlap: [0, t) and [t, 2000).
        EXPECT_EQ(first.start(), 0u) << c.name;
        EXPECT_EQ(first.length(), c.t) << c.name;
        EXPECT_EQ(second.start(), c.t) << c.name;
        EXPECT_EQ(second.length(), 2000 - c.t) << c.name;
        EXPECT_EQ(second.interpolation(), SimpleFloatBlock::Linear) << c.name;
        EXPECT_EQ(second.minimum(), -10.0f) << c.name;
        EXPECT_EQ(keysOf(*curve), c.keys) << c.name << ": the curve itself is unchanged";
    }
}

// Keys that a cut left on both sides of the seam would pile up over repeated splits and joins, so
// a pair 1 ms apart with equal values becomes one. At 998 and 1000 the gap is 2 ms and both stay.
TEST(SimpleFloatBlock, JoinConcatenatesAndMergesAnEqualSeam) {
    struct Case {
        const char* name;
        KeyList left;
        KeyList right;
        KeyList joined;
    };
    // Left covers [0, 1000), right [1000, 2000).
    const Case cases[] = {
        {"equal values 1 ms apart keep the later key",
         {{0, 0}, {999, 5}},
         {{1000, 5}, {1500, 1}},
         {{0, 0}, {1000, 5}, {1500, 1}}},
        {"different values keep both",
         {{0, 0}, {999, 5}},
         {{1000, 4}, {1500, 1}},
         {{0, 0}, {999, 5}, {1000, 4}, {1500, 1}}},
        {"equal values further apart keep both", {{998, 5}}, {{1000, 5}}, {{998, 5}, {1000, 5}}},
        {"left empty", {}, {{1000, 5}}, {{1000, 5}}},
        {"right empty", {{10, 5}}, {}, {{10, 5}}},
    };
    for (const Case& c : cases) {
        auto left = curveWith(SimpleFloatBlock::Linear, c.left, 0, 1000, -10, 10);
        // The ranges differ on purpose. The joined curve takes the lower minimum, -20, and the
        // higher maximum, 10, so the keys of both sides still fit.
        auto right = curveWith(SimpleFloatBlock::Linear, c.right, 1000, 1000, -20, 5);
        auto joined = left->joinCurve(*right);
        // Must stop the test on null, since the pointer is dereferenced next.
        ASSERT_NE(joined, nullptr) << c.name;
        auto& curve = static_cast<SimpleFloatBlock&>(*joined);
        EXPECT_EQ(keysOf(curve), c.joined) << c.name;
        EXPECT_EQ(curve.start(), 0u);
        EXPECT_EQ(curve.length(), 2000u);
        EXPECT_EQ(curve.minimum(), -20.0f);
        EXPECT_EQ(curve.maximum(), 10.0f);
    }
}

// The right-hand curves start at 1000, exactly where the linear one ends, so position can't be the
// cause of the refusal. A refusal is a null result, and a null argument is answered the same way.
TEST(SimpleFloatBlock, JoinRefusesOtherInterpolationsAndCurveKinds) {
    auto linear = curveWith(SimpleFloatBlock::Linear, {{0, 1}}, 0, 1000);
    auto smooth = curveWith(SimpleFloatBlock::Smoothstep, {{1000, 1}}, 1000, 1000);
    BezierFloatBlock bezier(1000, 1000, -1, 1);
    EXPECT_EQ(linear->joinCurve(*smooth), nullptr);
    EXPECT_EQ(linear->joinCurve(bezier), nullptr);
    EXPECT_EQ(linear->join(nullptr), nullptr);
}

// Times, values, span and range come from the source curve, while the interpolation comes from the
// second argument.
TEST(SimpleFloatBlock, ConvertsFromABezierCurveDroppingHandles) {
    BezierFloatBlock bezier(10, 990, -5, 5);
    bezier.insertKey(10, 1);
    bezier.insertKey(500, -2);
    SimpleFloatBlock simple(bezier, SimpleFloatBlock::Hold);
    EXPECT_EQ(keysOf(simple), (KeyList{{10, 1}, {500, -2}}));
    EXPECT_EQ(simple.start(), 10u);
    EXPECT_EQ(simple.length(), 990u);
    EXPECT_EQ(simple.maximum(), 5.0f);
    EXPECT_EQ(simple.interpolation(), SimpleFloatBlock::Hold);
}

} // namespace

} // namespace simple_float_block_test
