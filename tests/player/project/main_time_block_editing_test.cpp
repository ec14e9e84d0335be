/*
 * Exercises the editing of main time blocks in memory: reaching and handing over tracks, shifting,
 * splitting, joining, redistributing contents and moving the edges. The fixture owns the main
 * blocks and counts the property blocks put into them, so a leaked one shows when a test ends.
 * Blocks returned by an operation pass through keep to come under the same ownership. Property
 * blocks carry absolute times, so shifting has to change them, while handing them to another main
 * block leaves their times alone. The edge tests are a separate table-driven suite without the
 * counter.
 */
#include "player/project/main_time_block.h"

#include "timeline_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace main_time_block_editing_test {

namespace {

using namespace TimelineTest;
using Kyed::EffectGroup;
using Kyed::MainTimeBlock;

// Two nodes to animate (not owned by any effect: the editing operations do not look at effects)
// and two effects; *live counts the span blocks of a test, which must all be gone at the end.
class MainTimeBlockEditing : public testing::Test {
protected:
    // The main blocks own their property blocks, so they must go before the counter is read. Left
    // to the fixture's destructor, they would still be alive here.
    void TearDown() override {
        blocks.clear();
        EXPECT_EQ(live, 0);
    }

    // The vector holds pointers, so the returned reference stays valid when later calls make it
    // grow.
    MainTimeBlock& make(std::uint64_t start, std::uint64_t length, EffectGroup* effect = nullptr) {
        blocks.push_back(std::make_unique<MainTimeBlock>(start, length, effect));
        return *blocks.back();
    }
    // Takes over a block that an operation returned through the base type. The argument must be a
    // non-null main time block, as the result is a reference. Ownership passes by release and
    // emplace_back, so the block is neither deleted nor owned twice.
    MainTimeBlock& keep(std::unique_ptr<TimeBlock> block) {
        auto* main = dynamic_cast<MainTimeBlock*>(block.get());
        EXPECT_NE(main, nullptr);
        block.release();
        blocks.emplace_back(main);
        return *main;
    }

