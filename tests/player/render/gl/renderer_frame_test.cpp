// One frame as a whole: the channels' drawing in the window, the GL state and the stamp clock
// around it (also when a node throws), the published frame values, an empty viewport, and the
// heap left alone by a frame of an unchanged project.

#include "base/allocation.h"
#include "effect/core/graph/stamp_clock.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/render/renderer.h"
#include "tests/player/render/renderer_test_support.h"
#include "tests/support/gl_state_comparison.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace RendererTest::renderer_frame_test {
namespace {

using Strings = std::vector<std::string>;

// While alive, the stamp clock counts its calls.
class CountingClock {
public:
    // The clock is a global function pointer, so comparing it with the address of now tells
    // whether a frame that swapped it has put this one back.
    CountingClock() : previous_(Kyed::Effect::stampClock) { Kyed::Effect::stampClock = &now; }
    ~CountingClock() { Kyed::Effect::stampClock = previous_; }
    // A copy would restore the previous clock a second time, possibly while the original still
    // counts.
    CountingClock(const CountingClock&) = delete;
    CountingClock& operator=(const CountingClock&) = delete;

    // No two calls return the same number, so equal stamps cannot come from separate readings of
    // this clock.
    static std::uint64_t now() { return ++ticks; }

private:
    // Shared by all instances and not reset between them, so the numbers keep rising from test to
    // test.
    static inline std::uint64_t ticks = 1000;
    Kyed::Effect::StampClock previous_;
};

using Rgb = std::array<int, 3>;

Rgb shownAt(int x, int y) {
    const KyTest::Rgba8 pixel = KyTest::readBackBufferPixel(x, y);
    return {pixel.r, pixel.g, pixel.b};
}

void fillWith(float red, float green, float blue) {
    // Set through the state cache, not by a direct GL call, so that cache and GL stay in step;
    // several tests compare the two.
    glStateCache.setClearColor4f(red, green, blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A green quad over the left half of the target.
void drawLeftHalfGreen() {
    glStateCache.setColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glVertex3f(0.0f, -1.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
}

// Two channels covering [0, 1000): a red fill, then a green left half.
struct RedThenGreen : Stage {
    RedThenGreen() {
        red = node("red");
        green = node("green");
        red->draw = [] { fillWith(1.0f, 0.0f, 0.0f); };
        green->draw = drawLeftHalfGreen;
        // The channels matter: red fills the whole target, so a frame that drew channel 1 first
        // would lose the green half.
        place(0, 0, 1000, effect(red));
        place(1, 0, 1000, effect(green));
    }
    ProbeNode* red;
    ProbeNode* green;
};

TEST_F(RendererGlTest, ChannelsDrawInChannelOrderIntoOneFrame) {
    RedThenGreen stage;
    Kyed::Renderer renderer(stage.project);
    renderer.render(500, 0);
    // x = 16 lies under the green quad, x = 48 in the half it leaves to the red fill.
    EXPECT_EQ(shownAt(16, 32), (Rgb{0, 255, 0}));
    EXPECT_EQ(shownAt(48, 32), (Rgb{255, 0, 0}));
    EXPECT_EQ(stage.take(":draw"), (Strings{"red:draw", "green:draw"}));
}

TEST_F(RendererGlTest, AFrameInWhichNoChannelDrawsIsOpaqueBlack) {
    struct Case {
        const char* what;
        std::function<void(Stage&)> build;
        std::uint64_t time;
    };
    const Case cases[] = {
        {"no channels", [](Stage&) {}, 500},
        {"no block at the time", [](Stage& s) { s.place(0, 0, 1000, s.effect(s.node("n"))); },
         1500},
        {"a block whose effect has no output",
         [](Stage& s) {
             // The effect gets a root node but no output, so a block covers the time and there is
             // still nothing to draw.
             auto* effect = new EffectGroup(&s.project, "no output");
             effect->addRoot(std::make_unique<EffectGroup::NodeRef>(s.node("root"), 0, 0));
             s.project.addEffect(effect);
             s.place(0, 0, 1000, effect);
         },
         500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        c.build(stage);
        // Blue beforehand, so that black can only come from the frame and not from what the target
        // held.
        fillWith(0.0f, 0.0f, 1.0f);
        Kyed::Renderer renderer(stage.project);
        renderer.render(c.time, 0);
        EXPECT_EQ(shownAt(32, 32), (Rgb{0, 0, 0}));
        EXPECT_EQ(stage.take(":draw"), Strings{});
    }
}

TEST_F(RendererGlTest, AFrameLeavesTheGlStateAsItFoundIt) {
    for (std::int32_t outputWidth : {0, 32}) {
        SCOPED_TRACE(outputWidth);
        RedThenGreen stage;
        Kyed::Renderer renderer(stage.project);
        renderer.setOutputSize(outputWidth, outputWidth / 2);
        // Copied after the output size is set (0 x 0, then 32 x 16), so the comparison covers the
        // frame alone.
        const GlStateCache before = glStateCache;
        renderer.render(500, 0);
        // Two checks, because a GL call that bypassed the cache would leave the cache equal to its
        // earlier copy; only the comparison with GL itself would show it.
        EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), Strings{});
        EXPECT_EQ(KyTest::differencesFromGl(glStateCache), Strings{});
    }
}

TEST_F(RendererGlTest, AFailingNodeReachesTheCallerWithGlStateAndStampClockPutBack) {
    // One failure in each phase of a frame: making resources, evaluating properties and drawing.
    // The source is animated over the block so that its value moves at 500 and the "changed" event
    // occurs.
    for (const char* event : {"create", "changed", "draw"}) {
        SCOPED_TRACE(event);
        Stage stage;
        ProbeNode* source = stage.node("source");
        ProbeNode* output = stage.node("out", {source});
        Stage::animate(stage.place(0, 0, 1000, stage.effect(output)), source, 0, 1000);
        source->failAt = event;
        Kyed::Renderer renderer(stage.project);
        // Installed before the frame, so the check below asks for the caller's own clock back, not
        // merely for some default.
        CountingClock clock;
        const GlStateCache before = glStateCache;

        try {
            renderer.render(500, 0);
            ADD_FAILURE() << "the node's exception did not reach the caller";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "source failed");
        }
        EXPECT_EQ(Kyed::Effect::stampClock, &CountingClock::now);
        EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), Strings{});
        EXPECT_EQ(KyTest::differencesFromGl(glStateCache), Strings{});
        // The flags must be down after a throw too; one left set would tell the next drawing that
        // the node's work was already done.
        EXPECT_FALSE(source->isEvaluated());
        EXPECT_FALSE(output->isEvaluated());

        // The same renderer must recover whichever phase failed. The failed frame's entries are
        // dropped first, so the draws compared belong to the frame at 600.
        source->failAt.clear();
        stage.take();
        EXPECT_NO_THROW(renderer.render(600, 0));
        EXPECT_EQ(stage.take(":draw"), (Strings{"source:draw", "out:draw"}));
    }
}

