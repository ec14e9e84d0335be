// Evaluation of animated properties: the catch-up of passed blocks and its order, the value before,
// between and after property blocks, one evaluation per node and frame, and evaluation alone.

#include "player/render/renderer.h"
#include "tests/player/render/renderer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace RendererTest::renderer_evaluation_test {
namespace {

using Strings = std::vector<std::string>;

// An entry such as b1:eval 5000@14999 names the node, the start of its property block and the
// instant it is evaluated at. A block ending at 15000 covers times up to 14999, so a passed block
// is left at its end minus one.
TEST_F(RendererGlTest, MovesPlayPassedBlocksToTheirEndsAndBackwardMovesReplayFromTheStart) {
    // One channel; each block's effect is one node animated over the whole block.
    Stage stage;
    // Pairs are start and length, not start and end: {5000, 10000} covers [5000, 15000), which
    // leaves a gap until 20000, and the last pair runs to 60000, so 50000 falls inside it.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> spans = {
        {0, 4000}, {5000, 10000}, {20000, 5000}, {30000, 5000}, {40000, 5000}, {48000, 12000}};
    for (std::size_t i = 0; i < spans.size(); ++i) {
        ProbeNode* node = stage.node("b" + std::to_string(i));
        MainTimeBlock& block = stage.place(0, spans[i].first, spans[i].second, stage.effect(node));
        Stage::animate(block, node, spans[i].first, spans[i].second);
    }
    Kyed::Renderer renderer(stage.project);

