// The twist-shiny node on a GL context: a cloud of two solid textures drawn into a 64 x 64 target
// under a perspective projection; its caches (blurred level chains, particles), when they are
// dropped, the first draw after an activation, which allocates nothing, and the GL state it
// leaves (only its additive blend function).

#include "tests/effect/core/solid_texture_source.h"
#include "tests/effect/nodes/flow/scene_probe.h"

#include "base/allocation.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/flow/twist_shiny_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace twist_shiny_gl_test {

using namespace FlowTest;
using KyTest::Rgba8;
using Slots = TwistShinyNodeSlots;
using NodeTest::SolidTexture;

namespace {

constexpr int side = 64;

class TwistShinyGl : public KyTest::GlRenderTest {
protected:
    void SetUp() override {
        KyTest::GlRenderTest::SetUp();
        if (IsSkipped())
            return;
        red_ = std::make_unique<SolidTexture>(Rgba8{200, 20, 0, 255});
        blue_ = std::make_unique<SolidTexture>(Rgba8{0, 20, 200, 255});
        node_.staticSetting<Slots::count>().setValue(300);
        node_.staticSetting<Slots::levels>().setValue(4);
        node_.staticSetting<Slots::largestRadius>().setValue(4);
        node_.setting<Slots::size>().setValue(0.1f);
        node_.setting<Slots::fogDensity>().setValue(0);
        node_.initOnce();
        node_.setActive(true);
    }
    void TearDown() override {
        node_.setActive(false);
        KyTest::GlRenderTest::TearDown();
    }

    void connect(SolidTexture& texture) {
        Input& input = *node_.input(Slots::textures);
        ASSERT_TRUE(input.addSink());
        ASSERT_TRUE(texture.connect(input.sink(input.sinkCount() - 1)));
    }

    // Draws the cloud seen from z = 3 and returns the target's pixels; the cache as the draw found
    // it and left it stays in beforeDraw_ and afterDraw_.
    std::vector<Rgba8> draw(std::uint32_t mode = SceneState::NormalPass) {
        KyTest::TextureTarget target(side, side);
        glStateCache.setClearColor4f(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SceneState state = viewFromZ3(mode);
        beforeDraw_ = glStateCache;
        node_.drawScene(state);
        afterDraw_ = glStateCache;
        glStateCache.setMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glStateCache.setMatrixMode(GL_MODELVIEW);
        return KyTest::readPixels(0, 0, side, side);
    }
    // The scene state of a view from z = 3, GL's projection set to match.
    static SceneState viewFromZ3(std::uint32_t mode) {
        SceneState state;
        state.mode = mode;
        const Matrix4 projection = perspectiveMatrix(60, 1, 0.1f, 10);
        const Matrix4 camera = translationMatrix(0, 0, -3);
        std::copy(projection.begin(), projection.end(), state.projection);
        std::copy(camera.begin(), camera.end(), state.modelview);
        // The particle program applies GL's projection to the eye-space positions.
        glStateCache.setMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.data());
        glStateCache.setMatrixMode(GL_MODELVIEW);
        return state;
    }

