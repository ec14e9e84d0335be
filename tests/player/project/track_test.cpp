/*
 * Checks how a track orders, admits, finds and releases time blocks, using plain spans in place of
 * real ones. Blocks go in through a unique_ptr passed by reference, which is emptied on success
 * and keeps its block on refusal. Lookups answer iterators, with end() meaning no match. Where
 * ownership matters, a raw pointer taken before the insert identifies the block later, or a live
 * counter shows when it is destroyed.
 */
#include "player/project/track.h"

#include "timeline_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace track_test {

namespace {

using namespace TimelineTest;

struct Span {
    std::uint64_t start;
    std::uint64_t length;
};

struct InsertCase {
    const char* name;
    std::vector<Span> present;
    Span inserted;
    bool accepted;
};

class TrackInsert : public testing::TestWithParam<InsertCase> {};

TEST_P(TrackInsert, AcceptsOrRefusesAndKeepsRefusedBlockWithCaller) {
    const InsertCase& c = GetParam();
    Track track;
    // The spans already present go through insert as well, so each case must list spans that the
    // track accepts in that order.
    for (const Span& s : c.present)
        ASSERT_TRUE(insertSpan(track, s.start, s.length));
    std::unique_ptr<TimeBlock> block = span(c.inserted.start, c.inserted.length);
    // Taken before the insert, because a successful one leaves the caller's pointer null.
    const TimeBlock* raw = block.get();
    const auto position = track.insert(block);
    EXPECT_EQ(position != track.end(), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(position->get(), raw);
        EXPECT_EQ(track.size(), c.present.size() + 1);
    } else {
        EXPECT_EQ(block.get(), raw);
        EXPECT_EQ(track.size(), c.present.size());
    }
}

constexpr std::uint64_t maxTime = std::numeric_limits<std::uint64_t>::max();

// Only the next block's start limits an insert: 100 + 100 = 200 may touch a block at 200, while
// 100 + 201 = 301 runs past one at 300. A predecessor covering 50 to 150 does not stop a block at
// 100. With maxTime as length the end would wrap to 99, which a plain comparison with 200 would
// let through, so the case expects a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackInsert,
    testing::Values(InsertCase{"ReachesNextStart", {{150, 150}}, {100, 100}, false},
                    InsertCase{"EndsAtNextStart", {{200, 100}}, {100, 100}, true},
                    InsertCase{"StartsInsidePredecessor", {{50, 100}}, {100, 100}, true},
                    InsertCase{"ZeroLength", {}, {100, 0}, false},
                    InsertCase{"SameStart", {{100, 10}}, {100, 5}, false},
                    InsertCase{"IntoEmpty", {}, {0, 1}, true},
                    InsertCase{"OneMillisecondBeforeNext", {{101, 10}}, {100, 1}, true},
                    InsertCase{"HugeLengthWouldWrap", {{200, 10}}, {100, maxTime}, false},
                    InsertCase{"BetweenTwo", {{0, 100}, {300, 100}}, {100, 200}, true},
                    InsertCase{"OverlapsSecondOfTwo", {{0, 100}, {300, 100}}, {100, 201}, false}),
    [](const testing::TestParamInfo<InsertCase>& info) { return info.param.name; });

// The unchecked insert lets in what insert refuses, a zero length or an overlap with the next
// block, but starts stay unique and null is still turned away. The refused block at 10 neither
// replaces the first one nor leaves its caller.
TEST(Track, InsertUncheckedRefusesOnlyRepeatedStarts) {
    Track track;
    std::unique_ptr<TimeBlock> zero = span(10, 0);
    EXPECT_NE(track.insertUnchecked(zero), track.end());
    std::unique_ptr<TimeBlock> overlapping = span(0, 1000);
    EXPECT_NE(track.insertUnchecked(overlapping), track.end());
    std::unique_ptr<TimeBlock> repeated = span(10, 5);
    EXPECT_EQ(track.insertUnchecked(repeated), track.end());
    EXPECT_NE(repeated, nullptr);
    std::unique_ptr<TimeBlock> none;
    EXPECT_EQ(track.insertUnchecked(none), track.end());
    EXPECT_EQ(track.insert(none), track.end());
    EXPECT_EQ(spans(track),
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1000}, {10, 0}}));
}

