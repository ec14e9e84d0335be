/*
 * Checks how an effect holds its root graphs and how it is written and read back. The first tests
 * follow ownership by a live counter that the nodes keep: adding a root hands its graph to the
 * effect, removing or releasing it takes the graph away again, deleting it destroys the nodes. The
 * record tests run in text and binary, where nodes appear as ids from a list the test supplies. An
 * effect read back therefore points at nodes another effect already owns, and must release its
 * roots before it is destroyed.
 */
#include "player/project/effect_group.h"

#include "effect/core/graph/graph_walks.h"
#include "timeline_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace effect_group_test {

namespace {

using namespace TimelineTest;
using Kyed::EffectGroup;
using Kyed::Effect::Node;

// A link that stands for another node.
class LinkNode : public AnimatedNode {
public:
    // The target is only pointed at, not owned; it has to be deleted by whoever holds it.
    explicit LinkNode(Node* target) : target_(target) {}
    bool isLink() const override { return true; }
    Node* linkedNode() const override { return target_; }

private:
    Node* target_;
};

// Wraps a node with its position in the record that addRoot takes. A null node is allowed, for a
// record that only serves as a stranger.
std::unique_ptr<EffectGroup::NodeRef> rootOf(Node* node, std::int32_t x = 0, std::int32_t y = 0) {
    return std::make_unique<EffectGroup::NodeRef>(node, x, y);
}

// An effect with three roots a, b, c (counted in live), at x = 1, 2, 3.
struct ThreeRoots {
    // Declared before the effect, so it is destroyed after it: the nodes still count themselves
    // down in here while the effect deletes them.
    int live = 0;
    EffectGroup effect{nullptr, "three"};
    AnimatedNode* a = new AnimatedNode(&live);
    AnimatedNode* b = new AnimatedNode(&live);
    AnimatedNode* c = new AnimatedNode(&live);
    ThreeRoots() {
        effect.addRoot(rootOf(a, 1));
        effect.addRoot(rootOf(b, 2));
        effect.addRoot(rootOf(c, 3));
    }
    // The listed nodes in their current order, for comparing after a removal or a move.
    std::vector<Node*> order() const {
        std::vector<Node*> nodes;
        for (const auto& root : effect.roots())
            nodes.push_back(root->node());
        return nodes;
    }
};

TEST(EffectGroup, StartsEmptyAndKeepsName) {
    EffectGroup effect(nullptr, "intro");
    EXPECT_EQ(effect.name(), "intro");
    EXPECT_TRUE(effect.roots().empty());
    EXPECT_EQ(effect.output(), nullptr);
    EXPECT_EQ(effect.project(), nullptr);
    effect.setName("outro");
    EXPECT_EQ(effect.name(), "outro");
}

TEST(EffectGroup, RootLookupsAnswerNullAndMinusOneOutOfRange) {
    ThreeRoots t;
    EXPECT_EQ(t.effect.rootAt(-1), nullptr);
    EXPECT_EQ(t.effect.rootAt(3), nullptr);
    EXPECT_EQ(t.effect.rootAt(1)->node(), t.b);
    EXPECT_EQ(t.effect.indexOfRootNode(t.c), 2);
    EXPECT_EQ(t.effect.indexOfRootNode(nullptr), -1);
    EXPECT_EQ(t.effect.indexOfRoot(t.effect.rootAt(0)), 0);
    // A record that was never added is not found, even though it is a valid one.
    const auto stranger = rootOf(nullptr);
    EXPECT_EQ(t.effect.indexOfRoot(stranger.get()), -1);
}

TEST(EffectGroup, DestructionDeletesEveryRootGraph) {
    int live = 0;
    {
        EffectGroup effect(nullptr, "e");
        auto* root = new AnimatedNode(&live);
        // Sources belong to the graph of the node they feed, so deleting the root has to take them
        // along: one root with two sources and one single root make 4.
        root->feedFrom(new AnimatedNode(&live));
        root->feedFrom(new AnimatedNode(&live));
        effect.addRoot(rootOf(root));
        effect.addRoot(rootOf(new AnimatedNode(&live)));
        // The output points at a node that a root already owns. It must not be deleted a second
        // time, which would take the counter below 0.
        effect.setOutput(root);
        EXPECT_EQ(live, 4);
    }
    EXPECT_EQ(live, 0);
}

TEST(EffectGroup, ReleasedRootsDeleteNothing) {
    int live = 0;
    auto* node = new AnimatedNode(&live);
    {
        EffectGroup effect(nullptr, "e");
        effect.addRoot(rootOf(node));
        // The records stay listed but lose their nodes, so the destructor finds nothing to delete
        // and the caller has to do it.
        effect.releaseRoots();
        EXPECT_EQ(effect.rootAt(0)->node(), nullptr);
    }
    EXPECT_EQ(live, 1);
    delete node;
}

TEST(EffectGroup, RemoveKeepsTheGraphAliveWithTheCaller) {
    ThreeRoots t;
    std::unique_ptr<EffectGroup::NodeRef> removed = t.effect.removeRootAt(1);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->node(), t.b);
    // The count is unchanged: the removed root left the list, but its node lives on.
    EXPECT_EQ(t.live, 3);
    EXPECT_EQ(t.order(), (std::vector<Node*>{t.a, t.c}));
    EXPECT_EQ(t.effect.removeRootAt(-1), nullptr);
    EXPECT_EQ(t.effect.removeRootAt(2), nullptr);
    // The record is no longer listed, so a second removal gives null instead of another root.
    EXPECT_EQ(t.effect.removeRoot(removed.get()), nullptr);
    EXPECT_EQ(t.effect.removeRoot(t.effect.rootAt(0))->node(), t.a);
}

