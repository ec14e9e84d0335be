/*
 * Drives event blocks through lookup, insertion, reading of values, edge moves, split, join and
 * shift, and checks the points left behind as well as the results. The rules tested are that
 * points stay sorted by time, that no two share a time and that they lie from start up to, but not
 * including, start + length. Lookups leave a cursor behind in the block, so some tests build a new
 * block per case while one replays many times on a single block. Enumeration blocks add a domain,
 * which split and join hand on.
 */
#include "effect/core/blocks/enum_block.h"
#include "effect/core/blocks/event_block.h"
#include "tests/effect/core/block_record_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace event_block_test {

namespace {

using namespace Kyed::Effect;

using IntEvents = EventBlock<IntAdapter::Point>;

// Gives each point its own time as its value. The times must be distinct and inside the span; a
// refused one is reported as a failure, but the block is still returned.
std::unique_ptr<IntEvents> eventsAt(std::uint64_t start, std::uint64_t length,
                                    const std::vector<std::uint64_t>& times) {
    auto block = std::make_unique<IntEvents>(start, length);
    for (std::uint64_t time : times) {
        EXPECT_NE(block->insertPoint({static_cast<std::int32_t>(time), time}), refusedIndex);
    }
    return block;
}

// Keeps the stored order, so comparing the result with a list also checks the sorting.
std::vector<std::uint64_t> timesOf(const IntEvents& block) {
    std::vector<std::uint64_t> times;
    for (const auto& point : block.points()) {
        times.push_back(point.time);
    }
    return times;
}

// The time of the point in force, or -1 when none is.
std::int64_t inForce(IntEvents& block, std::uint64_t t) {
    const IntAdapter::Point* point = block.findInForce(t);
    // Test times are small and not negative, so -1 cannot be mistaken for one.
    return point == nullptr ? -1 : static_cast<std::int64_t>(point->time);
}

// A point is in force from its own time until the next one: 99 finds nothing, 100 finds the point
// at 100, and 299 still finds the one at 200.
TEST(EventBlock, FindsTheLastPointAtOrBeforeT) {
    struct Case {
        std::uint64_t t;
        std::int64_t expected;
    };
    const Case cases[] = {{0, -1}, {99, -1}, {100, 100}, {150, 100}, {200, 200}, {299, 200}};
    for (const Case& c : cases) {
        // A new block for each case keeps the cursor of an earlier lookup from influencing the
        // answer.
        auto block = eventsAt(0, 300, {100, 200});
        EXPECT_EQ(inForce(*block, c.t), c.expected) << c.t;
    }
    IntEvents empty(0, 300);
    // With no points, index 0 refers to nothing. The index must not be used unchecked, whereas
    // findInForce reports the same state as null.
    EXPECT_EQ(empty.pointInForce(10), 0u);
    EXPECT_EQ(inForce(empty, 10), -1);
}

TEST(EventBlock, CursorAnswersAsABinarySearchWould) {
    auto block = eventsAt(0, 500, {100, 200, 300, 400});
    EXPECT_EQ(inForce(*block, 0), -1);
    EXPECT_EQ(inForce(*block, 300), 300); // a seek past the cursor's neighbourhood
    EXPECT_EQ(inForce(*block, 350), 300); // then through the cursor
    // The times step to neighbours, stay within one interval and jump both ways. From 99 to 400
    // the answer goes from no point to the last one, and from 499 to 330 it goes back by one.
    const std::vector<std::uint64_t> sequence = {0,  100, 150, 199, 200, 250, 310, 420, 499, 330,
                                                 99, 400, 100, 301, 300, 299, 201, 101, 0,   450};
    auto played = eventsAt(0, 500, {100, 200, 300, 400});
    for (std::uint64_t t : sequence) {
        // A block without earlier lookups supplies the reference answer, so a stale cursor in the
        // played block would show as a difference.
        auto fresh = eventsAt(0, 500, {100, 200, 300, 400});
        EXPECT_EQ(inForce(*played, t), inForce(*fresh, t)) << t;
    }
}

// The result is the index the point takes in time order: 130 falls between 120 and 150 and gets 1.
// The start 100 is allowed, the end 200 is not, and the occupied time 150 is refused instead of
// overwritten.
TEST(EventBlock, InsertPointKeepsTimesInsideAndUnique) {
    struct Case {
        std::uint64_t time;
        std::uint32_t expected;
    };
    // Block [100, 200) with points at 120 and 150.
    const Case cases[] = {{100, 0},           {130, 1},           {199, 2}, {200, refusedIndex},
                          {99, refusedIndex}, {150, refusedIndex}};
    for (const Case& c : cases) {
        // With a shared block, the points from earlier cases would shift the indexes; 199 would
        // then no longer get 2.
        auto block = eventsAt(100, 100, {120, 150});
        EXPECT_EQ(block->insertPoint({0, c.time}), c.expected) << c.time;
    }
}

// The reader has to move past a value even when its time is refused, or later values would go to
// the wrong times. Here 1 and 2 are used up by the refusals, so time 60 gets 3; otherwise it would
// get 1.
TEST(EventBlock, ReadValueAtConsumesTheValueEvenWhenRefused) {
    auto block = eventsAt(0, 100, {50});
    const std::string values = recordFrom(Encoding::Binary, [](Kyed::DemoWriter& w) {
        w.write(std::int32_t{1});
        w.write(std::int32_t{2});
        w.write(std::int32_t{3});
    });
    withReader(values, Encoding::Binary, [&block](Kyed::DemoReader& reader) {
        EXPECT_FALSE(block->readValueAt(reader, 100)); // at start + length
        EXPECT_FALSE(block->readValueAt(reader, 50));  // occupied
        EXPECT_TRUE(block->readValueAt(reader, 60));
    });
    ASSERT_EQ(block->points().size(), 2u);
    EXPECT_EQ(block->points()[1].value, 3);
}

TEST(EventBlock, ReadValueAtChecksEnumerationValues) {
    // The block refers to this array instead of copying it, so the array has to live as long as
    // the block.
    const EnumChoice domain[] = {{4, ""}, {0, nullptr}};
    EnumBlock block(0, 100, domain);
    const std::string values = recordFrom(Encoding::Text, [](Kyed::DemoWriter& w) {
        w.write(std::int32_t{4});
        w.write(std::int32_t{5});
    });
    withReader(values, Encoding::Text, [&block](Kyed::DemoReader& reader) {
        EXPECT_TRUE(block.readValueAt(reader, 10));
        // A value outside the domain throws, unlike a refused time, which returns false. The count
        // below shows that no point was added at 20.
        EXPECT_THROW(block.readValueAt(reader, 20), std::runtime_error);
    });
    EXPECT_EQ(block.points().size(), 1u);
}

// A positive delta lengthens the block at either edge and a negative one shortens it, stopping
// where a point would fall outside. With a last point at 90 the length must stay at least 91, so
// of -50 only -9 is applied. The start may come to lie on the first point, so there -20 is
// applied.
TEST(EventBlock, MovesEdgesKeepingPointsInside) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> points;
        bool moveStart;
        std::int64_t delta;
        std::int64_t applied;
        // Times are unsigned, so growing the start from 0 by 30 wraps around modulo 2 to the power
        // of 64. Adding the length 130 wraps back to the unchanged end, 100.
        std::uint64_t start;
        std::uint64_t length;
    };
    // Every block covers [0, 100).
    const Case cases[] = {
        {"start limited by the first point", {20, 90}, true, -50, -20, 20, 80},
        {"end limited by the last point", {20, 90}, false, -50, -9, 0, 91},
        {"start without points", {}, true, -50, -50, 50, 50},
        {"end without points", {}, false, -50, -50, 0, 50},
        {"start grows", {20}, true, 30, 30, static_cast<std::uint64_t>(-30), 130},
        {"end grows", {20}, false, 30, 30, 0, 130},
    };
    for (const Case& c : cases) {
        auto block = eventsAt(0, 100, c.points);
        EXPECT_EQ(c.moveStart ? block->moveStart(c.delta) : block->moveEnd(c.delta), c.applied)
            << c.name;
        EXPECT_EQ(block->start(), c.start) << c.name;
        EXPECT_EQ(block->length(), c.length) << c.name;
        EXPECT_EQ(timesOf(*block), c.points) << c.name;
    }
}

