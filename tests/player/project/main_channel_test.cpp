/*
 * Checks how a channel creates, accepts, looks up and stores its main time blocks. Most read tests
 * compose a record field by field, run it through the channel and compare the spans that survive,
 * so a refused block shows up as a missing span. Nodes and effects are stored as positions in an
 * ids list counted from 1, so writing and reading must be given the same list. Insertion takes a
 * unique_ptr variable, and a result other than end() means the block went in.
 */
#include "player/project/main_channel.h"

#include "player/project/main_time_block.h"
#include "timeline_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace main_channel_test {

namespace {

using namespace TimelineTest;
using Kyed::DemoWriter;
using Kyed::EffectGroup;
using Kyed::MainChannel;
using Kyed::MainTimeBlock;

TEST(MainChannel, DefaultsAndBlockKind) {
    MainChannel channel;
    EXPECT_STREQ(channel.name(), "noname");
    channel.setName("lights");
    EXPECT_STREQ(channel.name(), "lights");
    EXPECT_TRUE(channel.blocks().empty());

    std::unique_ptr<TimeBlock> made = channel.createBlock(100, 50);
    auto* main = dynamic_cast<MainTimeBlock*>(made.get());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->start(), 100u);
    EXPECT_EQ(main->length(), 50u);
    EXPECT_EQ(main->effect(), nullptr);
    EXPECT_TRUE(main->tracks().empty());

    // Acceptance goes by the block's type: the channel's own product passes, while null and a
    // plain span block are refused.
    EXPECT_TRUE(channel.acceptsBlock(made.get()));
    EXPECT_FALSE(channel.acceptsBlock(nullptr));
    const auto plain = span(0, 10);
    EXPECT_FALSE(channel.acceptsBlock(plain.get()));
}

TEST(MainChannel, BlockCoveringLooksUpByTime) {
    MainChannel channel;
    // The blocks cover [0, 100) and [200, 300), which leaves a gap to look into.
    for (auto [start, length] : {std::pair<std::uint64_t, std::uint64_t>{0, 100}, {200, 100}}) {
        std::unique_ptr<TimeBlock> block = channel.createBlock(start, length);
        ASSERT_NE(channel.blocks().insert(block), channel.blocks().end());
    }
    // Spans are half open: 99 still belongs to the first block, 100 to none, and 300 lies just
    // past the second.
    const struct {
        std::uint64_t t;
        int start; // -1: none
    } cases[] = {{0, 0}, {99, 0}, {100, -1}, {150, -1}, {200, 200}, {299, 200}, {300, -1}};
    for (const auto& c : cases) {
        const MainTimeBlock* found = channel.blockCovering(c.t);
        EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found->start()), c.start) << c.t;
    }
}

// Block records (start, length) without effect, read into one channel, and the blocks kept.
struct ReadCase {
    const char* name;
    Spans records;
    Spans kept;
};

class ChannelRead : public testing::TestWithParam<std::tuple<Encoding, ReadCase>> {};

TEST_P(ChannelRead, DropsBlocksTheTrackRefuses) {
    const auto [encoding, c] = GetParam();
    // The init capture c = c is there because C++17 lambdas cannot capture a structured binding by
    // name.
    const std::string bytes = recordFrom(encoding, [&, c = c](DemoWriter& w) {
        w.writeString("channel");
        // The count is that of the blocks written, not of those kept, so the reader has to go on
        // past a refused block.
        w.write(static_cast<std::uint32_t>(c.records.size()));
        for (const auto& [start, length] : c.records)
            MainTimeBlock(start, length, nullptr).write(w);
    });
    MainChannel channel;
    readWithIds(bytes, encoding, {}, [&](Kyed::DemoReader& r) { channel.read(r); });
    EXPECT_STREQ(channel.name(), "channel");
    EXPECT_EQ(spans(channel.blocks()), c.kept);
}

// A block is refused when it reaches past the start of a later one. With [200, 300) in place,
// [100, 250) is dropped, but [100, 200) only touches it and is kept, sorted in front. Starting
// inside an earlier block is no obstacle: [50, 110) is kept after [0, 100).
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelRead,
    testing::Combine(
        testing::Values(Encoding::Text, Encoding::Binary),
        testing::Values(
            ReadCase{"None", {}, {}},
            ReadCase{"SameStartKeepsFirst", {{0, 100}, {0, 50}}, {{0, 100}}},
            ReadCase{"ZeroLength", {{0, 0}, {10, 5}}, {{10, 5}}},
            ReadCase{"ReachesLaterBlock", {{200, 100}, {100, 150}}, {{200, 100}}},
            ReadCase{"EndsAtLaterBlock", {{200, 100}, {100, 100}}, {{100, 100}, {200, 100}}},
            ReadCase{"InOrderOverlapKept", {{0, 100}, {50, 60}}, {{0, 100}, {50, 60}}})),
    [](const auto& info) {
        return std::string(encodingName(std::get<0>(info.param))) + std::get<1>(info.param).name;
    });

