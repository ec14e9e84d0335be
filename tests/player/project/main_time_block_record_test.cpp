/*
 * Pins down the stored form of a main time block in text and binary: start, length, effect id,
 * then a node section with an id, a format version and tracks for each node. Tests either write a
 * block and compare it with a record composed by hand, or compose a record and read it into a
 * block that starts out as [0, 1) without an effect. Timeline supplies the objects and the ids
 * list for both directions. The reading tests separate what is dropped silently from what fails,
 * using the message that errorOf returns.
 */
#include "player/project/main_time_block.h"

#include "timeline_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace main_time_block_record_test {

namespace {

using namespace TimelineTest;
using Kyed::DemoWriter;
using Kyed::EffectGroup;
using Kyed::MainTimeBlock;

// An effect whose root a draws from b, a node c outside it, and a second effect. Ids in the
// stream: a 1, b 2, c 3, effect 4, other effect 5.
class Timeline {
public:
    Timeline() {
        // Only a is added as a root. b belongs to the effect because a draws from it, and this is
        // what gets its tracks written.
        a->feedFrom(b);
        effect.addRoot(std::make_unique<EffectGroup::NodeRef>(a, 0, 0));
    }

    std::string write(Encoding encoding, const MainTimeBlock& block) {
        return writeWithIds(encoding, ids(), [&](DemoWriter& w) { block.write(w); });
    }
    void read(Encoding encoding, const std::string& bytes, MainTimeBlock& block) {
        readWithIds(bytes, encoding, ids(), [&](Kyed::DemoReader& r) { block.read(r); });
    }
    // The numeric ids in the records below depend on this order. Ids count from 1, and 0 stands
    // for no object.
    std::vector<StreamObject> ids() { return {a, b, c.get(), &effect, &otherEffect}; }