// The second half begins at the cut and includes it, so a cut at 100 puts the point at 100 there,
// while a cut at 101 leaves it in the first half. A half may end up without points, as with 299.
TEST(EventBlock, SplitPutsAPointAtTheCutIntoTheSecondHalf) {
    struct Case {
        std::uint64_t t;
        std::vector<std::uint64_t> first;
        std::vector<std::uint64_t> second;
    };
    // Block [0, 300) with points at 0, 100 and 200.
    const Case cases[] = {{100, {0}, {100, 200}},
                          {101, {0, 100}, {200}},
                          {1, {0}, {100, 200}},
                          {299, {0, 100, 200}, {}}};
    for (const Case& c : cases) {
        auto block = eventsAt(0, 300, {0, 100, 200});
        auto halves = block->split(c.t);
        auto& first = static_cast<IntEvents&>(*halves.first);
        auto& second = static_cast<IntEvents&>(*halves.second);
        EXPECT_EQ(timesOf(first), c.first) << c.t;
        EXPECT_EQ(timesOf(second), c.second) << c.t;
        EXPECT_EQ(first.start(), 0u);
        EXPECT_EQ(first.length(), c.t);
        EXPECT_EQ(second.start(), c.t);
        EXPECT_EQ(second.length(), 300 - c.t);
        // The halves are new blocks; the block that was split keeps its points.
        EXPECT_EQ(timesOf(*block), (std::vector<std::uint64_t>{0, 100, 200}));
    }
}

