// The blended sequence drawer on a real context: which frames it holds and fetches as the position
// moves, the cross-fade it draws through its program and through fixed-function blending, the
// mask on unit 2, and the state it leaves.

#include "effect/nodes/texture/blended_sequence_drawer.h"
#include "gfx/binding/gl_features.h"
#include "gfx/shaders/program.h"
#include "tests/effect/nodes/texture/gl/solid_frames.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace blended_sequence_drawer_test {

namespace {

using Kyed::Effect::BlendedSequenceDrawer;
using KyTest::Rgba8;
using SequenceTest::SolidFrames;

// Small, as the frames have one colour each; the centre pixel (4, 4) stands for the picture and
// lies well away from the edges.
constexpr int size = 8;
const SequenceTest::Colour red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
    white{255, 255, 255, 255};

class BlendedSequenceDrawerTest : public KyTest::GlRenderTest {
protected:
    // The program passed in is empty on every call, so the tests look at the drawer's own one
    // through drawer.program().
    void draw(BlendedSequenceDrawer& drawer, Ky::Animation& frames, double position,
              const std::shared_ptr<Ky::Texture>& mask = nullptr) {
        std::shared_ptr<Ky::Program> program;
        drawer.draw(frames, false, program, -1, mask, position);
    }

    // The centre pixel of a size x size target after drawing at position (cleared to grey first).
    Rgba8 drawn(BlendedSequenceDrawer& drawer, Ky::Animation& frames, double position,
                const std::shared_ptr<Ky::Texture>& mask = nullptr) {
        // The target has to live until the pixel is read. The return value is read before the
        // target is destroyed, so the order holds.
        KyTest::TextureTarget target(size, size);
        // Grey is none of the frame colours, so a pixel that is still about 128 in each channel
        // means that nothing was drawn.
        glStateCache.setClearColor4f(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        draw(drawer, frames, position, mask);
        return KyTest::readPixel(size / 2, size / 2);
    }
};

// Allows for rounding in blending: half of 255 is 127.5, which may be stored as 127 or 128. The
// alpha channel is not compared.
void expectNear(const Rgba8& got, const Rgba8& want, int tolerance) {
    EXPECT_LE(std::abs(got.r - want.r), tolerance) << got << " vs " << want;
    EXPECT_LE(std::abs(got.g - want.g), tolerance) << got << " vs " << want;
    EXPECT_LE(std::abs(got.b - want.b), tolerance) << got << " vs " << want;
}

TEST_F(BlendedSequenceDrawerTest, HoldsTheSelectedFrameAndTheNext) {
    struct Case {
        double position;
        std::int32_t a, b;
        Rgba8 colour; // frames 0-3: red, green, blue, white
    };
    // The position times the number of frames gives x; its whole part selects A, the frame after
    // it is B, and the fraction is B's coverage. For 0.6875 x 4 = 2.75, red is 0.75 x 255 = 191
    // and blue stays 255. For 3.5 the next frame wraps round to 0.
    const Case cases[] = {
        {0.6875, 2, 3, {191, 191, 255, 255}}, // x = 2.75: white over blue with coverage 0.75
        {0.875, 3, 0, {255, 128, 128, 255}},  // x = 3.5: red over white with coverage 0.5
        {0.0, 0, 1, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        // Frames and drawer are new for each case, so the requests list holds just this draw's
        // fetches, A before B.
        SolidFrames frames(4, {red, green, blue, white});
        BlendedSequenceDrawer drawer(false, false);
        expectNear(drawn(drawer, frames, c.position), c.colour, 2);
        EXPECT_EQ(drawer.indexA(), c.a) << c.position;
        EXPECT_EQ(drawer.indexB(), c.b) << c.position;
        EXPECT_EQ(frames.requests, (std::vector<std::int32_t>{c.a, c.b}));
        EXPECT_EQ(frames.lastParams.minFilter, std::uint32_t(GL_LINEAR));
        EXPECT_EQ(frames.lastParams.wrapS, std::uint32_t(GL_CLAMP_TO_EDGE));
        EXPECT_FALSE(frames.lastParams.srgb);
    }
}

// Stepping forward turns the old B into A, so only the new B is fetched. The positions run past 1
// to cover the wrap: at k = 12 frames 0 and 1 are shown, and the one request is (12 + 1) % 12 = 1.
TEST_F(BlendedSequenceDrawerTest, StepsDecodeOneFrameEachAndStillPositionsNone) {
    SolidFrames frames(12, {red, green});
    BlendedSequenceDrawer drawer(false, false);
    KyTest::TextureTarget target(size, size);
    draw(drawer, frames, 0);
    for (int k = 1; k < 30; ++k) {
        frames.requests.clear();
        draw(drawer, frames, k / 12.0);
        EXPECT_EQ(frames.requests, (std::vector<std::int32_t>{(k + 1) % 12})) << "forward " << k;
        // 0.01 of 12 frames is 0.12 of a frame, which selects the same pair. The list is not
        // cleared before this draw, so a size of 1 means that it added nothing.
        draw(drawer, frames, k / 12.0 + 0.01);
        EXPECT_EQ(frames.requests.size(), 1u) << "staying " << k;
    }
    frames.requests.clear();
    // The loop ended at k = 29 with frames 5 and 6. Position 28 / 12 needs 4 and 5, so only 4 is
    // fetched.
    draw(drawer, frames, 28 / 12.0); // one frame back: the old A becomes B
    EXPECT_EQ(frames.requests, (std::vector<std::int32_t>{4}));
    const std::uint32_t b = drawer.frameB()->id();
    // Frame 6 is requested once more, as the step back did not keep it. Frame 5 must still be the
    // very same texture, which the comparison of ids shows.
    draw(drawer, frames, 29 / 12.0); // and forward again: B becomes A, the new B is fetched
    EXPECT_EQ(frames.requests, (std::vector<std::int32_t>{4, 6}));
    EXPECT_EQ(drawer.frameA()->id(), b);
}

TEST_F(BlendedSequenceDrawerTest, AFailedFrameBIsFetchedAgainAtTheNextDraw) {
    SolidFrames frames(4, {red, green});
    // At position 0 frame 1 is B, with a coverage of 0. The drawer still draws nothing without it,
    // so the grey stays.
    frames.failing = {1};
    BlendedSequenceDrawer drawer(false, false);
    expectNear(drawn(drawer, frames, 0), {128, 128, 128, 255}, 1); // nothing drawn
    frames.failing.clear();
    frames.requests.clear();
    expectNear(drawn(drawer, frames, 0), {255, 0, 0, 255}, 1);
    // Only the failed frame is asked for again; A was kept from the first draw.
    EXPECT_EQ(frames.requests, (std::vector<std::int32_t>{1}));
}

TEST_F(BlendedSequenceDrawerTest, DrawsNothingWithoutFramesOrViewport) {
    // With no frames there is no index to select, so the drawer must return before it requests
    // one.
    SolidFrames none(0, {red});
    BlendedSequenceDrawer drawer(false, false);
    expectNear(drawn(drawer, none, 0.3), {128, 128, 128, 255}, 1);
    EXPECT_TRUE(none.requests.empty());

    SolidFrames frames(2, {red});
    KyTest::TextureTarget target(size, size);
    glStateCache.setClearColor4f(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The viewport is emptied after the clear and restored before the pixel is read. This is why
    // the test sets up its own target and does not call drawn(), which clears and draws in one go.
    glStateCache.setViewport(0, 0, 0, size);
    draw(drawer, frames, 0);
    glStateCache.setViewport(0, 0, size, size);
    expectNear(KyTest::readPixel(size / 2, size / 2), {128, 128, 128, 255}, 1);
}

// The shader mix and the fixed-function mix of two solid frames at t = 0.5, without sRGB.
TEST_F(BlendedSequenceDrawerTest, ShaderAndFixedFunctionMixAlike) {
    // Position 0.25 of two frames is x = 0.5, half red and half blue, so 127.5 in each of the two
    // channels.
    const Rgba8 expected{128, 0, 128, 255};
    SolidFrames frames(2, {red, blue});
    BlendedSequenceDrawer shaded(false, false);
    const Rgba8 throughShader = drawn(shaded, frames, 0.25);
    ASSERT_TRUE(shaded.program());
    expectNear(throughShader, expected, 1);

    // The same drawing on a context posing as OpenGL 1.5 (the target is made before the pose).
    KyTest::TextureTarget target(size, size);
    glStateCache.setClearColor4f(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    BlendedSequenceDrawer fixed(false, false);
    {
        // Shaders became part of OpenGL with 2.0, so on this pose the drawer has to blend without
        // a program. The pose ends with the block, before the pixel is read.
        Ky::GlFeatures old = Ky::GlFeatures::fromStrings({"1.5 Mesa", "Mesa", "", ""});
        Ky::GlFeatureOverride oldDriver(old);
        draw(fixed, frames, 0.25);
    }
    EXPECT_FALSE(fixed.program());
    // Compared with the shader's pixel and not with the expected colour, so that the two ways are
    // held to each other.
    expectNear(KyTest::readPixel(size / 2, size / 2), throughShader, 1);
    // The one value deliberately left changed: the blend function.
    EXPECT_EQ(glStateCache.blendSrc, std::uint32_t(GL_SRC_ALPHA));
    EXPECT_EQ(glStateCache.blendDst, std::uint32_t(GL_ONE_MINUS_SRC_ALPHA));
}

TEST_F(BlendedSequenceDrawerTest, LeavesUnitsProgramAndMatricesAsFound) {
    SolidFrames frames(2, {red, blue});
    BlendedSequenceDrawer drawer(false, true);
    const auto mask = Ky::Texture::create2d(GL_RGBA8, 1, 1, KyTest::nearestTextureParams(), false);
    // Unit 3 is not one of the units 0 to 2 checked below, so a drawer that left another unit
    // active would be noticed.
    glStateCache.setActiveTexture(3);
    // Under this translation the picture would lie outside the view. A pixel that is no longer
    // grey therefore proves that the matrix was replaced while drawing.
    glTranslatef(100, 100, 0); // drawn under an identity model-view all the same
    // A copy and not a reference, as the drawing changes the global cache itself.
    const GlStateCache before = glStateCache;
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    const Rgba8 pixel = drawn(drawer, frames, 0.25, mask);
    EXPECT_NE(pixel, (Rgba8{128, 128, 128, 255}));
    EXPECT_EQ(glStateCache.activeTexture, before.activeTexture);
    EXPECT_EQ(glStateCache.program, before.program);
    for (std::uint32_t unit : {0u, 1u, 2u}) {
        EXPECT_EQ(glStateCache.textureBindingAtUnit(unit, GlStateCache::TextureTarget::Texture2d),
                  before.textureBindingAtUnit(unit, GlStateCache::TextureTarget::Texture2d));
    }
    float after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(modelview, modelview + 16));
    // The test undoes its own changes, the translation and the active unit, so they do not carry
    // over to later drawing.
    glLoadIdentity();
    glStateCache.setActiveTexture(0);
}

TEST_F(BlendedSequenceDrawerTest, MaskOnUnitTwoScalesThePicture) {
    SolidFrames frames(2, {white, white});
    // The mask lacks green, so white frames multiplied by it channel by channel must come out as
    // (255, 0, 255).
    SolidFrames maskColours(1, {{255, 0, 255, 255}});
    const auto mask = maskColours.frame(0, KyTest::nearestTextureParams(), nullptr);
    BlendedSequenceDrawer drawer(false, true);
    expectNear(drawn(drawer, frames, 0, mask), {255, 0, 255, 255}, 1);
    // Starts at a value that no sampler can have, so a query that fails and writes nothing cannot
    // pass for unit 2.
    std::int32_t unit = -1;
    glGetUniformiv(drawer.program()->id(), drawer.program()->uniformLocation("mask", false), &unit);
    EXPECT_EQ(unit, 2);
    // Holding the old program keeps its address in use, so the new one cannot be created at the
    // same place and look equal.
    const std::shared_ptr<Ky::Program> masked = drawer.program();
    drawer.setMask(false);
    ASSERT_TRUE(drawer.program());
    EXPECT_NE(drawer.program(), masked);
    // GL answers -1 for a name that is no active uniform, so the new program has no mask at all.
    // The mask is still passed to the draw below and must have no effect.
    EXPECT_EQ(drawer.program()->uniformLocation("mask", false), -1);
    expectNear(drawn(drawer, frames, 0, mask), {255, 255, 255, 255}, 1);
}

} // namespace

} // namespace blended_sequence_drawer_test