    TwistShinyNode node_;
    // Made once the context is current.
    std::unique_ptr<SolidTexture> red_;
    std::unique_ptr<SolidTexture> blue_;
    GlStateCache beforeDraw_;
    GlStateCache afterDraw_;
};

// A scene shown again: the node released and activated builds its blurred chains and particles
// again, and the draw that does so takes nothing from the heap.
TEST_F(TwistShinyGl, TheFirstDrawAfterAnActivationAllocatesNothing) {
    const std::uint64_t counted = totalAllocationCount();
    ::operator delete(::operator new(1)); // a call, unlike a new-expression, is never elided
    if (totalAllocationCount() == counted)
        GTEST_SKIP() << "this build keeps the system's allocation functions and counts nothing";
    connect(*red_);
    connect(*blue_);
    KyTest::TextureTarget target(side, side);
    SceneState state = viewFromZ3(SceneState::NormalPass);
    for (int activation = 0; activation < 3; ++activation) {
        const std::uint64_t before = totalAllocationCount();
        node_.setActive(false);
        node_.setActive(true);
        node_.drawScene(state);
        ASSERT_EQ(node_.chains().size(), 2u);
        if (activation > 0) {
            EXPECT_EQ(totalAllocationCount(), before) << "activation " << activation;
        }
    }
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

TEST_F(TwistShinyGl, TheCloudShowsBothTexturesAndLeavesOnlyItsBlendFunction) {
    connect(*red_);
    connect(*blue_);
    const std::vector<Rgba8> pixels = draw();
    ASSERT_EQ(node_.chains().size(), 2u);
    for (const auto& chain : node_.chains())
        EXPECT_EQ(chain.size(), 4u);
    EXPECT_EQ(node_.particles().size(), 300u);
    const auto reddish = std::count_if(pixels.begin(), pixels.end(),
                                       [](const Rgba8& p) { return p.r > 40 && p.b < p.r; });
    const auto bluish = std::count_if(pixels.begin(), pixels.end(),
                                      [](const Rgba8& p) { return p.b > 40 && p.r < p.b; });
    EXPECT_GT(reddish, 20);
    EXPECT_GT(bluish, 20);
    EXPECT_EQ(afterDraw_.blendSrc, GLenum(GL_ONE));
    EXPECT_EQ(afterDraw_.blendDst, GLenum(GL_ONE));
    GlStateCache expected = beforeDraw_;
    expected.blendSrc = afterDraw_.blendSrc;
    expected.blendDst = afterDraw_.blendDst;
    EXPECT_EQ(KyTest::differencesBetween(expected, afterDraw_), std::vector<std::string>());
}

TEST_F(TwistShinyGl, WithoutTexturesOrOutsideColourPassesNothingIsDrawnOrChanged) {
    const std::vector<Rgba8> none = draw();
    EXPECT_TRUE(node_.chains().empty());
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](const Rgba8& p) { return p.r == 0; }));
    EXPECT_EQ(KyTest::differencesBetween(beforeDraw_, afterDraw_), std::vector<std::string>());
    connect(*red_);
    for (std::uint32_t mode : {SceneState::InitPass, SceneState::DepthPass}) {
        const std::vector<Rgba8> pixels = draw(mode);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](const Rgba8& p) {
            return p.r == 0;
        })) << mode;
        EXPECT_EQ(KyTest::differencesBetween(beforeDraw_, afterDraw_), std::vector<std::string>());
    }
}

TEST_F(TwistShinyGl, CachesAreDroppedByWhatTheyDependOn) {
    connect(*red_);
    connect(*blue_);
    draw();
    ASSERT_EQ(node_.chains().size(), 2u);
    // The seed changes the particles alone.
    node_.staticSetting<Slots::seed>().setValue(9);
    node_.staticPropChanged(&node_.staticSetting<Slots::seed>());
    EXPECT_EQ(node_.chains().size(), 2u);
    EXPECT_TRUE(node_.particles().empty());
    draw();
    // The levels drop both.
    node_.staticSetting<Slots::levels>().setValue(1);
    node_.staticPropChanged(&node_.staticSetting<Slots::levels>());
    EXPECT_TRUE(node_.chains().empty());
    draw();
    ASSERT_EQ(node_.chains().size(), 2u);
    EXPECT_EQ(node_.chains()[0].size(), 1u);
    // Disconnecting a texture drops both; the next draw rebuilds from the one left.
    node_.input(Slots::textures)->sink(1)->detach();
    node_.notifyInputDisconnected(blue_.get(), Slots::textures, 1);
    EXPECT_TRUE(node_.chains().empty());
    EXPECT_TRUE(node_.particles().empty());
    const std::vector<Rgba8> pixels = draw();
    EXPECT_EQ(node_.chains().size(), 1u);
    EXPECT_TRUE(std::none_of(pixels.begin(), pixels.end(),
                             [](const Rgba8& p) { return p.b > 40 && p.r < p.b; }));
    // Released resources take both caches along.
    node_.setActive(false);
    EXPECT_TRUE(node_.chains().empty());
    EXPECT_TRUE(node_.particles().empty());
}

} // namespace

} // namespace twist_shiny_gl_test
