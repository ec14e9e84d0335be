// The knot node on a GL context: the default tube seen from four units away under a perspective
// projection covers the pixel of its curve's first point and leaves the corners clear; the
// sequence position picks and cross-fades solid textures; the program record is shared while a
// node holds it; the tube is rebuilt once per frame however many passes draw it, without
// allocating after the first frame; and the GL state comes back as it was.

#include "base/allocation.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/generators/knot_node.h"
#include "effect/nodes/generators/knot_shaders.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/core/solid_texture_source.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace knot_gl_test {

using namespace Kyed::Effect;
using KyTest::Rgba8;
using Slots = KnotNodeSlots;
using NodeTest::SolidTexture;

namespace {

constexpr int side = 64;
constexpr float fovy = 60;
constexpr float distance = 4;

const Rgba8 red{220, 0, 0, 255};
const Rgba8 green{0, 220, 0, 255};
const Rgba8 blue{0, 0, 220, 255};

// The pixel the point (x, y, z) of the knot's space lands on.
std::pair<int, int> pixelOf(float x, float y, float z) {
    // One over the tangent of half the view angle, about 1.732 for 60 degrees, is the scale
    // perspectiveMatrix applies on both axes at aspect 1. The first point (1, 0, 0.75) has depth
    // 3.25, so x becomes 0.533 and lands on pixel 49, while y stays 0 and lands on 32.
    const float f = 1 / std::tan(fovy / 2 * 3.14159265f / 180);
    const float depth = distance - z;
    // The range -1 to 1 maps to 0 to side, rounded down; a coordinate of exactly 1 would give 64,
    // one past the last pixel.
    auto toPixel = [](float ndc) { return int((ndc + 1) / 2 * side); };
    return {toPixel(f * x / depth), toPixel(f * y / depth)};
}

class KnotGl : public KyTest::GlRenderTest {
protected:
    void SetUp() override {
        KyTest::GlRenderTest::SetUp();
        // A skip in the base SetUp only returns from that call, so the derived one has to stop
        // here itself before it touches GL.
        if (IsSkipped())
            return;
        for (const Rgba8& colour : {red, green, blue})
            textures_.push_back(std::make_unique<SolidTexture>(colour));
        node_->initOnce();
        node_->setActive(true);
    }
    void TearDown() override {
        // The sharing test resets node_ itself, so it can be null here. Deactivation comes before
        // the base TearDown, while the fixture is still up.
        if (node_)
            node_->setActive(false);
        KyTest::GlRenderTest::TearDown();
    }

    // Each call appends one sink and links the texture to it, so the order of the calls is the
    // order of the sequence.
    void connect(SolidTexture& texture) {
        Input& input = *node_->input(Slots::textures);
        ASSERT_TRUE(input.addSink());
        ASSERT_TRUE(texture.connect(input.sink(input.sinkCount() - 1)));
    }

