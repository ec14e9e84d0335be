// The loader keeps its per-node facts in tables indexed by a node's position in the file: these
// tests cover the key-to-position table, and loads whose ids differ from the positions or are
// scattered, whose node lists span several blocks of the node table, and whose graphs are deep or
// close a cycle far from where the walk starts.

#include "player/project/project_loader_positions.h"
#include "tests/player/project/project_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace project_loader_tables_test {

namespace {

using Kyed::PositionTable;
using namespace ProjectTest;

// Keys as the loader makes them from node addresses: the table compares and hashes them, never
// follows them.
std::uint64_t fakeNode(std::size_t i) {
    static char storage[2 * 4096 * 16];
    return PositionTable::keyOf(storage + 16 * i);
}

TEST(PositionTable, FindsWhatWasAddedAndNothingElse) {
    PositionTable positions;
    EXPECT_EQ(positions.find(fakeNode(1)), PositionTable::none) << "before any reset";
    for (std::size_t count : {0u, 1u, 3u, 1000u, 4096u}) {
        positions.reset(count);
        // Every other address, so that half of those probed were never added.
        for (std::size_t i = 0; i < count; ++i)
            positions.add(fakeNode(2 * i), static_cast<std::uint32_t>(i));
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(positions.find(fakeNode(2 * i)), i) << count;
            EXPECT_EQ(positions.find(fakeNode(2 * i + 1)), PositionTable::none) << count;
        }
        EXPECT_EQ(positions.find(0), PositionTable::none) << count;
    }
}

TEST(PositionTable, FindsKeysThatShareLowOrHighBits) {
    // Keys that are multiples of the table size, or differ only in their high bits: a plain
    // modulo would pile them into one run of slots, probing across the table's end.
    PositionTable positions;
    constexpr std::uint32_t count = 2000;
    positions.reset(count);
    for (std::uint32_t i = 0; i < count / 2; ++i) {
        positions.add(std::uint64_t{i + 1} << 12, i);
        positions.add((std::uint64_t{i + 1} << 22) | 1, count / 2 + i);
    }
    for (std::uint32_t i = 0; i < count / 2; ++i) {
        EXPECT_EQ(positions.find(std::uint64_t{i + 1} << 12), i);
        EXPECT_EQ(positions.find((std::uint64_t{i + 1} << 22) | 1), count / 2 + i);
    }
    EXPECT_EQ(positions.find(std::uint64_t{count} << 12), PositionTable::none);
}

TEST(PositionTable, ResetForgetsEarlierNodes) {
    PositionTable positions;
    positions.reset(2);
    positions.add(fakeNode(1), 7);
    positions.add(fakeNode(2), 8);
    positions.reset(2);
    EXPECT_EQ(positions.find(fakeNode(1)), PositionTable::none);
    positions.add(fakeNode(2), 3);
    EXPECT_EQ(positions.find(fakeNode(2)), 3u);
}

class ProjectLoaderTables : public ::testing::TestWithParam<Encoding> {
protected:
    void SetUp() override {
        registry();
        liveNodes = 0;
    }
    void TearDown() override { EXPECT_EQ(liveNodes, 0) << "nodes leaked or deleted twice"; }

    Crafted file() const {
        Crafted crafted(GetParam());
        crafted.header();
        return crafted;
    }
    Loaded load(Crafted& crafted) { return loadBytes(dir_, crafted.bytes()); }

    ScratchDirectory dir_;
};

INSTANTIATE_TEST_SUITE_P(Encodings, ProjectLoaderTables,
                         ::testing::Values(Encoding::Text, Encoding::Binary),
                         [](const auto& info) { return encodingName(info.param); });

// Ids far from the positions, in falling order: a chain of count nodes where each node feeds the
// one listed before it, the first being the root of one effect.
std::uint32_t chainId(std::uint32_t position) {
    return 4'000'000'000u - 3 * position;
}

TEST_P(ProjectLoaderTables, LoadsADeepChainAcrossSeveralTableBlocks) {
    constexpr std::uint32_t count = 9000;
    Crafted crafted = file();
    crafted.u32(count);
    for (std::uint32_t i = 0; i < count; ++i)
        crafted.node(chainId(i), "test.draw");
    for (std::uint32_t i = 0; i + 1 < count; ++i)
        crafted.u32(1).u32(chainId(i)).u32(0).u32(0).u32(chainId(i + 1));
    crafted.u32(0).u32(0).u32(1).effect(7, "chain", chainId(0), {chainId(0)}).u32(0);
    Loaded loaded = load(crafted);
    ASSERT_EQ(loaded.error, "");
    ASSERT_EQ(loaded.project->effects().size(), 1u);
    Node* node = loaded.project->effects()[0]->roots()[0]->node();
    std::uint32_t depth = 1;
    while (node->input(0)->sinkCount() != 0) {
        node = node->input(0)->sink(0)->source();
        ++depth;
    }
    EXPECT_EQ(depth, count);
    EXPECT_EQ(liveNodes, static_cast<int>(count));
}