    // Members are destroyed in reverse order, so the counter, nodes and effects declared here
    // outlive the blocks that refer to them.
    int live = 0;
    AnimatedNode a;
    AnimatedNode b;
    EffectGroup effect{nullptr, "one"};
    EffectGroup otherEffect{nullptr, "two"};
    std::vector<std::unique_ptr<MainTimeBlock>> blocks;
};

TEST_F(MainTimeBlockEditing, TrackAccessMakesTracksOnlyWhenAsked) {
    MainTimeBlock& block = make(0, 100);
    EXPECT_FALSE(block.hasTracks(&a));
    EXPECT_EQ(block.findTrack(&a, 0), nullptr);
    // Asked a second time because findTrack must not create an entry as a side effect.
    EXPECT_FALSE(block.hasTracks(&a));
    // Asking for track 2 makes tracks 0 to 2, hence the size of 3 below. Asking for track 1 later
    // finds the existing one and adds nothing.
    Track& third = block.track(&a, 2);
    EXPECT_TRUE(block.hasTracks(&a));
    EXPECT_EQ(block.findTrack(&a, 2), &third);
    EXPECT_NE(block.findTrack(&a, 0), nullptr);
    EXPECT_EQ(block.findTrack(&a, 3), nullptr);
    EXPECT_EQ(block.tracks().at(&a).size(), 3u);
    EXPECT_EQ(&block.track(&a, 1), block.findTrack(&a, 1));
    EXPECT_EQ(block.tracks().at(&a).size(), 3u);
}

TEST_F(MainTimeBlockEditing, TakeAndSetTracksHandOverOwnership) {
    MainTimeBlock& block = make(0, 1000);
    put(block, &a, 0, 10, 10, &live);
    put(block, &a, 1, 20, 10, &live);
    // The node's whole entry leaves the block, but its property blocks live on in the returned
    // list, so live stays at 2. A node without tracks gives an empty list.
    MainTimeBlock::TrackList taken = block.takeTracks(&a);
    EXPECT_FALSE(block.hasTracks(&a));
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(live, 2);
    EXPECT_TRUE(block.takeTracks(&b).empty());

    put(block, &b, 0, 30, 10, &live);
    // Three blocks are alive before this call: two in taken and one in b's track. Replacing that
    // track brings the count back to 2.
    block.setTracks(&b, std::move(taken)); // the old track of b is deleted
    EXPECT_EQ(live, 2);
    EXPECT_EQ(spansOf(block, &b, 1), (Spans{{20, 10}}));
    // An empty list still leaves an entry for the node: hasTracks reports the entry, not whether
    // it holds anything.
    block.setTracks(&a, {});
    EXPECT_TRUE(block.hasTracks(&a));
}

TEST_F(MainTimeBlockEditing, DestroyingABlockDeletesItsPropertyBlocks) {
    {
        // A local block instead of make, so that its destructor runs at the closing brace, ahead
        // of the count.
        MainTimeBlock block(0, 100, &effect);
        put(block, &a, 0, 10, 10, &live);
        put(block, &b, 2, 10, 10, &live);
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
}

TEST_F(MainTimeBlockEditing, SwapAndMoveAssignmentExchangeContents) {
    MainTimeBlock& first = make(10, 20, &effect);
    MainTimeBlock& second = make(500, 60, &otherEffect);
    put(first, &a, 0, 12, 5, &live);
    first.swap(second);
    EXPECT_EQ(first.start(), 500u);
    EXPECT_EQ(first.length(), 60u);
    EXPECT_EQ(first.effect(), &otherEffect);
    EXPECT_FALSE(first.hasTracks(&a));
    EXPECT_EQ(second.start(), 10u);
    EXPECT_EQ(spansOf(second, &a, 0), (Spans{{12, 5}}));
    // Move assignment exchanges contents instead of emptying the source: first gets back the start
    // 10 it had before the swap, and second ends up with 500 again.
    first = std::move(second);
    EXPECT_EQ(first.start(), 10u);
    EXPECT_EQ(first.effect(), &effect);
    EXPECT_EQ(spansOf(first, &a, 0), (Spans{{12, 5}}));
    EXPECT_EQ(second.start(), 500u);
}

TEST_F(MainTimeBlockEditing, ShiftMovesBlockAndEveryPropertyBlock) {
    MainTimeBlock& block = make(1000, 2000, &effect);
    put(block, &a, 0, 1200, 100, &live);
    put(block, &a, 0, 1500, 100, &live);
    put(block, &b, 1, 2000, 900, &live);
    // Each property block moves by the same amount as the main block, for example 1200 to 1450 and
    // 2000 to 2250, while lengths stay as they were.
    block.shift(250);
    EXPECT_EQ(block.start(), 1250u);
    EXPECT_EQ(block.length(), 2000u);
    EXPECT_EQ(spansOf(block, &a, 0), (Spans{{1450, 100}, {1750, 100}}));
    EXPECT_EQ(spansOf(block, &b, 1), (Spans{{2250, 900}}));
    // Lookups still work after the move.
    EXPECT_EQ((*block.findTrack(&a, 0)->blockAt(1760))->start(), 1750u);
    // The delta is signed. Going back by 1250 brings the start to exactly 0 and the property block
    // at 1450 to 200.
    block.shift(-1250);
    EXPECT_EQ(block.start(), 0u);
    EXPECT_EQ(spansOf(block, &a, 0), (Spans{{200, 100}, {500, 100}}));
}

TEST_F(MainTimeBlockEditing, SplitInsidePropertyBlockSplitsIt) {
    MainTimeBlock& block = make(0, 1000, &effect);
    put(block, &a, 0, 100, 100, &live);
    put(block, &a, 0, 400, 200, &live); // covers 500
    put(block, &a, 0, 800, 100, &live);
    put(block, &a, 1, 600, 50, &live); // after 500, not covering
    put(block, &b, 0, 500, 10, &live); // starts at 500: covers it
    // Property blocks before 500 move to the first half and those after it to the second. One that
    // covers 500 stays in the split block, and new blocks made from it go to the halves: [400,
    // 600) gives [400, 500) and [500, 600).
    TimeBlock::Halves halves = block.split(500);
    MainTimeBlock& first = keep(std::move(halves.first));
    MainTimeBlock& second = keep(std::move(halves.second));

    EXPECT_EQ(first.start(), 0u);
    EXPECT_EQ(first.length(), 500u);
    EXPECT_EQ(second.start(), 500u);
    EXPECT_EQ(second.length(), 500u);
    EXPECT_EQ(first.effect(), &effect);
    EXPECT_EQ(second.effect(), &effect);

    EXPECT_EQ(spansOf(first, &a, 0), (Spans{{100, 100}, {400, 100}}));
    EXPECT_EQ(spansOf(second, &a, 0), (Spans{{500, 100}, {800, 100}}));
    EXPECT_EQ(spansOf(block, &a, 0), (Spans{{400, 200}}));

    EXPECT_EQ(spansOf(first, &a, 1), Spans{});
    EXPECT_EQ(spansOf(second, &a, 1), (Spans{{600, 50}}));
    EXPECT_EQ(spansOf(block, &a, 1), Spans{});

    // The half of zero length before 500 is refused and deleted.
    EXPECT_EQ(spansOf(first, &b, 0), Spans{});
    // The track exists although it is empty, because the refused half was offered to it. Where
    // nothing lies before or across the split time, the first half gets no entry for the node at
    // all.
    EXPECT_NE(first.findTrack(&b, 0), nullptr);
    EXPECT_EQ(spansOf(second, &b, 0), (Spans{{500, 10}}));
    EXPECT_EQ(spansOf(block, &b, 0), (Spans{{500, 10}}));

    // The split block keeps its span.
    EXPECT_EQ(block.start(), 0u);
    EXPECT_EQ(block.length(), 1000u);
}

TEST_F(MainTimeBlockEditing, SplitBetweenPropertyBlocksSplitsNone) {
    MainTimeBlock& block = make(0, 1000, &effect);
    put(block, &a, 0, 100, 100, &live);
    put(block, &a, 0, 800, 100, &live);
    put(block, &b, 2, 900, 50, &live);
    TimeBlock::Halves halves = block.split(500);
    MainTimeBlock& first = keep(std::move(halves.first));
    MainTimeBlock& second = keep(std::move(halves.second));
    EXPECT_EQ(spansOf(first, &a, 0), (Spans{{100, 100}}));
    EXPECT_EQ(spansOf(second, &a, 0), (Spans{{800, 100}}));
    EXPECT_FALSE(first.hasTracks(&b));
    EXPECT_EQ(spansOf(second, &b, 2), (Spans{{900, 50}}));
    EXPECT_EQ(spansOf(block, &a, 0), Spans{});
    EXPECT_EQ(spansOf(block, &b, 2), Spans{});
    // The three original blocks were moved, with no copy made and none deleted.
    EXPECT_EQ(live, 3);
}

TEST_F(MainTimeBlockEditing, SplitOutsideTheBlockMakesNothing) {
    MainTimeBlock& block = make(100, 100, &effect);
    put(block, &a, 0, 120, 10, &live);
    // The split time must lie strictly inside the block. At 100 or 200, its own edges, one half
    // would have no length, so they count as outside just like 0 and 300.
    for (std::uint64_t t : {0u, 100u, 200u, 300u}) {
        TimeBlock::Halves halves = block.split(t);
        EXPECT_EQ(halves.first, nullptr) << t;
        EXPECT_EQ(halves.second, nullptr) << t;
    }
    EXPECT_EQ(spansOf(block, &a, 0), (Spans{{120, 10}}));
}

TEST_F(MainTimeBlockEditing, JoinMovesBothContentsIntoANewBlock) {
    MainTimeBlock& left = make(0, 500, &effect);
    MainTimeBlock& right = make(500, 700, &effect);
    put(left, &a, 0, 100, 100, &live);
    put(left, &a, 0, 400, 100, &live);
    put(right, &a, 0, 500, 100, &live);
    put(right, &b, 1, 900, 10, &live);
    // The new block spans both, 500 + 700 = 1200. Property blocks are moved as they are: [400,
    // 500) and [500, 600) touch at the seam but are not merged. left and right keep their spans
    // and lose their contents.
    MainTimeBlock& joined = keep(left.join(&right));
    EXPECT_EQ(joined.start(), 0u);
    EXPECT_EQ(joined.length(), 1200u);
    EXPECT_EQ(joined.effect(), &effect);
    EXPECT_EQ(spansOf(joined, &a, 0), (Spans{{100, 100}, {400, 100}, {500, 100}}));
    EXPECT_EQ(spansOf(joined, &b, 1), (Spans{{900, 10}}));
    EXPECT_EQ(spansOf(left, &a, 0), Spans{});
    EXPECT_EQ(spansOf(right, &b, 1), Spans{});
    EXPECT_EQ(left.length(), 500u);
    EXPECT_EQ(right.start(), 500u);
    EXPECT_EQ(live, 4);
}

TEST_F(MainTimeBlockEditing, JoinOfDifferentEffectsAnswersNullAndMovesNothing) {
    MainTimeBlock& left = make(0, 500, &effect);
    MainTimeBlock& right = make(500, 500, &otherEffect);
    put(left, &a, 0, 100, 100, &live);
    put(right, &a, 0, 600, 100, &live);
    // Null is the answer for a different effect, for no block and for a block of another type. In
    // each case the property blocks stay where they were.
    EXPECT_EQ(left.join(&right), nullptr);
    EXPECT_EQ(left.join(nullptr), nullptr);
    const auto plain = span(500, 100);
    EXPECT_EQ(left.join(plain.get()), nullptr);
    EXPECT_EQ(spansOf(left, &a, 0), (Spans{{100, 100}}));
    EXPECT_EQ(spansOf(right, &a, 0), (Spans{{600, 100}}));
}

// joinTracks expects the seam block to be in the joined track already and fills in what lies
// around it. Here that is [300, 700): from the left it takes [100, 200), which comes before it,
// and from the right [800, 900), which comes after. The parts at 300 and 600 that the seam block
// stands for stay behind in left and right.
TEST_F(MainTimeBlockEditing, JoinTracksCompletesTheJoinedBlockAroundSeams) {
    MainTimeBlock& left = make(0, 500, &effect);
    MainTimeBlock& right = make(500, 500, &effect);
    MainTimeBlock& joined = make(0, 1000, &effect);
    put(left, &a, 0, 100, 100, &live);
    put(left, &a, 0, 300, 100, &live);
    put(right, &a, 0, 600, 100, &live);
    put(right, &a, 0, 800, 100, &live);
    put(joined, &a, 0, 300, 400, &live); // the seam block made of [300, 400) and [600, 700)
    joined.track(&a, 1);                 // an empty track: filled from both sides
    put(left, &a, 1, 50, 10, &live);
    put(right, &a, 1, 950, 10, &live);

    joined.joinTracks(&left, &right);
    EXPECT_EQ(spansOf(joined, &a, 0), (Spans{{100, 100}, {300, 400}, {800, 100}}));
    EXPECT_EQ(spansOf(left, &a, 0), (Spans{{300, 100}}));
    EXPECT_EQ(spansOf(right, &a, 0), (Spans{{600, 100}}));
    EXPECT_EQ(spansOf(joined, &a, 1), (Spans{{50, 10}, {950, 10}}));
    EXPECT_EQ(spansOf(left, &a, 1), Spans{});
    EXPECT_EQ(spansOf(right, &a, 1), Spans{});
}

// The counterpart of joinTracks: the halves of the covering block must be in first and second
// beforehand. The call then moves only the neighbours, [100, 200) and [800, 900), and leaves [400,
// 600) in the block.
TEST_F(MainTimeBlockEditing, SplitTracksHandsBlocksAroundTheCoveringOne) {
    MainTimeBlock& block = make(0, 1000, &effect);
    MainTimeBlock& first = make(0, 500, &effect);
    MainTimeBlock& second = make(500, 500, &effect);
    put(block, &a, 0, 100, 100, &live);
    put(block, &a, 0, 400, 200, &live);
    put(block, &a, 0, 800, 100, &live);
    put(first, &a, 0, 400, 100, &live); // halves of [400, 600)
    put(second, &a, 0, 500, 100, &live);
    put(block, &b, 1, 700, 50, &live); // not covering 500

    block.splitTracks(&first, &second);
    EXPECT_EQ(spansOf(first, &a, 0), (Spans{{100, 100}, {400, 100}}));
    EXPECT_EQ(spansOf(second, &a, 0), (Spans{{500, 100}, {800, 100}}));
    EXPECT_EQ(spansOf(block, &a, 0), (Spans{{400, 200}}));
    EXPECT_EQ(spansOf(second, &b, 1), (Spans{{700, 50}}));
    // The only block of b lies after 500, so first gets no entry for b, not even an empty track.
    EXPECT_FALSE(first.hasTracks(&b));
    EXPECT_EQ(spansOf(block, &b, 1), Spans{});
}

TEST_F(MainTimeBlockEditing, DistributeTracksSplitsNothing) {
    MainTimeBlock& block = make(0, 1000, &effect);
    MainTimeBlock& first = make(0, 500, &effect);
    MainTimeBlock& second = make(500, 500, &effect);
    put(block, &a, 0, 100, 100, &live);
    put(block, &a, 0, 400, 200, &live);
    put(block, &a, 0, 800, 100, &live);
    put(block, &b, 3, 700, 10, &live);
    // A property block goes whole to the side its start falls on: [400, 600) starts before 500 and
    // lands in first, although it runs past the end of first. Nothing stays behind, unlike with
    // splitTracks.
    block.distributeTracks(&first, &second);
    EXPECT_EQ(spansOf(first, &a, 0), (Spans{{100, 100}, {400, 200}}));
    EXPECT_EQ(spansOf(second, &a, 0), (Spans{{800, 100}}));
    EXPECT_FALSE(first.hasTracks(&b));
    EXPECT_EQ(spansOf(second, &b, 3), (Spans{{700, 10}}));
    EXPECT_EQ(spansOf(block, &a, 0), Spans{});
}

TEST_F(MainTimeBlockEditing, GatherAndMoveContentInto) {
    MainTimeBlock& target = make(0, 1000, &effect);
    MainTimeBlock& first = make(0, 500, &effect);
    MainTimeBlock& second = make(500, 500, &effect);
    put(first, &a, 0, 100, 50, &live);
    put(second, &a, 0, 600, 50, &live);
    put(second, &b, 1, 700, 10, &live);
    put(target, &a, 0, 600, 5, &live); // the same start as a block of second: that one is deleted
    // What target already holds wins when starts are equal: its [600, 605) stays and [600, 650)
    // from second is deleted. That leaves 3 of the 4 blocks alive, and both sources end up empty.
    target.gather(&first, &second);
    EXPECT_EQ(spansOf(target, &a, 0), (Spans{{100, 50}, {600, 5}}));
    EXPECT_EQ(spansOf(target, &b, 1), (Spans{{700, 10}}));
    EXPECT_EQ(spansOf(first, &a, 0), Spans{});
    EXPECT_EQ(spansOf(second, &a, 0), Spans{});
    EXPECT_EQ(live, 3);
}

struct EdgeCase {
    const char* name;
    bool start;   // moveStart, else moveEnd
    bool content; // property blocks [1200, 1300) and [2500, 2900)
    // A positive delta lengthens the block at either edge, so for moveStart it means an earlier
    // start. With applied as the return value, newLength is 2000 + applied, and newStart is 1000 -
    // applied for the start edge.
    std::int64_t delta;
    std::int64_t applied;
    std::uint64_t newStart;
    std::uint64_t newLength;
};

class MainTimeBlockEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(MainTimeBlockEdges, MoveEdgesWithinContentAndOneMillisecond) {
    const EdgeCase& c = GetParam();
    AnimatedNode node;
    MainTimeBlock block(1000, 2000, nullptr);
    // The contents limit both edges across all tracks: the first property block starts at 1200, so
    // the start has 200 of room, and the last ends at 2900, so the end has 100.
    if (c.content) {
        put(block, &node, 0, 1200, 100);
        put(block, &node, 2, 2500, 400);
        block.track(&node, 4); // empty tracks limit nothing
    }
    // The return value is the part of the delta that was really applied, which is smaller in size
    // than the request when a limit stops the move.
    const std::int64_t applied = c.start ? block.moveStart(c.delta) : block.moveEnd(c.delta);
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(block.start(), c.newStart);
    EXPECT_EQ(block.length(), c.newLength);
}

// This value has no positive counterpart in 64 bits, so an implementation that negates the delta
// before limiting it would overflow.
constexpr std::int64_t minDelta = std::numeric_limits<std::int64_t>::min();

// Without contents an edge can come in by 1999 at most, since 2000 - 1999 leaves a length of 1.
// Outwards the start is limited by zero: of 5000 asked only 1000 is applied, giving start 0 and
// length 3000.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainTimeBlockEdges,
    testing::Values(
        EdgeCase{"StartStopsAtFirstPropertyBlock", true, true, -500, -200, 1200, 1800},
        EdgeCase{"StartWithinRoom", true, true, -150, -150, 1150, 1850},
        EdgeCase{"StartLeavesOneMillisecond", true, false, -5000, -1999, 2999, 1},
        EdgeCase{"StartLeavesOneMillisecondForAnyDelta", true, false, minDelta, -1999, 2999, 1},
        EdgeCase{"StartEarlier", true, true, 300, 300, 700, 2300},
        EdgeCase{"StartEarlierStopsAtZero", true, false, 5000, 1000, 0, 3000},
        EdgeCase{"EndStopsAtLastPropertyBlock", false, true, -500, -100, 1000, 1900},
        EdgeCase{"EndWithinRoom", false, true, -50, -50, 1000, 1950},
        EdgeCase{"EndLeavesOneMillisecond", false, false, -5000, -1999, 1000, 1},
        EdgeCase{"EndLeavesOneMillisecondForAnyDelta", false, false, minDelta, -1999, 1000, 1},
        EdgeCase{"EndLater", false, true, 250, 250, 1000, 2250}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace main_time_block_editing_test
