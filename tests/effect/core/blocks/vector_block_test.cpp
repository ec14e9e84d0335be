/*
 * Checks a block that holds one float curve per component and keeps them in step. Edits of the
 * block are passed to its components, and the tests then look at the components to see that they
 * still share one span. An edge moves only as far as the tightest component allows, and reading a
 * value or joining succeeds for the whole block or not at all. Components may be of different
 * curve kinds, which splitting and joining must preserve.
 */
#include "effect/core/blocks/bezier_float_block.h"
#include "effect/core/blocks/simple_float_block.h"
#include "effect/core/blocks/vector_block.h"
#include "tests/effect/core/block_record_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vector_block_test {

namespace {

using namespace Kyed::Effect;

using Vector3 = VectorBlockImpl<3>;

// Each component has the range [0, 1], which the reading test relies on to have the value 5
// refused.
std::unique_ptr<Vector3> vectorBlock(std::uint64_t start, std::uint64_t length) {
    return std::make_unique<Vector3>(start, length, std::array<float, 3>{0, 0, 0},
                                     std::array<float, 3>{1, 1, 1});
}

// The cast is unchecked, so it may be used only while component i is a simple curve. After a
// component is replaced by a Bezier curve, it has to be reached through component() instead.
SimpleFloatBlock& simple(const VectorBlock& block, std::uint32_t i) {
    return static_cast<SimpleFloatBlock&>(*block.component(i));
}

// The arrays hold one entry per component, minimums first: component 1 pairs -1 with 3.
TEST(VectorBlock, MakesSmoothstepComponentsWithTheirOwnRanges) {
    VectorBlockImpl<2> block(5, 10, {0, -1}, {1, 3});
    EXPECT_EQ(block.componentCount(), 2u);
    EXPECT_EQ(simple(block, 1).interpolation(), SimpleFloatBlock::Smoothstep);
    EXPECT_EQ(simple(block, 1).minimum(), -1.0f);
    EXPECT_EQ(simple(block, 1).maximum(), 3.0f);
    EXPECT_EQ(block.start(), 5u);
    EXPECT_EQ(block.length(), 10u);
}

// The block applies the smallest room found among its components. With a key at 300 in component
// 1, the start can move by 300 and the end by 2000 - 301 = 1699, although the other components are
// empty. Without keys 1 ms remains, so a length of 500 gives at most 499.
TEST(VectorBlock, MovesEdgesForAllComponentsTogether) {
    struct Case {
        const char* name;
        std::uint64_t length;
        std::uint64_t keyTime; // a key in component 1, or 0 for none
        bool moveStart;
        std::int64_t delta;
        std::int64_t applied;
    };
    // Blocks start at 0.
    const Case cases[] = {
        {"start without keys", 2000, 0, true, -1000, -1000},
        {"start of a short block keeps 1 ms", 500, 0, true, -1000, -499},
        {"start limited by a key of one component", 2000, 300, true, -1000, -300},
        {"end limited by a key of one component", 2000, 300, false, -5000, -1699},
        {"end of a short block keeps 1 ms", 500, 0, false, -1000, -499},
        {"zero", 500, 0, true, 0, 0},
        {"positive start", 500, 0, true, 100, 100},
        {"positive end", 500, 0, false, 100, 100},
    };
    for (const Case& c : cases) {
        auto block = vectorBlock(0, c.length);
        if (c.keyTime != 0) {
            // Only component 1 gets the key, so components 0 and 2 would allow a longer move if
            // each edge moved on its own.
            simple(*block, 1).insertKey(c.keyTime, 0.5f);
        }
        EXPECT_EQ(c.moveStart ? block->moveStart(c.delta) : block->moveEnd(c.delta), c.applied)
            << c.name;
        for (std::uint32_t i = 0; i < 3; ++i) {
            // The start moves against the sign of the delta: an applied -300 puts it at 300, and
            // an applied 100 wraps below 0. An end move leaves it at 0.
            const std::int64_t startMoved = c.moveStart ? c.applied : 0;
            EXPECT_EQ(block->component(i)->start(), static_cast<std::uint64_t>(-startMoved))
                << c.name << " component " << i;
            EXPECT_EQ(block->component(i)->length(),
                      c.length + static_cast<std::uint64_t>(c.applied))
                << c.name << " component " << i;
        }
    }
}

TEST(VectorBlock, ReadValueAtPlacesAllComponentsOrNone) {
    // Component 1 refuses 5 (outside its range); component 2's value stays unread.
    auto block = vectorBlock(0, 100);
    // One value more than the refusal lets the block consume, so that the reader's position can be
    // checked afterwards.
    const std::string values = recordFrom(Encoding::Binary, [](Kyed::DemoWriter& w) {
        for (float value : {0.5f, 5.0f, 0.25f, 0.125f}) {
            w.write(value);
        }
    });
    withReader(values, Encoding::Binary, [&block](Kyed::DemoReader& reader) {
        EXPECT_FALSE(block->readValueAt(reader, 10));
        for (std::uint32_t i = 0; i < 3; ++i) {
            // Component 0 had already accepted 0.5 at time 10 when component 1 refused, so that
            // key must have been taken out again.
            EXPECT_TRUE(block->component(i)->isEmpty()) << i;
        }
        // Reading 0.25 next shows that exactly two values were consumed, 0.5 and the refused 5. A
        // caller can't expect the reader to stand behind the whole vector after a refusal.
        float next = 0;
        reader.read(next);
        EXPECT_EQ(next, 0.25f);
    });

    // A stream that ends inside the values: the values placed are removed and the error goes on.
    const std::string shortValues = recordFrom(Encoding::Binary, [](Kyed::DemoWriter& w) {
        w.write(0.5f);
        w.write(0.5f);
    });
    withReader(shortValues, Encoding::Binary, [&block](Kyed::DemoReader& reader) {
        // Two values for three components: the third read fails after two keys were placed.
        EXPECT_THROW(block->readValueAt(reader, 10), std::runtime_error);
    });
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(block->component(i)->isEmpty()) << i;
    }