TEST_F(RendererGlTest, EveryStampOfAFrameIsTheClockValueAtItsStart) {
    Stage stage;
    ProbeNode* first = stage.node("first");
    ProbeNode* second = stage.node("second");
    Stage::animate(stage.place(0, 0, 1000, stage.effect(first)), first, 0, 1000);
    Stage::animate(stage.place(1, 0, 1000, stage.effect(second)), second, 0, 1000);
    std::vector<std::uint64_t> readWhileDrawing;
    // Both hooks append to one vector, which gives one reading per node in drawing order.
    first->draw = second->draw = [&] { readWhileDrawing.push_back(Kyed::Effect::stampClock()); };
    Kyed::Renderer renderer(stage.project);
    CountingClock clock;

    renderer.render(500, 0);
    const std::uint64_t frameStamp = first->changeStamp();
    // The counting clock would give each node a different number if it were read per node; equal
    // stamps show that one value was held for the whole frame.
    EXPECT_EQ(second->changeStamp(), frameStamp);
    EXPECT_EQ(readWhileDrawing, (std::vector<std::uint64_t>{frameStamp, frameStamp}));
    EXPECT_EQ(Kyed::Effect::stampClock, &CountingClock::now);
    // Calls the restored clock once more: it has moved on past the frame's value.
    EXPECT_GT(Kyed::Effect::stampClock(), frameStamp);
}

TEST_F(RendererGlTest, NodesReadTheFrameValuesAndMayAskForAnotherFrame) {
    Stage stage;
    ProbeNode* node = stage.node("n");
    stage.place(0, 0, 10000, stage.effect(node));
    std::uint64_t time = 0;
    std::uint64_t wallClock = 0;
    bool ask = true;
    node->draw = [&] {
        time = Kyed::Renderer::currentTime();
        wallClock = Kyed::Renderer::currentWallClock();
        if (ask)
            Kyed::Renderer::requestRedraw();
    };
    Kyed::Renderer renderer(stage.project);
    EXPECT_TRUE(renderer.render(1234, 99));
    EXPECT_EQ(time, 1234u);
    EXPECT_EQ(wallClock, 99u);
    ask = false;
    // The previous frame's request does not carry over: without a new one the result is false
    // again.
    EXPECT_FALSE(renderer.render(1300, 120));
    EXPECT_EQ(time, 1300u);
}

