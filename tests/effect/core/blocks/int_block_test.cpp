/*
 * Checks that an int block works through an inner block, either integer events or a float curve,
 * chosen by its kind. Evaluation asks the inner block and, for a curve, turns the float into an
 * integer. Span, edits and track hooks go to the inner block too, while kind and range belong to
 * the wrapper. A kind other than these two leaves no inner block, and the calls tested on it then
 * report no value or no block.
 */
#include "effect/core/blocks/event_block.h"
#include "effect/core/blocks/float_block.h"
#include "effect/core/blocks/int_block.h"
#include "effect/core/blocks/simple_float_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace int_block_test {

namespace {

using namespace Kyed::Effect;

using IntEvents = EventBlock<IntAdapter::Point>;

// An integer block over a float curve holding one key of the given value.
IntBlock curveBlockAt(float value) {
    // The curve's range is wide enough for 5e9. The int block's range of -5 to 5 does not limit
    // evaluation, as results far outside it are expected below.
    auto curve =
        std::make_unique<SimpleFloatBlock>(0, 100, SimpleFloatBlock::Linear, -1e10f, 1e10f);
    curve->insertKey(10, value);
    return IntBlock(std::make_unique<FloatBlock>(std::move(curve)), IntBlock::FloatCurve, -5, 5);
}

// Truncation makes -2.7 into -2, where rounding down would give -3. Values beyond 32 bits end at
// the nearest limit; they have to be limited first, since converting such a float directly is
// undefined in C++.
TEST(IntBlock, FloatCurveValuesAreTruncatedTowardZero) {
    struct Case {
        float curveValue;
        std::int32_t expected;
    };
    const Case cases[] = {{-2.7f, -2},
                          {2.7f, 2},
                          {-0.5f, 0},
                          {5e9f, std::numeric_limits<std::int32_t>::max()},
                          {-5e9f, std::numeric_limits<std::int32_t>::min()}};
    for (const Case& c : cases) {
        IntBlock block = curveBlockAt(c.curveValue);
        // No case expects 12345, so a call that returned true without storing a value would be
        // noticed.
        std::int32_t value = 12345;
        ASSERT_TRUE(block.evaluate(50, value)) << c.curveValue;
        EXPECT_EQ(value, c.expected) << c.curveValue;
    }
}

// The result tells whether there is a value at all. An event at 20 gives none at 19 and then holds
// to the last time in the block, 99.
TEST(IntBlock, NoValueFromAnEmptyCurveOrBeforeTheFirstEvent) {
    std::int32_t value = 0;
    IntBlock emptyCurve(0, 100, -5, 5, IntBlock::FloatCurve);
    EXPECT_FALSE(emptyCurve.evaluate(10, value));

    IntBlock events(0, 100, -5, 5, IntBlock::Events);
    EXPECT_FALSE(events.evaluate(10, value));
    static_cast<IntEvents&>(*events.inner()).insertPoint({-4, 20});
    EXPECT_FALSE(events.evaluate(19, value));
    ASSERT_TRUE(events.evaluate(20, value));
    EXPECT_EQ(value, -4);
    ASSERT_TRUE(events.evaluate(99, value));
    EXPECT_EQ(value, -4);

    // Kind 7 has no inner block, so evaluation has to cope with a null one.
    IntBlock noKind(0, 100, -5, 5, 7);
    EXPECT_EQ(noKind.inner(), nullptr);
    EXPECT_FALSE(noKind.evaluate(10, value));
}

TEST(IntBlock, MakesInnerBlocksOfItsKind) {
    IntBlock curve(30, 70, -3, 8, IntBlock::FloatCurve);
    auto* floatBlock = dynamic_cast<FloatBlock*>(curve.inner());
    ASSERT_NE(floatBlock, nullptr);
    EXPECT_EQ(floatBlock->minimum(), -3.0f);
    EXPECT_EQ(floatBlock->maximum(), 8.0f);
    EXPECT_EQ(curve.start(), 30u);
    EXPECT_EQ(curve.length(), 70u);

    // The replaced block is handed back to the caller. Keeping it in a variable leaves floatBlock
    // valid for the comparison.
    std::unique_ptr<TimeBlock> old = curve.setKind(IntBlock::Events);
    EXPECT_EQ(old.get(), floatBlock);
    EXPECT_NE(dynamic_cast<IntEvents*>(curve.inner()), nullptr);
    EXPECT_EQ(curve.start(), 30u) << "the new inner block takes the old one's span";
    EXPECT_EQ(curve.length(), 70u);

    // makeInner follows the current kind, which setKind has just changed to events. For the
    // unknown kind 3 it gives null.
    EXPECT_NE(dynamic_cast<IntEvents*>(curve.makeInner(0, 5).get()), nullptr);
    EXPECT_EQ(IntBlock(0, 1, 0, 0, 3).makeInner(0, 5), nullptr);
}

// The halves and the joined block must be int blocks again, not bare inner blocks, and keep the
// kind. This is run for both kinds.
TEST(IntBlock, SplitAndJoinWrapTheInnerBlocks) {
    for (std::int32_t kind : {IntBlock::Events, IntBlock::FloatCurve}) {
        IntBlock block(0, 100, -5, 5, kind);
        auto halves = block.split(40);
        ASSERT_NE(halves.first, nullptr) << kind;
        auto& first = dynamic_cast<IntBlock&>(*halves.first);
        auto& second = dynamic_cast<IntBlock&>(*halves.second);
        EXPECT_EQ(first.kind(), kind);
        EXPECT_EQ(first.length(), 40u);
        EXPECT_EQ(second.start(), 40u);
        EXPECT_EQ(second.maximum(), 5);

        // Gives the halves different ranges. The join must cover both: -5 to 5 and -9 to 2 make -9
        // to 5.
        second.setRange(-9, 2);
        auto joined = first.join(&second);
        ASSERT_NE(joined, nullptr) << kind;
        auto& whole = dynamic_cast<IntBlock&>(*joined);
        EXPECT_EQ(whole.kind(), kind);
        EXPECT_EQ(whole.minimum(), -9);
        EXPECT_EQ(whole.maximum(), 5);
        EXPECT_EQ(whole.length(), 100u);
    }
    // The two spans touch at 100, so the differing kinds are what prevents the join.
    IntBlock events(0, 100, -5, 5, IntBlock::Events);
    IntBlock curve(100, 100, -5, 5, IntBlock::FloatCurve);
    EXPECT_EQ(events.join(&curve), nullptr);
    IntBlock noKind(0, 100, -5, 5, 9);
    EXPECT_EQ(noKind.split(50).first, nullptr);
    EXPECT_EQ(noKind.join(&noKind), nullptr);
}

// An inner block that records the calls forwarded to it.
class RecordingBlock : public IntEvents {
public:
    // Deriving from the integer event block lets this object stand in as the inner block of an int
    // block of the events kind.
    RecordingBlock() : IntEvents(0, 10) {}
    void joinTracks(TimeBlock* left, TimeBlock* right) override { record("join", left, right); }
    void splitTracks(TimeBlock* first, TimeBlock* second) override {
        record("split", first, second);
    }
    void distributeTracks(TimeBlock* first, TimeBlock* second) override {
        record("distribute", first, second);
    }
    void gather(TimeBlock* first, TimeBlock* second) override { record("gather", first, second); }