TEST(EffectGroup, DeleteRootAtDeletesGraphAndIgnoresBadIndices) {
    ThreeRoots t;
    // With three roots, 3 is the first index past the end; both bad indices must leave the counter
    // alone.
    t.effect.deleteRootAt(3);
    t.effect.deleteRootAt(-1);
    EXPECT_EQ(t.live, 3);
    t.effect.deleteRootAt(0);
    EXPECT_EQ(t.live, 2);
    EXPECT_EQ(t.order(), (std::vector<Node*>{t.b, t.c}));
    // The same deletion by record pointer, and below by iterator. After the first root is gone,
    // index 1 is c.
    t.effect.deleteRoot(t.effect.rootAt(1));
    EXPECT_EQ(t.live, 1);
    t.effect.deleteRoot(t.effect.roots().cbegin());
    EXPECT_EQ(t.live, 0);
    EXPECT_TRUE(t.effect.roots().empty());
}

TEST(EffectGroup, DeletingARecordHeldOutsideDeletesItsGraphAndLeavesTheList) {
    ThreeRoots t;
    int live = 0;
    auto outside = rootOf(new AnimatedNode(&live));
    // The record is handed over by value, so it can be deleted without being in the list; the
    // effect's own three roots stay.
    t.effect.deleteRoot(std::move(outside));
    EXPECT_EQ(live, 0);
    EXPECT_EQ(t.order(), (std::vector<Node*>{t.a, t.b, t.c}));
    // A record that is not listed is never deleted through its raw pointer.
    auto stranger = rootOf(new AnimatedNode(&live));
    t.effect.deleteRoot(stranger.get());
    EXPECT_EQ(live, 1);
    EXPECT_EQ(t.live, 3);
}

TEST(EffectGroup, MoveRootToBack) {
    ThreeRoots t;
    t.effect.moveRootToBack(t.effect.roots().cbegin());
    EXPECT_EQ(t.order(), (std::vector<Node*>{t.b, t.c, t.a}));
    // Already the last one, so the order does not change.
    t.effect.moveRootToBack(t.effect.roots().cbegin() + 2);
    EXPECT_EQ(t.order(), (std::vector<Node*>{t.b, t.c, t.a}));
    // The end iterator names no root and has to be ignored, not dereferenced.
    t.effect.moveRootToBack(t.effect.roots().cend());
    EXPECT_EQ(t.order(), (std::vector<Node*>{t.b, t.c, t.a}));
}

TEST(EffectGroup, ContainsReachesSourcesAndLinkTargetsOnlyWhenAsked) {
    int live = 0;
    auto* elsewhere = new AnimatedNode(&live);
    EffectGroup other(nullptr, "other");
    // The link's target is owned by this second effect, so the first may reach it but not delete
    // it.
    other.addRoot(rootOf(elsewhere));

    EffectGroup effect(nullptr, "e");
    auto* root = new AnimatedNode(&live);
    auto* source = new AnimatedNode(&live);
    auto* link = new LinkNode(elsewhere);
    root->feedFrom(source);
    root->feedFrom(link);
    effect.addRoot(rootOf(root));

    EXPECT_TRUE(effect.contains(root, false));
    EXPECT_TRUE(effect.contains(source, false));
    // The link itself is part of the graph either way; the flag only decides whether the search
    // goes on to its target.
    EXPECT_TRUE(effect.contains(link, false));
    EXPECT_FALSE(effect.contains(elsewhere, false));
    EXPECT_TRUE(effect.contains(elsewhere, true));
    EXPECT_FALSE(effect.contains(nullptr, true));
    // After this the effect neither finds the graph nor deletes it, which is why the test deletes
    // it by hand below.
    effect.releaseRoots();
    EXPECT_FALSE(effect.contains(root, true));
    Kyed::Effect::deleteGraph(root);
}