    // The same block is used again, now with text. Its success at time 10 also depends on the
    // earlier failures having left no key there.
    const std::string goodValues = recordFrom(Encoding::Text, [](Kyed::DemoWriter& w) {
        for (float value : {0.5f, 1.0f, 0.0f}) {
            w.write(value);
        }
    });
    withReader(goodValues, Encoding::Text,
               [&block](Kyed::DemoReader& reader) { EXPECT_TRUE(block->readValueAt(reader, 10)); });
    EXPECT_EQ(simple(*block, 1).evaluate(10), 1.0f);
    block->removeAt(10);
    EXPECT_TRUE(block->component(2)->isEmpty());
}

// Component 0 has keys at 0 and 999, component 1 has none, and component 2 is a Bezier curve, so
// one cut covers three different situations.
TEST(VectorBlock, SplitAndJoinEveryComponent) {
    auto block = vectorBlock(0, 1000);
    simple(*block, 0).insertKey(0, 0);
    simple(*block, 0).insertKey(999, 1);
    block->setComponent(2, std::make_unique<BezierFloatBlock>(0, 1000, 0, 1));
    auto halves = block->split(400);
    auto& first = static_cast<Vector3&>(*halves.first);
    auto& second = static_cast<Vector3&>(*halves.second);
    EXPECT_EQ(first.length(), 400u);
    EXPECT_EQ(second.start(), 400u);
    // The key at 0 and the one made at 399. The second half gets 400 and 999.
    EXPECT_EQ(simple(first, 0).keys().size(), 2u);
    EXPECT_EQ(simple(second, 0).keys().front().time, 400u);
    EXPECT_EQ(second.component(2)->curveType(), 1);

    // Join builds a new block. The halves are used again below for the refusals.
    auto joined = first.join(&second);
    ASSERT_NE(joined, nullptr);
    auto& whole = static_cast<Vector3&>(*joined);
    EXPECT_EQ(whole.length(), 1000u);
    EXPECT_EQ(whole.component(2)->curveType(), 1);
    // The keys made at the cut meet with equal values: one of them remains.
    std::vector<std::uint64_t> times;
    for (const SimpleKey& key : simple(whole, 0).keys()) {
        times.push_back(key.time);
    }
    EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 400, 999}));

    // One component refusing refuses the whole join.
    simple(second, 1).setInterpolation(SimpleFloatBlock::Hold);
    EXPECT_EQ(first.join(&second), nullptr);
    // It starts at 400 and lasts 600, just like the second half, so the number of components is
    // what differs.
    VectorBlockImpl<2> otherSize(400, 600, {0, 0}, {1, 1});
    EXPECT_EQ(first.join(&otherSize), nullptr);
}

TEST(VectorBlock, ShiftMovesEveryComponent) {
    auto block = vectorBlock(100, 50);
    block->shift(25);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(block->component(i)->start(), 125u);
    }
    // Releasing hands the curve over to the caller and leaves a null slot behind, so the component
    // must not be used through the block after this. The released curve keeps its shifted start.
    std::unique_ptr<FloatBlockImpl> released = block->releaseComponent(1);
    EXPECT_EQ(block->component(1), nullptr);
    EXPECT_EQ(released->start(), 125u);
}

} // namespace

} // namespace vector_block_test