// The cut has to lie strictly inside the span. At 100 or 200, one half would have length 0, which
// the record reader rejects.
TEST(EventBlock, SplitOutsideTheSpanIsRefused) {
    auto block = eventsAt(100, 100, {150});
    for (std::uint64_t t : {0, 100, 200, 500}) {
        auto halves = block->split(t);
        EXPECT_EQ(halves.first, nullptr) << t;
        EXPECT_EQ(halves.second, nullptr) << t;
    }
}

TEST(EventBlock, JoinAppendsThePointsOfBoth) {
    auto left = eventsAt(0, 100, {10, 90});
    auto right = eventsAt(100, 50, {100, 120});
    auto joined = left->join(right.get());
    ASSERT_NE(joined, nullptr);
    auto& block = static_cast<IntEvents&>(*joined);
    EXPECT_EQ(timesOf(block), (std::vector<std::uint64_t>{10, 90, 100, 120}));
    EXPECT_EQ(block.start(), 0u);
    EXPECT_EQ(block.length(), 150u);

    // The span follows directly on the left block, so the different point type is the reason for
    // the null result.
    EventBlock<BoolAdapter::Point> other(100, 50);
    EXPECT_EQ(left->join(&other), nullptr);
}

// Compares addresses, not contents: the new blocks must refer to the same array.
TEST(EventBlock, EnumBlocksPassTheirDomainToNewBlocks) {
    const EnumChoice domain[] = {{1, ""}, {0, nullptr}};
    EnumBlock block(0, 100, domain);
    block.insertPoint({1, 10});
    auto halves = block.split(50);
    EXPECT_EQ(dynamic_cast<EnumBlock&>(*halves.first).domain(), domain);
    EXPECT_EQ(dynamic_cast<EnumBlock&>(*halves.second).domain(), domain);
    auto joined = block.join(halves.second.get());
    EXPECT_EQ(dynamic_cast<EnumBlock&>(*joined).domain(), domain);
}

// Removal needs an exact time, so 130 changes nothing. A shift moves the points along with the
// start, which is why the point once at 120 is then removed at 20.
TEST(EventBlock, ShiftAndRemoveAt) {
    auto block = eventsAt(100, 100, {120, 150});
    block->removeAt(130);
    EXPECT_EQ(timesOf(*block), (std::vector<std::uint64_t>{120, 150}));
    block->shift(-100);
    EXPECT_EQ(block->start(), 0u);
    EXPECT_EQ(timesOf(*block), (std::vector<std::uint64_t>{20, 50}));
    block->removeAt(20);
    EXPECT_EQ(timesOf(*block), (std::vector<std::uint64_t>{50}));
}

} // namespace

} // namespace event_block_test