class EffectRecord : public testing::TestWithParam<Encoding> {};

TEST_P(EffectRecord, EmptyEffectRoundTrips) {
    EffectGroup effect(nullptr, "empty one");
    const std::string bytes = writeWithIds(GetParam(), {}, [&](auto& w) { effect.write(w); });
    EffectGroup read(nullptr, "");
    readWithIds(bytes, GetParam(), {}, [&](auto& r) { read.read(r); });
    EXPECT_EQ(read.name(), "empty one");
    EXPECT_TRUE(read.roots().empty());
    EXPECT_EQ(read.output(), nullptr);
    // Writing the effect that was read must give the same bytes again, so nothing in the record
    // was lost or altered.
    EXPECT_EQ(writeWithIds(GetParam(), {}, [&](auto& w) { read.write(w); }), bytes);
}

TEST_P(EffectRecord, RootsPositionsAndOutputRoundTrip) {
    int live = 0;
    auto* first = new AnimatedNode(&live);
    auto* second = new AnimatedNode(&live);
    auto* source = new AnimatedNode(&live);
    first->feedFrom(source);
    EffectGroup effect(nullptr, "scene");
    effect.addRoot(rootOf(first, -40, 12));
    // The largest and smallest 32-bit positions. The smallest is written as a subtraction because
    // 2147483648 does not fit an int before the minus sign applies.
    effect.addRoot(rootOf(second, 2147483647, -2147483647 - 1));
    // A source inside the first graph: the output need not be a root.
    effect.setOutput(source);
    // An object's place in this list gives its id, counted from 1; writing and reading have to use
    // the same list for the ids to meet the same objects.
    const std::vector<StreamObject> ids{first, second, source, &effect};
    const std::string bytes = writeWithIds(GetParam(), ids, [&](auto& w) { effect.write(w); });

    EffectGroup read(nullptr, "");
    readWithIds(bytes, GetParam(), ids, [&](auto& r) { read.read(r); });
    EXPECT_EQ(read.name(), "scene");
    EXPECT_EQ(read.output(), source);
    ASSERT_EQ(read.roots().size(), 2u);
    EXPECT_EQ(read.rootAt(0)->node(), first);
    EXPECT_EQ(read.rootAt(0)->x, -40);
    EXPECT_EQ(read.rootAt(0)->y, 12);
    EXPECT_EQ(read.rootAt(1)->node(), second);
    EXPECT_EQ(read.rootAt(1)->x, 2147483647);
    EXPECT_EQ(read.rootAt(1)->y, -2147483647 - 1);
    EXPECT_EQ(writeWithIds(GetParam(), ids, [&](auto& w) { read.write(w); }), bytes);
    read.releaseRoots(); // the graphs belong to the first effect
}

// An effect record with the output id and one root id given.
std::string effectRecord(Encoding encoding, std::uint32_t output, std::uint32_t root) {
    return recordFrom(encoding, [&](Kyed::DemoWriter& w) {
        w.writeString("fx");
        w.write(output);
        w.write(std::uint32_t{1});
        w.write(root);
        w.write(std::int32_t{5});
        w.write(std::int32_t{-5});
    });
}

struct ReferenceCase {
    // Becomes part of the test's name, so it must be unique and consist of letters and digits.
    const char* name;
    std::uint32_t output;
    std::uint32_t root;
    const char* error;
    // The output is read before the roots, so a valid one remains set even when a root is refused
    // afterwards.
    bool hasOutput;
};

class EffectReferences : public testing::TestWithParam<std::tuple<Encoding, ReferenceCase>> {};