TEST_F(RendererGlTest, PreviewsListOnlyThePreviewedGraph) {
    Stage stage;
    ProbeNode* a = stage.node("a");
    ProbeNode* b = stage.node("b");
    stage.place(0, 0, 1000, stage.effect(a));
    MainTimeBlock& blockOfB = stage.place(1, 0, 1000, stage.effect(b));
    Stage::animate(blockOfB, b, 0, 1000);
    Kyed::Renderer renderer(stage.project);
    renderer.render(500, 0);
    stage.take();

    // Same time as the frame before, but only a's graph is listed, so b is released. a still has
    // its resources and is not animated, hence its single draw entry.
    renderer.renderNode(500, 0, a, false);
    EXPECT_EQ(stage.take(), (Strings{"b:release", "a:draw"}));
    EXPECT_EQ(stage.project.activeNodes().size(), 1u);

    // The roles swap: a is released, and b, having lost its resources, goes through preload and
    // create again before it is evaluated and drawn.
    renderer.renderPreview(600, 0, &blockOfB, nullptr);
    EXPECT_EQ(stage.take(), (Strings{"a:release", "b:preload", "b:create", "b:eval 0@600",
                                     "b:changed", "b:draw"}));
}

TEST_F(RendererGlTest, AnEmptyViewportDrawsNothingAndThrowsNothing) {
    for (const auto& size : {std::array<int, 2>{0, 0}, {64, 0}, {0, 64}}) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        RedThenGreen stage;
        // Makes any attempt to create resources throw, so a frame that went further than the
        // viewport check could not pass unnoticed.
        stage.red->failAt = "create";
        Kyed::Renderer renderer(stage.project);
        glStateCache.setViewport(0, 0, size[0], size[1]);
        const GlStateCache before = glStateCache;
        EXPECT_FALSE(renderer.render(500, 0));
        EXPECT_EQ(stage.take(), Strings{});
        EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), Strings{});
        EXPECT_EQ(KyTest::differencesFromGl(glStateCache), Strings{});
    }
}

TEST_F(RendererGlTest, AFrameOfAnUnchangedProjectTakesNothingFromTheHeap) {
    // Probes whether allocations are counted at all. Without a working counter the comparisons at
    // the end would hold whatever the frame did, so the test is skipped instead.
    const std::uint64_t counted = totalAllocationCount();
    ::operator delete(::operator new(1)); // a call, unlike a new-expression, is never elided
    if (totalAllocationCount() == counted)
        GTEST_SKIP() << "this build keeps the system's allocation functions and counts nothing";

    // Two channels; on each a block passed by the first frame, a current one and one ahead; a
    // few hundred nodes, some reached through links, all animated.
    Stage stage;
    for (std::size_t channel = 0; channel < 2; ++channel) {
        // Start and length: the blocks are [0, 50), [50, 2000) and [2000, 3000). At each time
        // rendered below, from 100 to 1200, the first is passed, the second current and the third
        // ahead.
        for (const auto& span : {std::array<std::uint64_t, 2>{0, 50}, {50, 1950}, {2000, 1000}}) {
            std::vector<Node*> sources;
            for (int i = 0; i < 100; ++i)
                sources.push_back(new ProbeNode("source", nullptr));
            auto* output = new ProbeNode("output", nullptr);
            // Each source feeds the output twice, directly and through a link, so 100 sources make
            // 200 inputs.
            for (Node* source : sources) {
                output->feedFrom(source);
                output->feedFrom(new LinkNode(source));
            }
            MainTimeBlock& block = stage.place(channel, span[0], span[1], stage.effect(output));
            for (Node* source : sources)
                Stage::animate(block, source, span[0], span[1]);
        }
    }
    Kyed::Renderer renderer(stage.project);
    // Warm-up: a first frame, a forward move and a backward one, so that storage which grows on
    // first use has its size before anything is measured.
    for (std::uint64_t t : {100u, 1100u, 100u})
        renderer.render(t, t);

    // Measures a long forward move, a short one and a backward one, which replays the passed
    // blocks from time 0.
    for (std::uint64_t t : {1100u, 1200u, 100u}) {
        SCOPED_TRACE(t);
        // Read after the trace message is made, so that only allocations during the frame can
        // change the count.
        const std::uint64_t before = totalAllocationCount();
        renderer.render(t, t);
        EXPECT_EQ(totalAllocationCount(), before);
    }
}

} // namespace
} // namespace RendererTest::renderer_frame_test
