// Which nodes a frame preloads, activates and releases, and that shared paths cost one visit.

#include "player/render/renderer.h"
#include "tests/player/render/renderer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace RendererTest::renderer_activation_test {
namespace {

using Strings = std::vector<std::string>;

long countOf(const Strings& entries, const std::string& entry) {
    return std::count(entries.begin(), entries.end(), entry);
}

TEST_F(RendererGlTest, BlocksStartingWithinTheLookAheadSpanArePreloaded) {
    struct Case {
        std::uint64_t start;
        bool preloaded;
    };
    for (const Case& c : {Case{5999, true}, Case{6000, false}}) {
        SCOPED_TRACE(c.start);
        Stage stage;
        ProbeNode* now = stage.node("now");
        ProbeNode* ahead = stage.node("ahead");
        stage.place(0, 0, 1000, stage.effect(now));
        stage.place(0, c.start, 1000, stage.effect(ahead));
        ASSERT_EQ(stage.project.headerSpan(), 6000u);
        Kyed::Renderer renderer(stage.project);
        renderer.render(0, 0);
        EXPECT_TRUE(now->hasResources());
        EXPECT_EQ(ahead->isPreloaded(), c.preloaded);
        EXPECT_FALSE(ahead->hasResources());
        EXPECT_EQ(stage.project.activeNodes().count(ahead), c.preloaded ? 1u : 0u);
    }
}

TEST_F(RendererGlTest, NodesLiveWhileAListedBlockUsesThemAndAreReleasedInTheNextFrame) {
    Stage stage;
    ProbeNode* shared = stage.node("shared");
    ProbeNode* once = stage.node("once");
    EffectGroup* sharedEffect = stage.effect(shared);
    stage.place(0, 0, 1000, sharedEffect);
    stage.place(0, 4000, 1000, sharedEffect);
    stage.place(1, 0, 1000, stage.effect(once));
    Kyed::Renderer renderer(stage.project);

    renderer.render(500, 0);
    EXPECT_EQ(stage.take(":create"), (Strings{"shared:create", "once:create"}));

    // In the gap: the block 3 s ahead keeps the shared node; the ended block's node goes.
    renderer.render(2000, 0);
    EXPECT_EQ(stage.take(":release"), Strings{"once:release"});
    EXPECT_TRUE(shared->hasResources());
    EXPECT_FALSE(once->isPreloaded());
    EXPECT_EQ(stage.project.activeNodes().count(once), 0u);

    renderer.render(4500, 0);
    EXPECT_EQ(stage.take(":create"), Strings{});
    EXPECT_TRUE(shared->hasResources());
}

// The nodes "first", the effect of a block over [0, 1000), and "second", of one over
// [20000, 21000).
struct BlocksApart {
    ProbeNode* first;
    ProbeNode* second;
};

BlocksApart placeBlocksApart(Stage& stage) {
    ProbeNode* first = stage.node("first");
    ProbeNode* second = stage.node("second");
    stage.place(0, 0, 1000, stage.effect(first));
    stage.place(0, 20000, 1000, stage.effect(second));
    return {first, second};
}

TEST_F(RendererGlTest, KeptResourcesLastThroughSeeksUntilTheRendererGoes) {
    Stage stage;
    const BlocksApart placed = placeBlocksApart(stage);
    {
        Kyed::Renderer renderer(stage.project);
        renderer.keepResources();
        renderer.render(500, 0);
        renderer.render(20500, 0);
        renderer.render(500, 0);
        renderer.render(10000, 0);
        renderer.render(20500, 0);
        EXPECT_EQ(stage.take(":create"), (Strings{"first:create", "second:create"}));
        EXPECT_EQ(stage.take(":release"), Strings{});
        EXPECT_TRUE(placed.first->hasResources());
    }
    // The renderer releases what it kept; the project, the nodes of the last frame.
    EXPECT_EQ(stage.take(":release"), Strings{"first:release"});
    EXPECT_TRUE(placed.second->hasResources());

    Kyed::Renderer again(stage.project);
    again.keepResources();
    again.render(500, 0);
    again.render(20500, 0);
    stage.take();
    again.deactivateAll();
    EXPECT_EQ(stage.take(":release"), (Strings{"second:release", "first:release"}));
}

TEST_F(RendererGlTest, KeptNodesResetTheirOwnStateAsTheirBlockEndsAndSetItUpAsItComesBack) {
    Stage stage;
    placeBlocksApart(stage);
    Kyed::Renderer renderer(stage.project);
    renderer.keepResources();
    // The activation's events of each frame.
    const auto events = [&stage] {
        Strings taken;
        for (const std::string& entry : stage.take()) {
            for (const char* event : {":create", ":release", ":ended", ":resumed"}) {
                if (entry.find(event) != std::string::npos)
                    taken.push_back(entry);
            }
        }
        return taken;
    };
    renderer.render(500, 0);
    EXPECT_EQ(events(), Strings{"first:create"});
    renderer.render(20500, 0);
    EXPECT_EQ(events(), (Strings{"first:ended", "second:create"}));
    renderer.render(500, 0);
    EXPECT_EQ(events(), (Strings{"second:ended", "first:resumed"}));
    renderer.render(10000, 0);
    EXPECT_EQ(events(), Strings{"first:ended"});
    renderer.render(20500, 0);
    EXPECT_EQ(events(), Strings{"second:resumed"});
}

// On channel 0 blocks over [0, 1000) and [2000, 3000), on channel 1 one over [0, 1000); the graph
// of each is an output over two sources, the first with a source of its own.
void placeThreeGraphs(Stage& stage) {
    const auto graph = [&stage](const std::string& name) {
        ProbeNode* first = stage.node(name + ".a", {stage.node(name + ".a.a")});
        return stage.effect(stage.node(name, {first, stage.node(name + ".b")}));
    };
    stage.place(0, 0, 1000, graph("x"));
    stage.place(0, 2000, 1000, graph("z"));
    stage.place(1, 0, 1000, graph("y"));
}

// The preload, create and release entries of the journal, in order; the journal is emptied.
Strings requests(Stage& stage) {
    Strings kept;
    for (const std::string& entry : stage.take()) {
        const std::string event = entry.substr(entry.rfind(':') + 1);
        if (event == "preload" || event == "create" || event == "release")
            kept.push_back(entry);
    }
    return kept;
}

// Each name of graphs (see placeThreeGraphs) and its sources in the order of a walk from it,
// with request appended.
Strings walked(const Strings& graphs, const std::string& request) {
    Strings entries;
    for (const std::string& graph : graphs) {
        for (const char* node : {"", ".a", ".a.a", ".b"})
            entries.push_back(graph + node + ":" + request);
    }
    return entries;
}

TEST_F(RendererGlTest, RequestsFollowTheListingOrderTheSameInEveryRun) {
    // Blocks covering the time, channel by channel, then the blocks ahead; each graph walked from
    // its output, sources in order.
    Strings atStart = walked({"x", "y", "z"}, "preload");
    for (const std::string& entry : walked({"x", "y"}, "create"))
        atStart.push_back(entry);
    Strings later = walked({"x", "y"}, "release");
    for (const std::string& entry : walked({"z"}, "create"))
        later.push_back(entry);

    // Two runs over each of two equal projects that live at once, so that their nodes lie at
    // different addresses.
    Stage stages[2];
    for (Stage& stage : stages)
        placeThreeGraphs(stage);
    for (Stage& stage : stages) {
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            Kyed::Renderer renderer(stage.project);
            renderer.render(500, 0);
            EXPECT_EQ(requests(stage), atStart);
            renderer.render(2500, 0);
            EXPECT_EQ(requests(stage), later);
            renderer.deactivateAll();
            EXPECT_EQ(requests(stage), walked({"z"}, "release"));
        }
    }
}