struct BlockAtCase {
    std::uint64_t t;
    int expected; // index of the block answered; -1 for the end
};

class TrackBlockAt : public testing::TestWithParam<BlockAtCase> {};

// The spans cover [0, 100) and [200, 300), with ends exclusive: 99 is still in the first, 100
// already answers the second across the gap, and 300 has nothing left to answer. The iterator is
// turned into an index so that end can be written as -1.
TEST_P(TrackBlockAt, AnswersCoveringOrNextBlock) {
    Track track;
    ASSERT_TRUE(insertSpan(track, 0, 100));
    ASSERT_TRUE(insertSpan(track, 200, 100));
    const auto found = track.blockAt(GetParam().t);
    const int index =
        found == track.end() ? -1 : static_cast<int>(std::distance(track.begin(), found));
    EXPECT_EQ(index, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, TrackBlockAt,
                         testing::Values(BlockAtCase{0, 0}, BlockAtCase{50, 0}, BlockAtCase{99, 0},
                                         BlockAtCase{100, 1}, BlockAtCase{150, 1},
                                         BlockAtCase{199, 1}, BlockAtCase{200, 1},
                                         BlockAtCase{299, 1}, BlockAtCase{300, -1},
                                         BlockAtCase{maxTime, -1}));

TEST(Track, BlockAtPrefersBlockStartingAtTimeOverCoveringPredecessor) {
    Track track;
    ASSERT_TRUE(insertSpan(track, 0, 100));
    std::unique_ptr<TimeBlock> inside = span(50, 10);
    ASSERT_NE(track.insertUnchecked(inside), track.end());
    EXPECT_EQ((*track.blockAt(50))->start(), 50u);
    // 70 is past the inner block; the predecessor of the next position is the inner block.
    EXPECT_EQ(track.blockAt(70), track.end());
    // The next start after 40 is 50, and the block before it begins at 0 and ends at 100, so it
    // covers 40.
    EXPECT_EQ((*track.blockAt(40))->start(), 0u);
}

// The bounds of an empty track are 0, the same firstStart as a track whose first block starts at
// 0, so only empty() tells the two apart.
TEST(Track, EmptyTrackAnswersEndAndZeros) {
    const Track track;
    EXPECT_TRUE(track.empty());
    EXPECT_EQ(track.blockAt(0), track.end());
    EXPECT_EQ(track.blockAt(12345), track.end());
    EXPECT_EQ(track.firstStart(), 0u);
    EXPECT_EQ(track.lastEnd(), 0u);
    EXPECT_EQ(track.extent(), 0u);
    // The typed zero picks the lookup by time; a bare 0 would also convert to a null block pointer
    // and make the call ambiguous.
    EXPECT_EQ(track.find(std::uint64_t{0}), track.end());
}

// Blocks go in out of order, and the extent spans the gaps too: 450 - 50 = 400, although the
// lengths add up to 170. lowerBound includes a block starting at the given time, while upperBound
// skips it.
TEST(Track, ExtentAndBoundsOverBlocks) {
    Track track;
    ASSERT_TRUE(insertSpan(track, 200, 100));
    ASSERT_TRUE(insertSpan(track, 50, 20));
    ASSERT_TRUE(insertSpan(track, 400, 50));
    EXPECT_EQ(track.firstStart(), 50u);
    EXPECT_EQ(track.lastEnd(), 450u);
    EXPECT_EQ(track.extent(), 400u);
    EXPECT_EQ((*track.lowerBound(200))->start(), 200u);
    EXPECT_EQ((*track.lowerBound(201))->start(), 400u);
    EXPECT_EQ((*track.upperBound(200))->start(), 400u);
    EXPECT_EQ((*track.upperBound(0))->start(), 50u);
    EXPECT_EQ(track.upperBound(400), track.end());
    EXPECT_EQ((*track.find(50))->start(), 50u);
    EXPECT_EQ(track.find(51), track.end());
}

// Identity decides here, not equal values: the twin has the same start and length yet is not
// found.
TEST(Track, FindBlockAnswersOnlyThatVeryBlock) {
    Track track;
    std::unique_ptr<TimeBlock> block = span(100, 10);
    const TimeBlock* raw = block.get();
    ASSERT_NE(track.insert(block), track.end());
    EXPECT_EQ(track.find(raw)->get(), raw);
    const auto twin = span(100, 10);
    EXPECT_EQ(track.find(twin.get()), track.end());
    EXPECT_EQ(track.find(static_cast<const TimeBlock*>(nullptr)), track.end());
}

// Unlike find by pointer, erase matches on the start alone, so a twin of length 99 removes the
// block of length 10. Ownership passes to the caller, which keeps the live count at 1 and lets the
// same block be inserted again.
TEST(Track, EraseTakesTheBlockWithTheSameStartWithoutDeletingIt) {
    int live = 0;
    Track track;
    std::unique_ptr<TimeBlock> block = span(100, 10, &live);
    const TimeBlock* raw = block.get();
    ASSERT_NE(track.insert(block), track.end());
    const auto twin = span(100, 99);
    std::unique_ptr<TimeBlock> taken = track.erase(twin.get());
    EXPECT_EQ(taken.get(), raw);
    EXPECT_TRUE(track.empty());
    EXPECT_EQ(live, 1);
    EXPECT_EQ(track.erase(twin.get()), nullptr);
    ASSERT_NE(track.insert(taken), track.end());
    EXPECT_EQ(track.erase(track.begin()).get(), raw);
}

TEST(Track, ClearLeavesBlocksAliveAndDeleteAllDeletesThem) {
    int live = 0;
    Track track;
    for (std::uint64_t start : {300u, 100u, 200u}) {
        std::unique_ptr<TimeBlock> block = span(start, 50, &live);
        ASSERT_NE(track.insert(block), track.end());
    }
    ASSERT_EQ(live, 3);
    // The returned list owns the blocks in start order, so dropping it would destroy them;
    // inserting them again hands ownership back to the track before deleteAll.
    Track::BlockList taken = track.clear();
    EXPECT_TRUE(track.empty());
    EXPECT_EQ(live, 3);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0]->start(), 100u);
    EXPECT_EQ(taken[2]->start(), 300u);
    for (auto& block : taken)
        ASSERT_NE(track.insert(block), track.end());
    track.deleteAll();
    EXPECT_TRUE(track.empty());
    EXPECT_EQ(live, 0);
}

TEST(Track, DestroyingATrackDeletesItsBlocks) {
    int live = 0;
    {
        // The inner scope ends the track's life before the count is read.
        Track track;
        std::unique_ptr<TimeBlock> block = span(0, 5, &live);
        ASSERT_NE(track.insert(block), track.end());
    }
    EXPECT_EQ(live, 0);
}

// Read as signed numbers, 1 << 63 and maxTime - 10 would be negative and sort before 0.
TEST(Track, IteratesInStartOrderWithUnsignedComparison) {
    Track track;
    ASSERT_TRUE(insertSpan(track, maxTime - 10, 5));
    ASSERT_TRUE(insertSpan(track, 0, 5));
    ASSERT_TRUE(insertSpan(track, 1ull << 63, 5));
    EXPECT_EQ(spans(track), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                                {0, 5}, {1ull << 63, 5}, {maxTime - 10, 5}}));
}

} // namespace

} // namespace track_test