    // The pointers are kept for comparison and own nothing. Either one may be null.
    struct Call {
        std::string name;
        TimeBlock* first;
        TimeBlock* second;
    };
    std::vector<Call> calls;

private:
    void record(const char* name, TimeBlock* first, TimeBlock* second) {
        calls.push_back({name, first, second});
    }
};

// The hooks receive int blocks but must pass on the blocks inside them, in the given order. An
// argument that is no int block, or is null, arrives as null.
TEST(IntBlock, ForwardsTrackHooksWithTheInnerBlocksOfItsArguments) {
    auto recording = std::make_unique<RecordingBlock>();
    // The reference stays valid after the move below, since moving the pointer does not move the
    // object.
    RecordingBlock& inner = *recording;
    IntBlock block(std::move(recording), IntBlock::Events, 0, 1);
    IntBlock left(0, 10, 0, 1, IntBlock::Events);
    IntBlock right(10, 10, 0, 1, IntBlock::Events);
    IntEvents notAnIntBlock(0, 10);
    block.joinTracks(&left, &right);
    // The arguments are swapped here to show that they are not put in order by time.
    block.splitTracks(&right, &left);
    block.distributeTracks(&left, &notAnIntBlock);
    block.gather(nullptr, &right);
    ASSERT_EQ(inner.calls.size(), 4u);
    EXPECT_EQ(inner.calls[0].name, "join");
    EXPECT_EQ(inner.calls[0].first, left.inner());
    EXPECT_EQ(inner.calls[0].second, right.inner());
    EXPECT_EQ(inner.calls[1].first, right.inner());
    EXPECT_EQ(inner.calls[2].second, nullptr);
    EXPECT_EQ(inner.calls[3].first, nullptr);
    EXPECT_EQ(inner.calls[3].second, right.inner());
}

// The point at 150 stops the start after 50 of the 100 requested, so -50 is returned. Shifting by
// -150 then brings both the start and the point to 0, where the point is removed.
TEST(IntBlock, ForwardsEditsToTheInnerBlock) {
    IntBlock block(100, 100, -5, 5, IntBlock::Events);
    auto& events = static_cast<IntEvents&>(*block.inner());
    events.insertPoint({1, 150});
    EXPECT_EQ(block.moveStart(-100), -50);
    EXPECT_EQ(block.start(), 150u);
    block.shift(-150);
    EXPECT_EQ(events.points()[0].time, 0u);
    block.removeAt(0);
    EXPECT_TRUE(events.points().empty());
}

} // namespace

} // namespace int_block_test