    AnimatedNode* a = new AnimatedNode;
    // The second argument is the format version that is stored with the node: the records show 7
    // for b and 3 for a, which is made without one.
    AnimatedNode* b = new AnimatedNode(nullptr, 7);
    std::unique_ptr<AnimatedNode> c = std::make_unique<AnimatedNode>();
    EffectGroup effect{nullptr, "effect"};
    EffectGroup otherEffect{nullptr, "other"};
};

// ASSERT_NE needs a function returning void, and a failure leaves only this helper, not the
// calling test.
void putFloat(MainTimeBlock& block, Kyed::Effect::Node* node, std::uint32_t i, std::uint64_t start,
              std::uint64_t length) {
    std::unique_ptr<TimeBlock> inner = floatBlock(start, length);
    ASSERT_NE(block.track(node, i).insert(inner), block.track(node, i).end());
}

// The record of a float block [start, start + length) without keys.
void writeFloat(DemoWriter& w, std::uint64_t start, std::uint64_t length) {
    floatBlock(start, length)->write(w);
}

class BlockRecord : public testing::TestWithParam<Encoding> {
protected:
    Encoding encoding() const { return GetParam(); }
    Timeline world;
};

TEST_P(BlockRecord, RoundTripsTheEffectsNodes) {
    MainTimeBlock block(1000, 2000, &world.effect);
    putFloat(block, world.a, 0, 1100, 100);
    putFloat(block, world.a, 0, 1500, 200);
    putFloat(block, world.a, 1, 1200, 50);
    putFloat(block, world.b, 1, 1300, 10); // b's track 0 stays empty
    putFloat(block, world.c.get(), 0, 1000, 10);
    const std::string bytes = world.write(encoding(), block);

    MainTimeBlock read(0, 1, nullptr);
    world.read(encoding(), bytes, read);
    EXPECT_EQ(read.start(), 1000u);
    EXPECT_EQ(read.length(), 2000u);
    EXPECT_EQ(read.effect(), &world.effect);
    EXPECT_EQ(spansOf(read, world.a, 0), (Spans{{1100, 100}, {1500, 200}}));
    EXPECT_EQ(spansOf(read, world.a, 1), (Spans{{1200, 50}}));
    EXPECT_EQ(spansOf(read, world.b, 0), Spans{});
    EXPECT_EQ(spansOf(read, world.b, 1), (Spans{{1300, 10}}));
    // c is not part of the effect, so its tracks were left out when writing.
    EXPECT_FALSE(read.hasTracks(world.c.get()));
    // Equal bytes on writing again also show that b's empty track 0 survived, which its empty span
    // list alone would not tell.
    EXPECT_EQ(world.write(encoding(), read), bytes);
}

TEST_P(BlockRecord, WritesMarkerAndOnlyTheEffectsNodesInIdOrder) {
    MainTimeBlock block(100, 900, &world.effect);
    // b is filled before a, yet the expected record has a first: the order comes from the ids, not
    // from insertion.
    putFloat(block, world.b, 0, 300, 10);
    putFloat(block, world.a, 0, 200, 10);
    putFloat(block, world.c.get(), 0, 200, 10);
    block.track(world.a, 1); // empty tracks are written
    const std::string expected = recordFrom(encoding(), [](DemoWriter& w) {
        w.write(std::uint64_t{100});
        w.write(std::uint64_t{900});
        w.write(std::uint32_t{4});
        // A marker stands in front of the real node count, which is 2 here. The reader tells the
        // two apart by size.
        w.write(std::uint32_t{1000000});
        w.write(std::uint32_t{2});
        w.write(std::uint32_t{1}); // a
        w.write(std::uint16_t{3});
        w.write(std::uint32_t{2});
        w.write(std::uint32_t{1});
        writeFloat(w, 200, 10);
        w.write(std::uint32_t{0});
        w.write(std::uint32_t{2}); // b, of format version 7
        w.write(std::uint16_t{7});
        w.write(std::uint32_t{1});
        w.write(std::uint32_t{1});
        writeFloat(w, 300, 10);
    });
    EXPECT_EQ(world.write(encoding(), block), expected);
}

// Without an effect there are no nodes to write, so the track of a is left out. The marker and a
// count of 0 are still written.
TEST_P(BlockRecord, BlockWithoutEffectWritesNoNodes) {
    MainTimeBlock block(10, 20, nullptr);
    putFloat(block, world.a, 0, 12, 3);
    const std::string expected = recordFrom(encoding(), [](DemoWriter& w) {
        w.write(std::uint64_t{10});
        w.write(std::uint64_t{20});
        w.write(std::uint32_t{0});
        w.write(std::uint32_t{1000000});
        w.write(std::uint32_t{0});
    });
    EXPECT_EQ(world.write(encoding(), block), expected);
}

TEST_P(BlockRecord, BlocksTheTrackRefusesAreDropped) {
    const std::string bytes = recordFrom(encoding(), [](DemoWriter& w) {
        w.write(std::uint64_t{0});
        w.write(std::uint64_t{1000});
        w.write(std::uint32_t{4});
        // A plain node count without the marker, which the reader accepts as well.
        w.write(std::uint32_t{1});
        w.write(std::uint32_t{1});
        w.write(std::uint16_t{3});
        w.write(std::uint32_t{2});
        w.write(std::uint32_t{3}); // track 0
        writeFloat(w, 100, 50);
        writeFloat(w, 100, 20);    // the same start
        writeFloat(w, 50, 60);     // reaches 100
        w.write(std::uint32_t{2}); // track 1: in start order, overlapping is fine
        writeFloat(w, 0, 100);
        writeFloat(w, 50, 60);
    });
    MainTimeBlock read(0, 1, nullptr);
    world.read(encoding(), bytes, read);
    // Both later blocks were refused, the second because [50, 110) runs past 100. Reading still
    // went on to track 1, where the same overlap is kept because the earlier block came first.
    EXPECT_EQ(spansOf(read, world.a, 0), (Spans{{100, 50}}));
    EXPECT_EQ(spansOf(read, world.a, 1), (Spans{{0, 100}, {50, 60}}));
}

TEST_P(BlockRecord, PropertyThatNoLongerExistsContributesNothing) {
    const std::string bytes = recordFrom(encoding(), [](DemoWriter& w) {
        w.write(std::uint64_t{0});
        w.write(std::uint64_t{1000});
        w.write(std::uint32_t{4});
        w.write(std::uint32_t{2});
        w.write(std::uint32_t{1}); // a: stored properties 0 to 5, only 5 has blocks
        w.write(std::uint16_t{3});
        // Six track counts follow. The two blocks under index 5 must be read although they are
        // dropped, or b's id would be taken from the middle of a float block.
        w.write(std::uint32_t{6});
        for (int i = 0; i < 5; ++i)
            w.write(std::uint32_t{0});
        w.write(std::uint32_t{2});
        writeFloat(w, 100, 50);
        writeFloat(w, 200, 50);
        w.write(std::uint32_t{2}); // b: read on after the dropped blocks
        w.write(std::uint16_t{7});
        w.write(std::uint32_t{1});
        w.write(std::uint32_t{1});
        writeFloat(w, 300, 10);
    });
    MainTimeBlock read(0, 1, nullptr);
    world.read(encoding(), bytes, read);
    // The dropped property leaves no trace: a does not even get empty tracks.
    EXPECT_FALSE(read.hasTracks(world.a));
    EXPECT_EQ(spansOf(read, world.b, 0), (Spans{{300, 10}}));
}

TEST_P(BlockRecord, TruncatedRecordsFailWithStreamError) {
    MainTimeBlock block(1000, 2000, &world.effect);
    putFloat(block, world.a, 0, 1100, 100);
    putFloat(block, world.b, 2 - 1, 1300, 10);
    const std::string bytes = world.write(encoding(), block);
    // Tries prefixes from no bytes up to all but the last two. The cut that lacks only the final
    // byte is not tried, and adding 1 on the left avoids wrapping below zero for an empty record.
    for (std::size_t cut = 0; cut + 1 < bytes.size(); ++cut) {
        MainTimeBlock read(0, 1, nullptr);
        EXPECT_EQ(errorOf([&] { world.read(encoding(), bytes.substr(0, cut), read); }),
                  "stream error")
            << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, BlockRecord, testing::Values(Encoding::Text, Encoding::Binary),
                         [](const auto& info) { return encodingName(info.param); });

// The node section's leading counts and how many entries follow; every entry is one float block
// of node a at its own start.
struct MarkerCase {
    const char* name;
    // Either one number or a marker and a number. They are written as given, so they may promise
    // more entries than follow.
    std::vector<std::uint32_t> counts;
    std::uint32_t entries;
    // An empty text means that reading must succeed.
    const char* error;
};

class BlockMarker : public testing::TestWithParam<std::tuple<Encoding, MarkerCase>> {};

TEST_P(BlockMarker, FirstCountBelowMarkerIsTheNodeCount) {
    const auto [encoding, c] = GetParam();
    Timeline world;
    const std::string bytes = recordFrom(encoding, [&, c = c](DemoWriter& w) {
        w.write(std::uint64_t{0});
        w.write(std::uint64_t{1000});
        w.write(std::uint32_t{4});
        for (std::uint32_t count : c.counts)
            w.write(count);
        for (std::uint32_t k = 0; k < c.entries; ++k) {
            w.write(std::uint32_t{1});
            w.write(std::uint16_t{3});
            w.write(std::uint32_t{1});
            w.write(std::uint32_t{1});
            // The starts 100 and 120 leave a gap, so the track refuses neither block.
            writeFloat(w, 100 + 20 * k, 10);
        }
    });
    MainTimeBlock read(0, 1, nullptr);
    EXPECT_EQ(errorOf([&, encoding = encoding] { world.read(encoding, bytes, read); }), c.error);
    if (std::string(c.error).empty()) {
        // The entries name the same node, so a later one has to add to its track instead of
        // replacing it for the size to match.
        EXPECT_EQ(spansOf(read, world.a, 0).size(), c.entries);
    }
}

// Numbers from 1000000 up count as a marker, so 1000001 is skipped like the marker itself. 999999
// is taken as a node count, and the stream runs out after the two entries present. A marker at the
// very end fails because no count follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockMarker,
    testing::Combine(
        testing::Values(Encoding::Text, Encoding::Binary),
        testing::Values(MarkerCase{"PlainCount", {2}, 2, ""}, MarkerCase{"NoNodes", {0}, 0, ""},
                        MarkerCase{"MarkerThenCount", {1000000, 2}, 2, ""},
                        MarkerCase{"AboveMarkerThenCount", {1000001, 2}, 2, ""},
                        MarkerCase{"JustBelowMarkerIsACount", {999999}, 2, "stream error"},
                        MarkerCase{"MarkerWithoutCount", {1000000}, 0, "stream error"})),
    [](const auto& info) {
        return std::string(encodingName(std::get<0>(info.param))) + std::get<1>(info.param).name;
    });

// A block record naming the effect id given, with one node entry naming the node id given and
// stored property `stored` holding one float block.
std::string referenceRecord(Encoding encoding, std::uint32_t effect, std::uint32_t node,
                            std::uint32_t stored) {
    return recordFrom(encoding, [&](DemoWriter& w) {
        w.write(std::uint64_t{0});
        w.write(std::uint64_t{1000});
        w.write(effect);
        w.write(std::uint32_t{1000000});
        w.write(std::uint32_t{1});
        w.write(node);
        w.write(std::uint16_t{3});
        // The list must reach index stored, so it has stored + 1 counts: for stored 3 that is 4,
        // followed by 0, 0, 0 and 1.
        w.write(stored + 1);
        for (std::uint32_t i = 0; i < stored; ++i)
            w.write(std::uint32_t{0});
        w.write(std::uint32_t{1});
        writeFloat(w, 100, 10);
    });
}

struct ReferenceCase {
    const char* name;
    std::uint32_t effect;
    std::uint32_t node;
    std::uint32_t stored;
    const char* error;
    // One less than the stream id, because ids count from 1: effect id 4 is index 3.
    int effectIndex; // into the stream objects; -1 for none
};

class BlockReferences : public testing::TestWithParam<std::tuple<Encoding, ReferenceCase>> {};

TEST_P(BlockReferences, AreTypedAndCheckedAgainstTheNode) {
    const auto [encoding, c] = GetParam();
    Timeline world;
    MainTimeBlock read(0, 1, nullptr);
    const std::string bytes = referenceRecord(encoding, c.effect, c.node, c.stored);
    EXPECT_EQ(errorOf([&, encoding = encoding] { world.read(encoding, bytes, read); }), c.error);
    EffectGroup* expected = nullptr;
    // get throws if the object at that index is not an effect, so a wrong table entry cannot pass
    // unnoticed.
    if (c.effectIndex >= 0)
        expected = std::get<EffectGroup*>(world.ids()[static_cast<std::size_t>(c.effectIndex)]);
    // Checked after failures too: the effect is set before the node entries are read, so it stays
    // in place when one of them fails.
    EXPECT_EQ(read.effect(), expected);
}

// An unknown or wrongly typed effect id reads as no effect, while the same mistake in a node id is
// an error. Node entries are read even without an effect, and a node outside the effect is
// accepted, although writing would leave it out. For a, stored property 6 has a track that rejects
// the float block. Property 3 ends in a stream error, unlike 5 in the test above, whose blocks are
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockReferences,
    testing::Combine(
        testing::Values(Encoding::Text, Encoding::Binary),
        testing::Values(ReferenceCase{"Effect", 4, 1, 0, "", 3},
                        ReferenceCase{"OtherEffect", 5, 1, 0, "", 4},
                        ReferenceCase{"NoEffect", 0, 1, 0, "", -1},
                        ReferenceCase{"UnknownEffect", 99, 1, 0, "", -1},
                        ReferenceCase{"NodeAsEffect", 2, 1, 0, "", -1},
                        ReferenceCase{"NodeOutsideEffect", 4, 3, 0, "", 3},
                        ReferenceCase{"NullNode", 4, 0, 0, "invalid node index", 3},
                        ReferenceCase{"UnknownNode", 4, 42, 0, "invalid node index", 3},
                        ReferenceCase{"EffectAsNode", 4, 4, 0, "invalid node index", 3},
                        ReferenceCase{"PropertyRefusesBlock", 4, 1, 6, "timeblock rejected", 3},
                        ReferenceCase{"PropertyOutOfRange", 4, 1, 3, "stream error", 3})),
    [](const auto& info) {
        return std::string(encodingName(std::get<0>(info.param))) + std::get<1>(info.param).name;
    });

} // namespace

} // namespace main_time_block_record_test
