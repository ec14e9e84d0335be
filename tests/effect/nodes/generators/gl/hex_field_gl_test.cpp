// The hex field on the driver, seen from straight above through an orthographic view that puts
// the field's shorter side across the target: the columns' colours from the colour image and the
// places left empty, the frame ring, the height state approaching the height image at two frame
// rates and starting again after a shape change, one update per frame however many passes draw
// the field, and the GL state and divisors it leaves.

#include "effect/core/math/matrix4.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/scene/render_statics.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/generators/hex_field_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/core/node_test_support.h"
#include "tests/effect/nodes/post/gl/post_render_support.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hex_field_gl_test {

using namespace Kyed::Effect;
using KyTest::Rgba8;
using Slots = HexFieldNodeSlots;

namespace {

constexpr int side = 64;
constexpr std::uint64_t wallStart = 5000000;
const Rgba8 backdrop{0, 0, 255, 255};
const Rgba8 red{255, 0, 0, 255};
const Rgba8 green{0, 255, 0, 255};

using TextureNode = NodeTest::TestTexture<Texture2dSource>;

// A colour image of columns x rows columns, two texels a side each: red rows and green rows.
std::shared_ptr<Ky::Texture> rowImage(int columns, int rows) {
    return PostTest::image2d(2 * columns, 2 * rows,
                             [](int, int y) { return (y / 2) % 2 == 0 ? red : green; });
}

// A height image of one grey level.
std::shared_ptr<Ky::Texture> flatImage(std::uint8_t level) {
    return PostTest::image2d(4, 4, [level](int, int) { return Rgba8{level, level, level, 255}; });
}

bool near(const Rgba8& a, const Rgba8& b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

class HexFieldGl : public KyTest::GlRenderTest {
protected:
    void SetUp() override {
        KyTest::GlRenderTest::SetUp();
        if (IsSkipped())
            return;
        colors_.texture_ = rowImage(5, 5);
        heights_.texture_ = flatImage(191);
        node_ = std::make_unique<HexFieldNode>();
        ASSERT_TRUE(colors_.connect(node_->input(Slots::images)->sink(0)));
        ASSERT_TRUE(heights_.connect(node_->input(Slots::images)->sink(1)));
        // The columns show their colour map's colour alone: full ambient light, no emission,
        // no highlight.
        node_->setting<Slots::emission>().setValue(0);
        node_->setting<Slots::specular>().setValue(0);
        node_->initOnce();
        node_->setActive(true);
    }
    void TearDown() override {
        if (node_)
            node_->setActive(false);
        node_.reset();
        KyTest::GlRenderTest::TearDown();
    }

    // One frame at wall-clock ms since the start, drawn by the passes in order, from above;
    // returns the pixels.
    std::vector<Rgba8> frame(std::uint64_t ms,
                             const std::vector<std::uint32_t>& passes = {SceneState::NormalPass}) {
        KyTest::TextureTarget target(side, side);
        glStateCache.setClearColor4f(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Kyed::RenderStatics::beginFrame(ms, wallStart + ms);
        node_->setEvaluated(false);
        const Matrix4 projection = orthoMatrix(-1, 1, -1, 1, -50, 50);
        for (const std::uint32_t mode : passes) {
            SceneState state;
            state.mode = mode;
            std::copy(projection.begin(), projection.end(), state.projection);
            std::fill(state.ambientColor, state.ambientColor + 4, 1.0f);
            beforeDraw_ = glStateCache;
            node_->drawScene(state);
            afterDraw_ = glStateCache;
            stateModelview_ = matrixFromArray(state.modelview);
        }
        return KyTest::readPixels(0, 0, side, side);
    }

    // The pixel under a field point in units of s = 1 / min(columns, rows) from the field's
    // lower left corner, for a grid whose shorter side spans the target.
    static Rgba8 under(const std::vector<Rgba8>& pixels, float x, float y, float s) {
        const int px = std::clamp(int(x * s * side / 2), 0, side - 1);
        const int py = std::clamp(int(y * s * side / 2), 0, side - 1);
        return pixels[std::size_t(py * side + px)];
    }

    // The height of every column in the current height state (its target plus its offset).
    std::vector<float> heightState() {
        const std::shared_ptr<Ky::Texture>& state = node_->heights();
        std::vector<float> texels(std::size_t(state->width() * state->height() * 4));
        const std::uint32_t saved = glStateCache.textureBinding(GL_TEXTURE_2D);
        glStateCache.bindTexture(GL_TEXTURE_2D, state->id());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        glStateCache.bindTexture(GL_TEXTURE_2D, saved);
        std::vector<float> heights;
        const HexField::Grid& grid = node_->grid();
        for (std::int32_t row = 0; row < grid.rows; ++row) {
            for (std::int64_t k = 0; k < HexField::rowColumns(node_->layout(), grid, row); ++k) {
                const float* texel = &texels[std::size_t((row * grid.columns + k) * 4)];
                heights.push_back(texel[0] + texel[3]);
            }
        }
        return heights;
    }

    // The largest distance of a height from target.
    float farthest(float target) {
        float most = 0;
        for (const float height : heightState())
            most = std::max(most, std::fabs(height - target));
        return most;
    }

    TextureNode colors_;
    TextureNode heights_;
    std::unique_ptr<HexFieldNode> node_;
    GlStateCache beforeDraw_;
    GlStateCache afterDraw_;
    Matrix4 stateModelview_{};
};

TEST_F(HexFieldGl, EachColumnShowsItsRowsHue) {
    glStateCache.setActiveTexture(2); // the map passes read their images on unit 0 all the same
    const std::vector<Rgba8> pixels = frame(0);
    EXPECT_EQ(glStateCache.activeTexture, 2u);
    glStateCache.setActiveTexture(0);
    ASSERT_EQ(node_->grid(), (HexField::Grid{5, 5}));
    // Even rows hold five columns at x = 1, 3, ..., odd rows four at 2, 4, ...; row r at y = 2r + 1.
    for (int row = 0; row < 5; ++row) {
        for (int k = 0; k < (row % 2 == 0 ? 5 : 4); ++k) {
            const float x = float(row % 2 == 0 ? 1 + 2 * k : 2 + 2 * k);
            const Rgba8 seen = under(pixels, x, float(2 * row + 1), 0.2f);
            EXPECT_TRUE(near(seen, row % 2 == 0 ? red : green))
                << "row " << row << " column " << k << ": " << seen;
        }
    }
    EXPECT_EQ(stateModelview_, identityMatrix4) << "the state's matrix comes back";
}

TEST_F(HexFieldGl, TheLargeHexagonLeavesItsCornersAndShowsItsFrame) {
    node_->staticSetting<Slots::layout>().setValue(HexField::LargeHexagon);
    node_->staticSetting<Slots::frameWidth>().setValue(0.1f);
    node_->notifyStaticPropChanged(node_->staticProp(Slots::layout));
    const std::vector<Rgba8> pixels = frame(0);
    // Row 0 holds three columns at x = 3, 5, 7: the cells at 1 and 9 are empty.
    EXPECT_TRUE(near(under(pixels, 1, 1.4f, 0.2f), backdrop)) << under(pixels, 1, 1.4f, 0.2f);
    EXPECT_TRUE(near(under(pixels, 9, 1.4f, 0.2f), backdrop)) << under(pixels, 9, 1.4f, 0.2f);
    EXPECT_TRUE(near(under(pixels, 5, 9, 0.2f), red)) << "the middle row's middle column";
    EXPECT_TRUE(near(under(pixels, 4, 3, 0.2f), green));
    // The frame's band below the bottom row, in the columns' dark front colour.
    for (const float x : {4.0f, 5.0f, 6.0f}) {
        const Rgba8 band = under(pixels, x, 0.5f, 0.2f);
        EXPECT_TRUE(band.r < 40 && band.g < 40 && band.b < 40) << x << ": " << band;
    }
    // Without a frame width, the band shows the columns' colour there instead.
    node_->staticSetting<Slots::frameWidth>().setValue(0);
    node_->notifyStaticPropChanged(node_->staticProp(Slots::frameWidth));
    EXPECT_TRUE(near(under(frame(0), 5, 0.5f, 0.2f), red));
}

TEST_F(HexFieldGl, HeightsApproachTheImageAndHoldAtAnyFrameRate) {
    const float target = 191.0f / 255.0f;
    for (const std::uint64_t perSecond : {10u, 100u}) {
        SCOPED_TRACE(std::to_string(perSecond) + " updates per second");
        node_->setActive(false);
        node_->setActive(true);
        const std::uint64_t step = 1000 / perSecond;
        frame(0);
        EXPECT_LT(farthest(0), 0.01f) << "the heights start at 0";
        std::uint64_t ms = step;
        for (; ms < 3000; ms += step)
            frame(ms);
        frame(3000);
        EXPECT_LT(farthest(target), 1.0f / 64);
        for (ms = 3000 + step; ms <= 6000; ms += step)
            frame(ms);
        EXPECT_LT(farthest(target), 1.0f / 64) << "held";
    }
}

TEST_F(HexFieldGl, AShapeChangeRestartsTheHeights) {
    const float target = 191.0f / 255.0f;
    for (std::uint64_t ms = 0; ms <= 4000; ms += 100)
        frame(ms);
    ASSERT_LT(farthest(target), 1.0f / 64);
    const std::uint64_t setUps = node_->setUpCount();
    node_->setting<Slots::sideHeight>().setValue(0.5f);
    node_->notifyDynamicPropChanged(node_->dynamicProp(Slots::sideHeight));
    frame(4100);
    EXPECT_EQ(node_->setUpCount(), setUps + 1);
    EXPECT_LT(farthest(0), 0.01f);
    frame(5000);
    EXPECT_GT(farthest(0), 0.2f) << "rising again";
}

TEST_F(HexFieldGl, ADepthAndAColourPassRunOneUpdate) {
    frame(0);
    const std::uint64_t updates = node_->updateCount();
    KyTest::GlCallCounter calls;
    frame(100, {SceneState::DepthPass, SceneState::NormalPass});
    EXPECT_EQ(node_->updateCount(), updates + 1);
    // The update's two map passes, and one instanced draw per pass.
    EXPECT_EQ(calls.count("glDrawArrays"), 2u);
    EXPECT_EQ(calls.count("glDrawArraysInstancedARB"), 2u);
    const std::vector<KyTest::GlCall> draws = calls.callsOf("glDrawArraysInstancedARB");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args[2], 18) << "the depth pass draws the crossed quads with their cap";
    EXPECT_EQ(draws[1].args[2], 84) << "the colour pass the bevelled columns";
    EXPECT_EQ(draws[1].args[3], 23) << "every column";
}

TEST_F(HexFieldGl, LeavesTheStateAndTheDivisorsAsFound) {
    const std::vector<Rgba8> plain = frame(0);
    glStateCache.setCullFaceEnabled(true);
    for (std::uint32_t location = 0; location < 4; ++location)
        glStateCache.setVertexAttribDivisor(location, 2);
    node_->setting<Slots::colorShape>().setValue(3); // turns culling off while it draws
    frame(40);
    node_->setting<Slots::colorShape>().setValue(0);
    EXPECT_EQ(frame(80), plain) << "drawn alike whatever divisors it finds";
    EXPECT_EQ(KyTest::differencesBetween(beforeDraw_, afterDraw_), std::vector<std::string>());
    EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>());
    for (std::uint32_t location = 0; location < 4; ++location) {
        EXPECT_EQ(glStateCache.vertexAttribDivisor(location), 2) << location;
        glStateCache.setVertexAttribDivisor(location, 0);
    }
    glStateCache.setCullFaceEnabled(false);
}

TEST_F(HexFieldGl, AColourImageUnderTwoTexelsDrawsNothing) {
    colors_.texture_ = PostTest::image2d(1, 8, [](int, int) { return red; });
    KyTest::GlCallCounter calls;
    const std::vector<Rgba8> pixels = frame(0);
    EXPECT_EQ(calls.count("glDrawArraysInstancedARB"), 0u);
    EXPECT_TRUE(near(pixels[std::size_t(32 * side + 32)], backdrop));
    EXPECT_FALSE(node_->grid().drawable());
}

} // namespace

} // namespace hex_field_gl_test