    struct Step {
        std::uint64_t time;
        Strings evaluations;
    };
    // The steps share one renderer and build on each other. From 10000 to 50000 the catch-up
    // begins with b1, unfinished at 10000; b0 had ended before that and is not played again. Going
    // back to 10000 brings b0 in once more.
    const Step steps[] = {
        {10000, {"b0:eval 0@3999", "b1:eval 5000@10000"}},
        // Forward across three blocks: each passed block at its last instant, then the current.
        {50000,
         {"b1:eval 5000@14999", "b2:eval 20000@24999", "b3:eval 30000@34999", "b4:eval 40000@44999",
          "b5:eval 48000@50000"}},
        // Backwards: replayed from time 0.
        {10000, {"b0:eval 0@3999", "b1:eval 5000@10000"}},
        // The same time again: no catch-up.
        {10000, {"b1:eval 5000@10000"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.time);
        renderer.render(step.time, 0);
        EXPECT_EQ(stage.take(":eval"), step.evaluations);
        EXPECT_EQ(stage.project.evaluatedTimeMs(), step.time);
    }
}

// The blocks end at 950 (a), 2000 (c), 900 (b) and 2000 (d), so b comes before a although its
// channel is higher. c and d tie at 2000 and the lower channel goes first; d starts earlier, at
// 900 against 1000, so ordering by start would swap them.
TEST_F(RendererGlTest, PassedBlocksAreCaughtUpByEndThenByChannel) {
    Stage stage;
    auto placeAnimated = [&](std::size_t channel, const char* label, std::uint64_t start,
                             std::uint64_t length) {
        ProbeNode* node = stage.node(label);
        Stage::animate(stage.place(channel, start, length, stage.effect(node)), node, start,
                       length);
    };
    placeAnimated(0, "a", 0, 950);
    placeAnimated(0, "c", 1000, 1000);
    placeAnimated(1, "b", 100, 800);
    placeAnimated(1, "d", 900, 1100);
    Kyed::Renderer renderer(stage.project);
    // Sets the evaluated time to 0, so the jump to 3000 passes all four blocks in one move. No
    // block covers 3000, which leaves only catch-up entries to compare.
    renderer.render(0, 0);
    stage.take();

    renderer.render(3000, 0);
    EXPECT_EQ(stage.take(":eval"),
              (Strings{"b:eval 100@899", "a:eval 0@949", "c:eval 1000@1999", "d:eval 900@1999"}));
}

TEST_F(RendererGlTest, PropertiesTakeTheValueOfTheirTrackAtTheFrameTime) {
    struct Case {
        const char* what;
        std::uint64_t time;
        Strings evaluations;
        // The animated track has the time itself as its value, so 2500 here means that the
        // property was evaluated at 2500 ms.
        std::uint64_t value;
    };
    // Property blocks [2000, 3000) and [5000, 6000) inside a main block [0, 10000).
    const Case cases[] = {
        {"before the first block: its start", 1000, {"p:eval 2000@2000"}, 2000},
        {"inside a block", 2500, {"p:eval 2000@2500"}, 2500},
        {"between blocks: the end of the last passed", 4000, {"p:eval 2000@2999"}, 2999},
        {"after the last block: its end", 8000, {"p:eval 2000@2999", "p:eval 5000@5999"}, 5999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stage per case makes its frame the project's first, so no earlier case affects the
        // expected list. At 8000 both property blocks are passed: they are applied in order,
        // giving 2999 and then 5999, and the later value stays.
        Stage stage;
        ProbeNode* node = stage.node("p");
        MainTimeBlock& block = stage.place(0, 0, 10000, stage.effect(node));
        Stage::animate(block, node, 2000, 1000);
        Stage::animate(block, node, 5000, 1000);
        Kyed::Renderer renderer(stage.project);
        renderer.render(c.time, 0);
        EXPECT_EQ(stage.take(":eval"), c.evaluations);
        EXPECT_EQ(node->property().value(), c.value);
    }
}

TEST_F(RendererGlTest, AnEvaluationMovesThePropertiesWithoutDrawingAndTellsOfAFrameAskedFor) {
    Stage stage;
    ProbeNode* node = stage.node("p");
    MainTimeBlock& block = stage.place(0, 0, 10000, stage.effect(node));
    Stage::animate(block, node, 2000, 1000);
    Kyed::Renderer renderer(stage.project);
    // Creates the node's resources and leaves the property at 2000, the start of a block not
    // reached yet. The entries are dropped so that the next check sees the evaluation alone.
    renderer.render(1000, 0);
    stage.take();
    EXPECT_FALSE(renderer.evaluate(2500, 0));
    EXPECT_EQ(stage.take(), (Strings{"p:eval 2000@2500", "p:changed"}));
    EXPECT_EQ(node->property().value(), 2500u);

    // The hook runs as the property's value moves: going from 2500 to 2600 triggers it, and the
    // evaluation returns true.
    node->changed = [] { Kyed::RenderStatics::requestPreparedFrame(); };
    EXPECT_TRUE(renderer.evaluate(2600, 0));
    // Nothing changes, and the flag a node raised before is lowered as the evaluation begins.
    EXPECT_FALSE(renderer.evaluate(2600, 0));
    EXPECT_EQ(stage.take("draw"), Strings{});
}

TEST_F(RendererGlTest, ANodeReachedTwiceInOneGraphIsEvaluatedOnce) {
    Stage stage;
    ProbeNode* shared = stage.node("shared");
    // Two paths lead to the shared node, one direct and one through the link; evaluating once per
    // path would leave two entries.
    ProbeNode* output = stage.node("out", {shared, new LinkNode(shared)});
    MainTimeBlock& block = stage.place(0, 0, 1000, stage.effect(output));
    Stage::animate(block, shared, 0, 1000);
    Kyed::Renderer renderer(stage.project);
    renderer.render(500, 0);
    EXPECT_EQ(stage.take(":eval"), Strings{"shared:eval 0@500"});
}

TEST_F(RendererGlTest, ANodeSharedByTwoEffectsIsEvaluatedOncePerFrameAndDrawnWithClearFlags) {
    Stage stage;
    ProbeNode* shared = stage.node("shared");
    ProbeNode* first = stage.node("first", {shared});
    ProbeNode* second = stage.node("second", {new LinkNode(shared)});
    MainTimeBlock& firstBlock = stage.place(0, 0, 1000, stage.effect(first));
    MainTimeBlock& secondBlock = stage.place(1, 0, 1000, stage.effect(second));
    Stage::animate(firstBlock, shared, 0, 1000);
    Stage::animate(secondBlock, shared, 0, 1000);
    // Each drawing starts with clear flags; a node marks its once-per-drawing work itself.
    int flaggedAtDraw = 0;
    // Reads the flag before setting it. Were the flags not cleared between the two effects'
    // drawings, the second draw of the shared node would find its flag set and raise the count.
    shared->draw = [&] {
        flaggedAtDraw += shared->isEvaluated() ? 1 : 0;
        shared->setEvaluated(true);
    };
    Kyed::Renderer renderer(stage.project);
    // Gets the preload and create entries out of the way, since the checks below compare the whole
    // journal.
    renderer.render(400, 0);
    stage.take();

    for (std::uint64_t t : {500u, 600u}) {
        SCOPED_TRACE(t);
        renderer.render(t, 0);
        // Both blocks animate the shared node, yet it has one eval entry per frame. It is drawn
        // twice, each time just before the output that uses it.
        EXPECT_EQ(stage.take(),
                  (Strings{"shared:eval 0@" + std::to_string(t), "shared:changed", "shared:draw",
                           "first:draw", "shared:draw", "second:draw"}));
        EXPECT_EQ(flaggedAtDraw, 0);
        for (Node* node :
             {static_cast<Node*>(shared), static_cast<Node*>(first), static_cast<Node*>(second)})
            EXPECT_FALSE(node->isEvaluated()) << node->name();
    }
}

} // namespace
} // namespace RendererTest::renderer_evaluation_test
