// Which nodes a frame preloads, activates and releases, and that shared paths cost one visit.

#include "player/render/renderer.h"
#include "tests/player/render/renderer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace RendererTest {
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
        EXPECT_EQ(countOf(journal, label + ":eval 0@999"), 1);    // caught up
        EXPECT_EQ(countOf(journal, label + ":eval 1000@1500"), 1); // evaluated for the frame
    }
    // Sources first: the deepest level is evaluated before the output.
    const auto first = std::find(journal.begin(), journal.end(), "n40:eval 1000@1500");
    const auto last = std::find(journal.begin(), journal.end(), "n0:eval 1000@1500");
    EXPECT_LT(first, last);
}

} // namespace
} // namespace RendererTest
