// The scene frame-buffer nodes on a context: the scaled target, colour passes only, once per frame
// with the first state, background before scene, freeze, and the wrap node over unmultisampled and
// multisampled frame-buffer nodes.

#include "target_test_support.h"

#include "effect/nodes/texture/fbo_nodes.h"
#include "effect/nodes/texture/scene_fbo_nodes.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace scene_fbo_test {

using namespace TargetTest;

namespace {

// Tests here change the cached viewport, from which the scene node takes its size, so the fixture
// saves it before each test and puts it back afterwards.
class SceneFbo : public KyTest::GlRenderTest {
protected:
    void SetUp() override {
        GlRenderTest::SetUp();
        saved_ = glStateCache.viewport;
    }
    void TearDown() override {
        // Restored before the base tears down, while the context is still there.
        glStateCache.setViewport(saved_);
        GlRenderTest::TearDown();
    }

    // A state with nothing but its pass mode set; callers keep it in a variable because they hand
    // it to the nodes as an lvalue.
    static SceneState pass(std::uint32_t mode) {
        SceneState state;
        state.mode = mode;
        return state;
    }

private:
    GlStateCache::Box saved_;
};

TEST_F(SceneFbo, TheTargetIsTheViewportTimesTheScale) {
    struct Case {
        float scale;
        GlStateCache::Box viewport;
        std::int32_t width;
        std::int32_t height;
    };
    // 1280 * 0.5 = 640 and 720 * 0.5 = 360. The sign of the scale is ignored, a scale of 0 still
    // leaves a target of 1 by 1, and the viewport's offset (3, 4) does not count towards the size.
    const Case cases[] = {{0.5f, {0, 0, 1280, 720}, 640, 360},
                          {-0.5f, {0, 0, 1280, 720}, 640, 360},
                          {0.0f, {0, 0, 1280, 720}, 1, 1},
                          {1.0f, {3, 4, 100, 50}, 100, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // Set before activation, because the target is inspected right after it without any fbo()
        // call.
        glStateCache.setViewport(c.viewport);
        SceneFboNode node;
        dynamic_cast<FloatPropBase&>(*node.staticProp(SceneFboNodeSlots::scale)).setValue(c.scale);
        node.setActive(true);
        const auto texture = node.target().texture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ((std::vector<int>{texture->width(), texture->height()}),
                  (std::vector<int>{c.width, c.height}));
    }
}

TEST_F(SceneFbo, AskedInsideA512TargetItTakesThatSize) {
    ClearScene scene;
    SceneFboNode node;
    ASSERT_TRUE(connect(node, SceneFboNodeSlots::scene, scene));
    // Activated under the outer viewport, so the node has to change its size when it is asked from
    // inside the other target.
    node.setActive(true);
    ClearDraw inner;
    // Runs while the outer node draws, when the viewport is that of the outer target, 512 by 512
    // by default.
    inner.during = [&] {
        SceneState state = pass(SceneState::NormalPass);
        node.fbo(state);
    };
    FboNode outer;
    ASSERT_TRUE(connect(outer, FboNodeSlots::draw, inner));
    outer.setActive(true);
    // Asking for the texture makes the outer node draw, which calls the lambda above.
    outer.texture();
    EXPECT_EQ(node.target().settings().width, 512);
    EXPECT_EQ(node.target().settings().height, 512);
    EXPECT_EQ(scene.modes.size(), 1u);
}

TEST_F(SceneFbo, OnlyColourPassesRenderAndOnlyTheFirstStateOfAFrame) {
    // Shared by the scene and the background, so that it records their order relative to each
    // other.
    std::vector<std::string> order;
    ClearScene scene;
    scene.log = &order;
    ClearDraw background({0, 1, 0, 1});
    background.log = &order;
    SceneFboNode node;
    ASSERT_TRUE(connect(node, SceneFboNodeSlots::scene, scene));
    ASSERT_TRUE(connect(node, SceneFboNodeSlots::draw, background));
    node.setActive(true);
    for (std::uint32_t mode :
         {SceneState::InitPass, SceneState::DepthPass, SceneState::PerspectiveVariancePass,
          SceneState::OrthographicVariancePass}) {
        SceneState state = pass(mode);
        // A pass without colour still gets the texture; it just causes no drawing.
        EXPECT_EQ(node.fbo(state), node.target().texture());
    }
    EXPECT_TRUE(scene.modes.empty());
    // The second state has a different mode but falls in the same frame, so it gets the existing
    // picture. The passes refused above have not used up the frame's one rendering.
    for (std::uint32_t mode :
         {SceneState::NormalPass | SceneState::InitPass, std::uint32_t(SceneState::NormalPass)}) {
        SceneState state = pass(mode);
        node.fbo(state);
    }
    // 3 is NormalPass (2) together with InitPass (1): the mode reaches the scene as it was given,
    // and the plain 2 of the second call is absent.
    EXPECT_EQ(scene.modes, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(order, (std::vector<std::string>{"background", "scene"}));
    EXPECT_EQ(scene.seen[0].frameBuffer, node.target().frameBuffer()->id());
    nextFrame({&node});
    SceneState state = pass(SceneState::NormalPass);
    node.fbo(state);
    // A new frame allows one more rendering, this time with the plain normal pass.
    EXPECT_EQ(scene.modes, (std::vector<std::uint32_t>{3, 2}));
}

TEST_F(SceneFbo, AFrozenNodeRendersAfterEachMakingAndEachChange) {
    ClearScene scene;
    SceneFboNode node;
    ASSERT_TRUE(connect(node, SceneFboNodeSlots::scene, scene));
    // Freezes the node: of the three frames below, the first draws and the other two reuse its
    // picture.
    dynamic_cast<IntPropBase&>(*node.dynamicProp(0)).setValue(2);
    node.setActive(true);
    for (int frame = 0; frame < 3; ++frame) {
        SceneState state = pass(SceneState::NormalPass);
        node.fbo(state);
        nextFrame({&node});
    }
    EXPECT_EQ(scene.modes.size(), 1u);
    // Reported changes override the freeze for one rendering.
    node.setPropsChanged(true);
    SceneState state = pass(SceneState::NormalPass);
    node.fbo(state);
    EXPECT_EQ(scene.modes.size(), 2u);
}

TEST_F(SceneFbo, TheSceneIsDrawnOverTheBackgroundAndTheStateComesBack) {
    ClearScene scene({0, 0, 1, 1});
    SceneFboNode node;
    // Four samples, so the node also has to resolve into the texture it returns, and the state
    // checks below cover that work too.
    dynamic_cast<BoundedIntPropBase&>(*node.staticProp(SceneFboNodeSlots::samples)).setValue(4);
    ASSERT_TRUE(connect(node, SceneFboNodeSlots::scene, scene));
    node.setActive(true);
    // A copy, not a reference, so it keeps the values from before the rendering.
    const GlStateCache before = glStateCache;
    SceneState state = pass(SceneState::NormalPass);
    const auto texture = node.fbo(state);
    // Two separate checks: the cache must hold its old values again, and real GL must agree with
    // the cache. The first alone would miss a GL call made behind the cache's back.
    EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>{});
    EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>{});
    const Rgba blue = texel(*texture, 2, 2);
    EXPECT_NEAR(blue[2], 1, 0.01);
    EXPECT_NEAR(blue[0], 0, 0.01);
}

TEST_F(SceneFbo, RenderIntoDrawsTheSceneAloneIntoTheCallersTarget) {
    for (bool withScene : {false, true}) {
        ClearScene scene;
        SceneFboNode node;
        SceneFboWrapNode wrap;
        if (withScene) {
            ASSERT_TRUE(connect(node, SceneFboNodeSlots::scene, scene));
        }
        // A depth pass, which fbo() would refuse to draw, is rendered here. The nodes are never
        // activated, so no target of their own is needed, and without a scene the calls do
        // nothing.
        SceneState state = pass(SceneState::DepthPass);
        node.renderInto(state);
        wrap.renderInto(state);
        EXPECT_EQ(scene.modes.size(), withScene ? 1u : 0u);
        // Rendering into the caller's target does not count as the node's evaluation for the
        // frame.
        EXPECT_FALSE(node.isEvaluated());
    }
}

TEST_F(SceneFbo, TheWrapNodeRendersIntoAnUnmultisampledFrameBufferNode) {
    ClearDraw red;
    FboNode wrapped;
    // Setting the width alone gives a 16 by 16 target, as the viewport check below shows.
    setBounded(wrapped, FboNodeSlots::width, 16);
    ASSERT_TRUE(connect(wrapped, FboNodeSlots::draw, red));
    wrapped.setActive(true);
    ClearScene scene({0, 0, 1, 1});
    SceneFboWrapNode wrap;
    ASSERT_TRUE(connect(wrap, SceneFboWrapNodeSlots::frameBuffer, wrapped));
    ASSERT_TRUE(connect(wrap, SceneFboWrapNodeSlots::scene, scene));
    SceneState depth = pass(SceneState::DepthPass);
    // For a depth pass the wrap node hands out the wrapped texture but leaves the scene undrawn.
    EXPECT_EQ(wrap.fbo(depth), wrapped.texture());
    EXPECT_TRUE(scene.modes.empty());
    SceneState colour = pass(SceneState::NormalPass);
    const auto texture = wrap.fbo(colour);
    EXPECT_EQ(texture, wrapped.texture());
    // A repeated request in the same frame must not draw the scene again.
    wrap.fbo(colour);
    EXPECT_EQ(scene.modes.size(), 1u);
    ASSERT_EQ(scene.seen.size(), 1u);
    EXPECT_EQ(scene.seen[0].frameBuffer, wrapped.frameBuffer()->id());
    EXPECT_EQ(scene.seen[0].viewport, (GlStateCache::Box{0, 0, 16, 16}));
    // The wrapped node's own content is red, so blue here means that the scene was drawn after it
    // into the same texture.
    EXPECT_NEAR(texel(*texture, 4, 4)[2], 1, 0.01);
}

TEST_F(SceneFbo, TheWrapNodeOverAMultisampledOrMissingNodeHandsOutNothing) {
    ClearScene scene;
    FboNode multisampled;
    setBounded(multisampled, FboNodeSlots::width, 16);
    setBounded(multisampled, FboNodeSlots::samples, 4);
    multisampled.setActive(true);
    // Never activated, so it stands for a node that has no frame buffer to offer.
    FboNode inactive;
    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (Node* wrapped : {static_cast<Node*>(&multisampled), static_cast<Node*>(&inactive)}) {
        SceneFboWrapNode wrap;
        ASSERT_TRUE(connect(wrap, SceneFboWrapNodeSlots::frameBuffer, *wrapped));
        ASSERT_TRUE(connect(wrap, SceneFboWrapNodeSlots::scene, scene));
        SceneState colour = pass(SceneState::NormalPass);
        EXPECT_EQ(wrap.fbo(colour), nullptr);
    }
    SceneFboWrapNode unconnected;
    SceneState colour = pass(SceneState::NormalPass);
    EXPECT_EQ(unconnected.fbo(colour), nullptr);
    // Checked after all three cases: whenever null is handed out, the scene is not drawn either.
    EXPECT_TRUE(scene.modes.empty());
}

} // namespace

} // namespace scene_fbo_test