class ChannelRecord : public testing::TestWithParam<Encoding> {};

TEST_P(ChannelRecord, RoundTripsBlocksWithEffectsAndTracks) {
    auto* node = new AnimatedNode;
    EffectGroup effect(nullptr, "fx");
    effect.addRoot(std::make_unique<EffectGroup::NodeRef>(node, 0, 0));
    // The order gives the ids in the stream: node is 1, effect is 2.
    const std::vector<StreamObject> ids{node, &effect};

    MainChannel channel;
    channel.setName("main one");
    // The later block goes in first, so the ascending spans checked below show that the channel
    // sorts by start.
    for (std::uint64_t start : {5000u, 0u}) {
        auto block = std::make_unique<MainTimeBlock>(start, 3000, &effect);
        std::unique_ptr<TimeBlock> inner = floatBlock(start + 100, 200);
        ASSERT_NE(block->track(node, 1).insert(inner), block->track(node, 1).end());
        // insert needs a pointer to the base type, and block is empty after this move, so its
        // track is filled before.
        std::unique_ptr<TimeBlock> placed = std::move(block);
        ASSERT_NE(channel.blocks().insert(placed), channel.blocks().end());
    }
    const std::string bytes =
        writeWithIds(GetParam(), ids, [&](DemoWriter& w) { channel.write(w); });

    MainChannel read;
    readWithIds(bytes, GetParam(), ids, [&](Kyed::DemoReader& r) { read.read(r); });
    EXPECT_STREQ(read.name(), "main one");
    EXPECT_EQ(spans(read.blocks()), (Spans{{0, 3000}, {5000, 3000}}));
    // 6000 lies in [5000, 8000), the second block.
    const MainTimeBlock* second = read.blockCovering(6000);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->effect(), &effect);
    EXPECT_EQ(spansOf(*second, node, 1), (Spans{{5100, 200}}));
    // Writing the read channel again must give the same bytes, which also covers fields the checks
    // above leave out.
    EXPECT_EQ(writeWithIds(GetParam(), ids, [&](DemoWriter& w) { read.write(w); }), bytes);
}

TEST_P(ChannelRecord, FailingBlockEndsTheChannelKeepingEarlierBlocks) {
    auto* node = new AnimatedNode;
    EffectGroup effect(nullptr, "fx");
    effect.addRoot(std::make_unique<EffectGroup::NodeRef>(node, 0, 0));
    const std::string bytes = recordFrom(GetParam(), [](DemoWriter& w) {
        w.writeString("broken");
        w.write(std::uint32_t{3});
        MainTimeBlock(0, 100, nullptr).write(w);
        w.write(std::uint64_t{100}); // a block naming the effect (2) as its node
        w.write(std::uint64_t{100});
        w.write(std::uint32_t{2});
        w.write(std::uint32_t{1000000});
        w.write(std::uint32_t{1});
        w.write(std::uint32_t{2});
        w.write(std::uint16_t{0});
        w.write(std::uint32_t{0});
        // A sound block after the broken one: its absence from the result shows that reading stops
        // at the error instead of skipping ahead.
        MainTimeBlock(300, 100, nullptr).write(w);
    });
    MainChannel channel;
    EXPECT_EQ(errorOf([&] {
                  readWithIds(bytes, GetParam(), {node, &effect},
                              [&](Kyed::DemoReader& r) { channel.read(r); });
              }),
              "invalid node index");
    EXPECT_EQ(spans(channel.blocks()), (Spans{{0, 100}}));
}

TEST_P(ChannelRecord, DamagedCountEndsWithTheStream) {
    const std::string bytes = recordFrom(GetParam(), [](DemoWriter& w) {
        w.writeString("long");
        // The count promises 4294967295 blocks but one follows. Reading must end because the
        // stream runs out, and the block already read stays in the channel.
        w.write(std::uint32_t{0xFFFFFFFF});
        MainTimeBlock(0, 100, nullptr).write(w);
    });
    MainChannel channel;
    EXPECT_EQ(errorOf([&] {
                  readWithIds(bytes, GetParam(), {}, [&](Kyed::DemoReader& r) { channel.read(r); });
              }),
              "stream error");
    EXPECT_EQ(spans(channel.blocks()), (Spans{{0, 100}}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, ChannelRecord,
                         testing::Values(Encoding::Text, Encoding::Binary),
                         [](const auto& info) { return encodingName(info.param); });

} // namespace

} // namespace main_channel_test
