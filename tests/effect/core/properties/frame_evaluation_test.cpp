// The per-frame evaluation of a property over its blocks, and the property index check of block
// records.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/block_property_index.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/frame_evaluation.h"
#include "tests/effect/core/property_test_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace frame_evaluation_test {

namespace {

using namespace Kyed::Effect;

// Gives the property types below their own identity. Each test uses another number, so no two
// tests share a property class.
struct Tag {};
template <int N> using U = Kyen::Unique<N, Tag>;

// The largest 64-bit time. The table uses it as a length to make start plus length overflow.
constexpr std::uint64_t endOfTime = std::numeric_limits<std::uint64_t>::max();

TEST(FrameEvaluation, StepTable) {
    // The flag first says whether the block opens the track, which matters only for a time before
    // its start. In expected, last tells whether the walk over the blocks stops here.
    struct Case {
        const char* name;
        std::uint64_t start;
        std::uint64_t length;
        bool first;
        std::uint64_t t;
        FrameStep expected;
    };
    // A block covers [start, start + length): 100 and 50 give 100 to 149, so at 150 it has ended
    // and is evaluated at 149. An ended block does not stop the walk, since a later one may still
    // apply. In the last case 10 + endOfTime wraps around to 9 in 64 bits, so a plain sum would
    // make the block look long ended.
    const Case cases[] = {
        {"ended: its last millisecond", 100, 50, false, 200, {true, 149, false}},
        {"ends exactly at t", 100, 50, true, 150, {true, 149, false}},
        {"contains t", 100, 50, false, 120, {true, 120, true}},
        {"begins at t", 100, 50, false, 100, {true, 100, true}},
        {"last millisecond is t", 100, 50, false, 149, {true, 149, true}},
        {"first block, not begun: its start", 100, 50, true, 10, {true, 100, true}},
        {"later block, not begun: nothing", 100, 50, false, 10, {false, 100, true}},
        {"span past the end of time never ends",
         10,
         endOfTime,
         false,
         endOfTime - 1,
         {true, endOfTime - 1, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto block = std::make_unique<FloatBlock>(c.start, c.length, -100, 100);
        const FrameStep step = frameStep(*block, c.first, c.t);
        EXPECT_EQ(step.evaluate, c.expected.evaluate);
        // A step that evaluates nothing has no meaningful time, so the 100 in that row of the
        // table is not compared.
        if (c.expected.evaluate) {
            EXPECT_EQ(step.time, c.expected.time);
        }
        EXPECT_EQ(step.last, c.expected.last);
    }
}

// Three blocks: [0, 100) rising 0 to 99, [200, 300) holding 5, [400, 500) holding 7.
std::vector<std::unique_ptr<TimeBlock>> track() {
    std::vector<std::unique_ptr<TimeBlock>> blocks;
    // Keys at both ends make the value equal to the time inside this block, so a wrong evaluation
    // time shows up directly in the result.
    blocks.push_back(floatBlockWithKeys(0, 100, -100, 100, {{0, 0}, {99, 99}}));
    blocks.push_back(floatBlockWithKeys(200, 100, -100, 100, {{200, 5}}));
    blocks.push_back(floatBlockWithKeys(400, 100, -100, 100, {{400, 7}}));
    return blocks;
}

TEST(FrameEvaluation, WalksTheBlocksInOrderOfStart) {
    struct Case {
        std::uint64_t t;
        float expected;
    };
    // In the gap at 150 the first block still rules through its last millisecond, giving 99.
    // Likewise 350 gives the 5 of the second block, and 900, past all blocks, the 7 of the third.
    const Case cases[] = {{0, 0}, {50, 50}, {150, 99}, {250, 5}, {350, 5}, {450, 7}, {900, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        FloatPropImpl<U<1>> property;
        // The start value -1 matches no expected result, so each case must report a change, even t
        // = 0 with its value of 0.
        property.init("", -1);
        EXPECT_TRUE(evaluateForFrame(property, track(), c.t));
        EXPECT_FLOAT_EQ(property.value(), c.expected);
    }
}

TEST(FrameEvaluation, TheFirstBlockGivesItsStartBeforeItBegins) {
    std::vector<std::unique_ptr<TimeBlock>> blocks;
    // At t = 10 the block has not begun and is evaluated at its start, 100, which gives 3.
    blocks.push_back(floatBlockWithKeys(100, 100, -100, 100, {{100, 3}, {199, 4}}));
    FloatPropImpl<U<2>> property;
    property.init("", 0);
    EXPECT_TRUE(evaluateForFrame(property, blocks, 10));
    EXPECT_EQ(property.value(), 3.0f);
}

TEST(FrameEvaluation, AnswersWhetherTheValueDiffersFromTheSavedOne) {
    FloatPropImpl<U<3>> property;
    property.init("", 5);
    EXPECT_FALSE(evaluateForFrame(property, track(), 250)) << "evaluated to the value it held";
    EXPECT_TRUE(evaluateForFrame(property, track(), 50));
    // The call before moved the value from 5 to 50, and this one finds 50 again. The answer is
    // false only because each call compares with the value held when it began.
    EXPECT_FALSE(evaluateForFrame(property, track(), 50));

    // A block in between that changes the value and a later one that changes it back: the
    // saved copy decides, not the evaluations.
    property.setValue(50);
    // The walk takes plain pointers as well as the owning ones from track(). Here up and back own
    // the blocks and must outlive the calls.
    std::vector<TimeBlock*> blocks;
    auto up = floatBlockWithKeys(0, 10, -100, 100, {{0, 9}});
    auto back = floatBlockWithKeys(10, 10, -100, 100, {{10, 50}});
    blocks.push_back(up.get());
    blocks.push_back(back.get());
    // At 15 the first block has ended and sets 9, then the second sets 50. That equals the value
    // before the call, so there is no change to report.
    EXPECT_FALSE(evaluateForFrame(property, blocks, 15));
    EXPECT_EQ(property.value(), 50.0f);

    // With no blocks nothing is evaluated and the property keeps its value.
    std::vector<TimeBlock*> none;
    EXPECT_FALSE(evaluateForFrame(property, none, 15));
}

TEST(BlockPropertyIndex, IndicesFromFilesStayBelowTheCount) {
    EXPECT_EQ(checkedBlockPropertyIndex(0, 1), 0u);
    EXPECT_EQ(checkedBlockPropertyIndex(4, 5), 4u);
    // An index equal to the count is already out of range, and with a count of 0 even index 0 is
    // refused. 0xFFFFFFFF is what a stored -1 looks like when read as unsigned.
    const std::uint32_t refused[][2] = {{1, 1}, {0, 0}, {0xFFFFFFFF, 20}, {20, 20}};
    for (const auto& [index, count] : refused) {
        try {
            checkedBlockPropertyIndex(index, count);
            // Reached only when the call returned instead of throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << index << " of " << count << " passed";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "stream error");
        }
    }
}

} // namespace

} // namespace frame_evaluation_test