TEST_F(RendererGlTest, PathsThatShareNodesVisitEachNodeOncePerWalk) {
    // Every level feeds from the next directly and through a link, so 2^40 paths reach the last
    // level: walked once per path, a frame would never end. (The nodes do not draw their sources,
    // which would walk every path.)
    constexpr int levels = 40;
    Stage stage;
    std::vector<ProbeNode*> nodes{stage.node("n" + std::to_string(levels))};
    for (int i = levels - 1; i >= 0; --i) {
        Node* below = nodes.back();
        nodes.push_back(stage.node("n" + std::to_string(i), {below, new LinkNode(below)}));
    }
    for (ProbeNode* node : nodes)
        node->drawsSources = false;
    EffectGroup* effect = stage.effect(nodes.back());
    MainTimeBlock& passed = stage.place(0, 0, 1000, effect);
    MainTimeBlock& current = stage.place(0, 1000, 1000, effect);
    for (ProbeNode* node : nodes) {
        Stage::animate(passed, node, 0, 1000);
        Stage::animate(current, node, 1000, 1000);
    }
    Kyed::Renderer renderer(stage.project);
    renderer.render(1500, 0);

    const Strings journal = stage.take();
    for (ProbeNode* node : nodes) {
        const std::string label = node->label();
        SCOPED_TRACE(label);
        EXPECT_EQ(countOf(journal, label + ":preload"), 1);
        EXPECT_EQ(countOf(journal, label + ":create"), 1);
        EXPECT_EQ(countOf(journal, label + ":eval 0@999"), 1);     // caught up
        EXPECT_EQ(countOf(journal, label + ":eval 1000@1500"), 1); // evaluated for the frame
    }
    // Sources first: the deepest level is evaluated before the output.
    const auto first = std::find(journal.begin(), journal.end(), "n40:eval 1000@1500");
    const auto last = std::find(journal.begin(), journal.end(), "n0:eval 1000@1500");
    EXPECT_LT(first, last);
}

} // namespace
} // namespace RendererTest::renderer_activation_test