    // A new frame drawn by passes passes of the given mode, seen from distance units up the z
    // axis; returns the target's pixels.
    std::vector<Rgba8> frame(int passes = 1, std::uint32_t mode = SceneState::NormalPass) {
        // Declared first so that it outlives the draws and the read at the end: the returned
        // pixels are read before the target is destroyed.
        KyTest::TextureTarget target(side, side);
        glStateCache.setClearColor4f(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glStateCache.setMatrixMode(GL_PROJECTION);
        // The view angle, the square aspect and the distance must match what pixelOf assumes, or
        // the tests sample the wrong pixels.
        glLoadMatrixf(perspectiveMatrix(fovy, 1, 0.1f, 10).data());
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(translationMatrix(0, 0, -distance).data());
        SceneState state;
        state.mode = mode;
        // Marks the node as due for evaluation once, before the loop, so several passes count as
        // one frame and should cost one rebuild.
        node_->setEvaluated(false);
        // Taken after the clear and the matrix setup, so a difference from afterDraw_ can only
        // come from drawScene.
        beforeDraw_ = glStateCache;
        const std::uint64_t allocations = totalAllocationCount();
        for (int pass = 0; pass < passes; ++pass)
            node_->drawScene(state);
        // Read before the second state copy and the pixel read, so that only allocations made
        // during the passes count.
        drawAllocations_ = totalAllocationCount() - allocations;
        afterDraw_ = glStateCache;
        glLoadIdentity();
        glStateCache.setMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glStateCache.setMatrixMode(GL_MODELVIEW);
        return KyTest::readPixels(0, 0, side, side);
    }

    // Rows are stored one after the other: pixel (49, 32) is element 32 * 64 + 49 = 2097. The
    // reference is valid only as long as the vector.
    static const Rgba8& at(const std::vector<Rgba8>& pixels, std::pair<int, int> xy) {
        return pixels[std::size_t(xy.second * side + xy.first)];
    }
    // Returns a copy, because callers pass the temporary result of frame().
    static Rgba8 firstPoint(const std::vector<Rgba8>& pixels) {
        return at(pixels, pixelOf(1, 0, 0.75f));
    }

    std::unique_ptr<KnotNode> node_ = std::make_unique<KnotNode>();
    // Made once the context is current.
    std::vector<std::unique_ptr<SolidTexture>> textures_;
    GlStateCache beforeDraw_;
    GlStateCache afterDraw_;
    std::uint64_t drawAllocations_ = 0;
};

TEST_F(KnotGl, TheTubeCoversItsFirstPointAndLeavesTheCornersAndTheState) {
    connect(*textures_[0]);
    const std::vector<Rgba8> pixels = frame();
    const Rgba8 covered = firstPoint(pixels);
    EXPECT_GT(covered.r, 200);
    EXPECT_LT(covered.g + covered.b, 10);
    const std::pair<int, int> corners[] = {
        {0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}};
    for (std::pair<int, int> corner : corners) {
        const Rgba8 background = at(pixels, corner);
        // The channels are unsigned, so a zero sum means that each is zero, the clear colour.
        EXPECT_EQ(background.r + background.g + background.b, 0);
    }
    EXPECT_EQ(KyTest::differencesBetween(beforeDraw_, afterDraw_), std::vector<std::string>());
}

TEST_F(KnotGl, ThePositionPicksAndCrossFadesTheSequence) {
    for (const auto& texture : textures_)
        connect(*texture);
    struct Case {
        float position;
        Rgba8 expected;
    };
    // Three sinks: 3 shows the first again; 4.5 is halfway from the second to the third.
    const Case cases[] = {
        {0, red}, {1, green}, {2, blue}, {3, red}, {4.5f, {0, 110, 110, 255}},
    };
    // Positions wrap by the sink count: 4.5 lies between 4, which wraps to green, and 5, which
    // wraps to blue, and half of 220 from each gives 110.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        node_->setting<Slots::sequencePosition>().setValue(c.position);
        const Rgba8 shown = firstPoint(frame());
        EXPECT_NEAR(shown.r, c.expected.r, 3);
        EXPECT_NEAR(shown.g, c.expected.g, 3);
        EXPECT_NEAR(shown.b, c.expected.b, 3);
    }
}

TEST_F(KnotGl, OneSinkShowsItsTextureOnBothUnits) {
    connect(*textures_[2]);
    // Halfway between two positions both units contribute equally. Were the second one black, blue
    // would come out near 110 instead of 220.
    node_->setting<Slots::sequencePosition>().setValue(0.5f);
    const Rgba8 shown = firstPoint(frame());
    EXPECT_EQ(shown.r, 0);
    EXPECT_NEAR(shown.b, 220, 2);
}

TEST_F(KnotGl, TheMirrorFactorsGoToTheEvenPositionsUniform) {
    for (const auto& texture : textures_)
        connect(*texture);
    node_->staticSetting<Slots::mirrorFirst>().setValue(true);
    const std::uint32_t program = node_->shaders()->program->id();
    struct Case {
        float position;
        float scale0[2], scale1[2], blend;
    };
    // The whole part of the position goes to unit 0, the next position to unit 1, and the fraction
    // is the blend. At 4.25 the even position 4 is on unit 0, which gets the -1; at 5.5 the even
    // position 6 is on unit 1, so the mirror moves there.
    const Case cases[] = {{4.25f, {-1, 1}, {1, 1}, 0.25f}, {5.5f, {1, 1}, {-1, 1}, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        node_->setting<Slots::sequencePosition>().setValue(c.position);
        frame();
        // The blend starts at -1, which no case expects, so a read that writes nothing cannot
        // pass.
        float scale0[2] = {}, scale1[2] = {}, blend = -1;
        glGetUniformfv(program, node_->shaders()->scales[0], scale0);
        glGetUniformfv(program, node_->shaders()->scales[1], scale1);
        glGetUniformfv(program, node_->shaders()->blendFactor, &blend);
        EXPECT_EQ(scale0[0], c.scale0[0]);
        EXPECT_EQ(scale0[1], c.scale0[1]);
        EXPECT_EQ(scale1[0], c.scale1[0]);
        EXPECT_EQ(scale1[1], c.scale1[1]);
        EXPECT_FLOAT_EQ(blend, c.blend);
    }
}

TEST_F(KnotGl, NodesShareOneProgramRecordWhileAnyHoldsIt) {
    // A weak pointer, so that the test itself does not keep the record alive.
    std::weak_ptr<KnotShaders> first = node_->shaders();
    {
        KnotNode other;
        other.initOnce();
        EXPECT_EQ(other.shaders(), node_->shaders());
    }
    // The other node is gone by now, and node_ still holds the record.
    EXPECT_FALSE(first.expired());
    node_->setActive(false);
    node_.reset();
    EXPECT_TRUE(first.expired());
    // With the old record expired, a new node has to obtain a live one again.
    KnotNode again;
    again.initOnce();
    EXPECT_NE(again.shaders(), nullptr);
}

TEST_F(KnotGl, OneRebuildPerFrameWithoutAllocatingAfterTheFirst) {
    connect(*textures_[0]);
    // The first frame may allocate, so its count is not checked.
    frame();
    EXPECT_EQ(node_->rebuildCount(), 1u);
    frame(3);
    EXPECT_EQ(drawAllocations_, 0u);
    EXPECT_EQ(node_->rebuildCount(), 2u);
    {
        KyTest::GlCallCounter calls;
        frame(3);
        // Every pass issues the full set of draws from the one rebuilt tube, 747 calls in all.
        EXPECT_EQ(calls.count("glDrawElements"), 3u * 249u);
    }
    EXPECT_EQ(node_->rebuildCount(), 3u);
    // A single ring leaves nothing to draw: the change still costs one rebuild, but neither pass
    // issues a draw call.
    node_->staticSetting<Slots::rings>().setValue(1);
    KyTest::GlCallCounter calls;
    frame(2);
    EXPECT_EQ(node_->rebuildCount(), 4u);
    EXPECT_EQ(calls.count("glDrawElements"), 0u);
}

TEST_F(KnotGl, ThePreparePassDrawsAndBuildsNothing) {
    // With a red texture connected, a black first point shows that the pass itself drew nothing,
    // not that a source was lacking.
    connect(*textures_[0]);
    const std::vector<Rgba8> pixels = frame(1, SceneState::InitPass);
    EXPECT_EQ(node_->rebuildCount(), 0u);
    EXPECT_EQ(firstPoint(pixels).r, 0);
}

} // namespace

} // namespace knot_gl_test