TEST_P(ProjectLoaderTables, ReferencesNameOnlyListedNodesWhateverTheIds) {
    // Small ids, as written files have them, and ids scattered over the whole range. The last
    // id of each set is one that no node has: a gap among the small ones, or one beside them.
    const std::vector<std::vector<std::uint32_t>> idSets = {{1, 5, 3, 2},
                                                            {7, 3'000'000'000u, 65536, 8}};
    for (const auto& ids : idSets) {
        const std::uint32_t unknown = ids[3];
        struct Case {
            std::uint32_t parent;
            std::uint32_t child;
            std::string error;
        };
        const std::vector<Case> cases = {
            {unknown, ids[1], "invalid parent index"},
            {0xFFFFFFFFu, ids[1], "invalid parent index"},
            {ids[0], unknown, "invalid child index"},
            {ids[0], 0, "invalid child index"},
            {ids[0], ids[2], ""},
        };
        for (const Case& test : cases) {
            Crafted crafted = file();
            crafted.u32(3);
            for (std::size_t i = 0; i < 3; ++i)
                crafted.node(ids[i], "test.draw");
            crafted.u32(1).u32(test.parent).u32(0).u32(0).u32(test.child).u32(0).u32(0);
            crafted.u32(0).u32(1).effect(999, "e", ids[0], {ids[0], ids[1]}).u32(0);
            Loaded loaded = load(crafted);
            EXPECT_EQ(loaded.error, test.error)
                << ids[1] << " " << test.parent << " " << test.child;
            if (test.error.empty() && loaded.error.empty()) {
                Node* parent = loaded.project->effects()[0]->roots()[0]->node();
                ASSERT_EQ(parent->input(0)->sinkCount(), 1u);
                EXPECT_NE(parent->input(0)->sink(0)->source(), nullptr);
            }
        }
    }
}

TEST_P(ProjectLoaderTables, RefusesACycleReachedThroughAChain) {
    // Node 2 feeds from 1 and 4, 3 from 2, 4 from 3: the cycle 2 -> 3 -> 4 -> 2 with node 1
    // hanging from it. Node 5 feeds from 6, apart from the cycle. Listed in several orders so
    // that the check may start from the chain apart, from the tail or from the cycle.
    const std::vector<std::vector<std::uint32_t>> orders = {
        {6, 5, 1, 2, 3, 4}, {1, 6, 4, 3, 2, 5}, {3, 1, 4, 2, 5, 6}};
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> feeds = {
        {2, {1, 4}}, {3, {2}}, {4, {3}}, {5, {6}}};
    for (const auto& order : orders) {
        Crafted crafted = file();
        crafted.u32(6);
        for (std::uint32_t id : order)
            crafted.node(id * 10, "test.draw");
        for (const auto& [parent, children] : feeds) {
            crafted.u32(static_cast<std::uint32_t>(children.size())).u32(parent * 10);
            for (std::uint32_t sink = 0; sink < children.size(); ++sink)
                crafted.u32(0).u32(sink).u32(children[sink] * 10);
        }
        crafted.u32(0).u32(0);
        EXPECT_EQ(load(crafted).error, "node connections form a cycle") << order[0];
        EXPECT_EQ(liveNodes, 0);
    }
}

TEST_P(ProjectLoaderTables, BranchesMeetingEarlierChainsAreNoCycle) {
    // A tree: 1 feeds from 2 and 3, 2 from 4 and 5; node 6 stands alone, unplaced.
    Crafted crafted = file();
    crafted.u32(6);
    for (std::uint32_t id : {5u, 4u, 3u, 2u, 1u, 6u})
        crafted.node(id, "test.draw");
    crafted.u32(2).u32(1).u32(0).u32(0).u32(2).u32(0).u32(1).u32(3);
    crafted.u32(2).u32(2).u32(0).u32(0).u32(4).u32(0).u32(1).u32(5);
    crafted.u32(0).u32(0).u32(0).u32(0); // nodes 3 to 6 feed from nothing
    crafted.u32(0).u32(1).effect(9, "tree", 1, {1}).u32(0);
    Loaded loaded = load(crafted);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(liveNodes, 6) << "the unplaced node is kept with the project";
}

TEST_P(ProjectLoaderTables, AnOrphanCannotBecomeARoot) {
    // test.colour refuses the drawing input of test.draw: node 2 becomes an orphan effect.
    Crafted crafted = file();
    crafted.u32(2).node(1, "test.draw").node(2, "test.colour");
    crafted.u32(1).u32(1).u32(0).u32(0).u32(2).u32(0).u32(0);
    crafted.u32(1).effect(9, "e", 2, {2}).u32(0);
    EXPECT_EQ(load(crafted).error, "invalid root index");
}

TEST_P(ProjectLoaderTables, RootsOfEffectsAfterTheFirstAreChecked) {
    Crafted crafted = file();
    crafted.u32(3).node(1, "test.draw").node(2, "test.draw").node(3, "test.draw");
    crafted.u32(1).u32(1).u32(0).u32(0).u32(3).u32(0).u32(0).u32(0);
    crafted.u32(2).effect(8, "a", 1, {1}).effect(9, "b", 2, {2, 3}).u32(0);
    EXPECT_EQ(load(crafted).error, "invalid root index");
}

} // namespace

} // namespace project_loader_tables_test
