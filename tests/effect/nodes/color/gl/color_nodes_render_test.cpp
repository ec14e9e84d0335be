// What the colour nodes draw, read back from a frame buffer with colour, depth and stencil: the
// colour sources' own clear (alpha 1) and the old clear node's buffers, clear colour and GL calls.

#include "../color_test_support.h"

#include "effect/core/graph/node_impl.h"
#include "effect/nodes/color/old_clear_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <array>

namespace color_nodes_render_test {

using namespace ColorTest;
using KyTest::Rgba8;

namespace {

// Renders colour nodes into a small target and reads back pixels, depth, stencil and GL's clear
// colour. Each test first primes the buffers with known contents and leaves other clear values in
// GL, so a cleared buffer can be told from an untouched one. The clear values are context state
// shared by the priming, the nodes and the tests, which is why priming has to come directly before
// the rendering it serves. A counting source and a GL call counter show what a node asks for when
// a switch is off.
constexpr int size = 8;

// A colour target with a depth and stencil buffer; GL's clear depth and stencil go back to their
// defaults when it ends.
class Target : public KyTest::TextureTarget {
public:
    Target() : TextureTarget(size, size, true) {}
    // Clear values belong to the context and not to the frame buffer, so without this they would
    // carry over into later tests.
    ~Target() {
        glClearDepth(1);
        glClearStencil(0);
    }
};

// Values the buffers hold before a node clears them, and the clear values GL holds then.
const Rgba8 primedColour{255, 255, 255, 255};
// Primed and clear values differ in pairs, 0.25 against 0.75 and 7 against 3, and none equals GL's
// defaults of 1 and 0. A value read back therefore tells whether the buffer was left alone,
// cleared with the values GL held, or cleared with the defaults.
constexpr float primedDepth = 0.25f;
constexpr int primedStencil = 7;
constexpr float clearDepth = 0.75f;
constexpr int clearStencil = 3;
// Depth is stored with 24 bits.
constexpr float depthTolerance = 1e-6f;

// Works in two steps whose order matters: the buffers are filled with the primed values, then GL
// gets the clear values that the node under test will use. The clear colour stays white.
void prime() {
    // Set through the cache, so that its copy of the clear colour and GL's agree when the node
    // runs.
    glStateCache.setClearColor4f(1, 1, 1, 1);
    glClearDepth(primedDepth);
    glClearStencil(primedStencil);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearDepth(clearDepth);
    glClearStencil(clearStencil);
}

float depthAt(int x, int y) {
    // Lies outside the depth range of 0 to 1, so a read that fails and writes nothing can't pass
    // for a stored depth.
    float depth = -1;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

int stencilAt(int x, int y) {
    // Neither the primed 7 nor the clear value 3, so a failed read matches no expectation.
    GLubyte stencil = 0;
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    return stencil;
}

// Asks GL itself rather than the state cache, so the two can be checked against each other.
std::array<float, 4> clearColourInGl() {
    std::array<float, 4> rgba{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, rgba.data());
    return rgba;
}

// A colour source that counts how often it is asked.
class CountingSource : public NodeImpl<ColorSource, Detail::EmptyTypes<void>,
                                       Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "counting"; }
    // Green differs in its channels from both the white priming and the black of a node without a
    // source, and the half alpha shows whether alpha is passed on.
    Kyen::Rgba color() override {
        ++asked;
        return {0, 1, 0, 0.5f};
    }
    int asked = 0;
};

class ColorNodesRender : public KyTest::GlRenderTest {
protected:
    static void setSwitches(OldClearNode& node, const std::array<bool, 4>& on) {
        node.clearsColor().setValue(on[0]);
        node.clearsDepth().setValue(on[1]);
        node.clearsAccum().setValue(on[2]);
        node.clearsStencil().setValue(on[3]);
    }
    // The input of a new clear node holds no sink, so one is added before connecting. A failed
    // ASSERT leaves only this helper; the calling test runs on.
    static void connect(OldClearNode& node, Node& source) {
        ASSERT_TRUE(node.colorInput().addSink());
        ASSERT_TRUE(source.connect(node.colorInput().sink(0)));
    }
};

TEST_F(ColorNodesRender, AColourSourceDrawnAloneClearsWithAlphaOne) {
    Target target;
    ASSERT_TRUE(target.complete());
    prime();
    auto rgba = makeSource("rgba");
    // The alpha of 0.25 must not reach the buffer: drawn alone, the source writes 255.
    setValues(*rgba, {1, 0, 1, 0.25f});
    rgba->render();
    EXPECT_EQ(KyTest::readPixel(2, 2), (Rgba8{255, 0, 255, 255}));
    EXPECT_NEAR(depthAt(2, 2), primedDepth, depthTolerance); // only the colour buffer
}

struct ClearCase {
    std::array<bool, 4> switches; // colour, depth, accumulation, stencil
    const char* what;
};

// The switches double as the expectation: a buffer whose switch is off must keep its primed value.
// Accumulation can't be read back here, so its row checks that the other buffers stay as they were
// and that GL reports no error.
const ClearCase clearCases[] = {
    {{true, true, false, false}, "a new node: colour and depth"},
    {{true, false, false, false}, "colour"},
    {{false, true, false, false}, "depth"},
    {{false, false, false, true}, "stencil"},
    {{false, false, true, false}, "accumulation (no such buffer here)"},
    {{true, true, true, true}, "everything"},
    {{false, false, false, false}, "nothing"},
};

TEST_F(ColorNodesRender, TheSwitchesChooseTheBuffersOfOneClear) {
    Target target;
    ASSERT_TRUE(target.complete());
    for (const ClearCase& c : clearCases) {
        SCOPED_TRACE(c.what);
        OldClearNode node;
        setSwitches(node, c.switches);
        // Primed again for each case, because the case before may have cleared the buffers.
        prime();
        node.render();
        // Without a colour source the colour buffer is cleared to opaque black.
        const Rgba8 black{0, 0, 0, 255};
        EXPECT_EQ(KyTest::readPixel(5, 3), c.switches[0] ? black : primedColour);
        EXPECT_NEAR(depthAt(5, 3), c.switches[1] ? clearDepth : primedDepth, depthTolerance);
        EXPECT_EQ(stencilAt(5, 3), c.switches[3] ? clearStencil : primedStencil);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(ColorNodesRender, TheClearColourTakesTheSourcesAlpha) {
    Target target;
    prime();
    OldClearNode node;
    auto rgba = makeSource("rgba");
    // Alpha 0 sets this apart from the source drawn alone, which would store 255.
    setValues(*rgba, {1, 0, 0, 0});
    connect(node, *rgba);
    node.render();
    EXPECT_EQ(KyTest::readPixel(1, 6), (Rgba8{255, 0, 0, 0}));
    EXPECT_NEAR(depthAt(1, 6), clearDepth, depthTolerance);
    const std::array<float, 4> expected{1, 0, 0, 0};
    EXPECT_EQ(clearColourInGl(), expected);
    const std::array<float, 4> cached{glStateCache.clearColor[0], glStateCache.clearColor[1],
                                      glStateCache.clearColor[2], glStateCache.clearColor[3]};
    // The cache must hold the same colour as GL after the node has cleared.
    EXPECT_EQ(cached, expected);
}

TEST_F(ColorNodesRender, NothingToClearMakesNoGlCall) {
    Target target;
    prime();
    OldClearNode node;
    CountingSource source;
    connect(node, source);
    setSwitches(node, {false, false, false, false});
    {
        // The counter's scope holds the render call alone, so the setup before it and the reads
        // after it aren't counted.
        KyTest::GlCallCounter counter;
        node.render();
        EXPECT_EQ(counter.total(), 0u);
    }
    EXPECT_EQ(source.asked, 0);
    // White is what priming left, so the node hasn't touched the clear colour either.
    const std::array<float, 4> white{1, 1, 1, 1};
    EXPECT_EQ(clearColourInGl(), white);
    EXPECT_EQ(KyTest::readPixel(4, 4), primedColour);
}

TEST_F(ColorNodesRender, WithoutTheColourBufferTheSourceIsNotAsked) {
    Target target;
    prime();
    OldClearNode node;
    CountingSource source;
    connect(node, source);
    setSwitches(node, {false, true, false, false});
    {
        KyTest::GlCallCounter counter;
        node.render();
        // With the colour switch off the clear colour isn't set at all, not even to black.
        EXPECT_EQ(counter.count("glClearColor"), 0u);
    }
    EXPECT_EQ(source.asked, 0);
    EXPECT_EQ(KyTest::readPixel(4, 4), primedColour);
    EXPECT_NEAR(depthAt(4, 4), clearDepth, depthTolerance);

    // Switched on, it is asked once per clear.
    node.clearsColor().setValue(true);
    node.render();
    EXPECT_EQ(source.asked, 1);
    const Rgba8 green = KyTest::readPixel(4, 4);
    EXPECT_EQ(green.r, 0);
    EXPECT_EQ(green.g, 255);
    // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
    EXPECT_NEAR(green.a, 128, 1);
}

TEST_F(ColorNodesRender, AnEmptySinkClearsToOpaqueBlack) {
    Target target;
    prime();
    OldClearNode node;
    ASSERT_TRUE(node.colorInput().addSink()); // a sink, but no source in it
    node.render();
    EXPECT_EQ(KyTest::readPixel(0, 0), (Rgba8{0, 0, 0, 255}));
    const std::array<float, 4> black{0, 0, 0, 1};
    EXPECT_EQ(clearColourInGl(), black);
}

} // namespace

} // namespace color_nodes_render_test