// Objects: id 1 a node, id 2 an effect.
TEST_P(EffectReferences, AreTypedNodeReferences) {
    const auto [encoding, c] = GetParam();
    int live = 0;
    auto* node = new AnimatedNode(&live);
    EffectGroup owner(nullptr, "owner");
    owner.addRoot(rootOf(node));
    EffectGroup read(nullptr, "");
    // The names from the structured binding are captured as copies, since before C++20 a lambda
    // cannot capture such names directly.
    const std::string error = errorOf([&, encoding = encoding, c = c] {
        readWithIds(effectRecord(encoding, c.output, c.root), encoding, {node, &owner},
                    [&](auto& r) { read.read(r); });
    });
    EXPECT_EQ(error, c.error);
    // An output id that is 0, unknown or an effect's just leaves no output; a root id of these
    // kinds makes the read fail.
    EXPECT_EQ(read.output() != nullptr, c.hasOutput);
    if (error.empty()) {
        ASSERT_EQ(read.roots().size(), 1u);
        EXPECT_EQ(read.rootAt(0)->node(), node);
    } else {
        // A refused root must not stay behind in the list.
        EXPECT_TRUE(read.roots().empty());
    }
    // The node belongs to owner; without this both effects would delete it.
    read.releaseRoots();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EffectReferences,
    testing::Combine(testing::Values(Encoding::Text, Encoding::Binary),
                     testing::Values(ReferenceCase{"NodeRootNodeOutput", 1, 1, "", true},
                                     ReferenceCase{"NoOutput", 0, 1, "", false},
                                     ReferenceCase{"UnknownOutput", 9, 1, "", false},
                                     ReferenceCase{"EffectAsOutput", 2, 1, "", false},
                                     ReferenceCase{"NullRoot", 1, 0, "invalid root index", true},
                                     ReferenceCase{"UnknownRoot", 1, 7, "invalid root index", true},
                                     ReferenceCase{"EffectAsRoot", 1, 2, "invalid root index",
                                                   true})),
    [](const auto& info) {
        // Two encodings with seven cases make 14 tests, named like TextNoOutput or BinaryNoOutput.
        return std::string(encodingName(std::get<0>(info.param))) + std::get<1>(info.param).name;
    });

TEST_P(EffectRecord, SameRootTwiceIsRefused) {
    int live = 0;
    auto* node = new AnimatedNode(&live);
    EffectGroup owner(nullptr, "owner");
    owner.addRoot(rootOf(node));
    const std::string bytes = recordFrom(GetParam(), [](Kyed::DemoWriter& w) {
        w.writeString("twice");
        w.write(std::uint32_t{0});
        // Two roots are announced and both carry id 1. If they were accepted, one graph would have
        // two records that each delete it.
        w.write(std::uint32_t{2});
        for (int i = 0; i < 2; ++i) {
            w.write(std::uint32_t{1});
            w.write(std::int32_t{0});
            w.write(std::int32_t{0});
        }
    });
    EffectGroup read(nullptr, "");
    EXPECT_EQ(
        errorOf([&] { readWithIds(bytes, GetParam(), {node}, [&](auto& r) { read.read(r); }); }),
        "invalid root index");
    read.releaseRoots();
    // The failed read must leave the node alone; owner still holds it.
    EXPECT_EQ(live, 1);
}

TEST_P(EffectRecord, TruncatedRecordsFailWithStreamError) {
    int live = 0;
    auto* node = new AnimatedNode(&live);
    EffectGroup owner(nullptr, "owner");
    owner.addRoot(rootOf(node, 3, 4));
    owner.setOutput(node);
    const std::string bytes = writeWithIds(GetParam(), {node}, [&](auto& w) { owner.write(w); });
    // Tries each shorter length from nothing up to one byte less than the whole, so the record
    // breaks off inside every field once.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        EffectGroup read(nullptr, "");
        const std::string error = errorOf([&] {
            readWithIds(bytes.substr(0, cut), GetParam(), {node}, [&](auto& r) { read.read(r); });
        });
        // Comes before the checks because a late cut may already have put the node into read, and
        // owner deletes it too.
        read.releaseRoots();
        // Text records may end in their final newline.
        if (GetParam() == Encoding::Text && cut == bytes.size() - 1)
            continue;
        EXPECT_EQ(error, "stream error") << "cut at " << cut;
    }
    EXPECT_EQ(live, 1);
}

INSTANTIATE_TEST_SUITE_P(Encodings, EffectRecord, testing::Values(Encoding::Text, Encoding::Binary),
                         [](const auto& info) { return encodingName(info.param); });

} // namespace

} // namespace effect_group_test
