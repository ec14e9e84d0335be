// The sky box on a GL context: six faces of solid colours around the viewer, seen through a
// perspective projection into a 64 x 64 target. The face ahead follows the camera's rotation and
// never its translation; passes other than colour passes draw nothing; the GL state comes back but
// for the blend function of the blending modes.

#include "tests/effect/core/solid_texture_source.h"
#include "tests/effect/nodes/flow/scene_probe.h"

#include "effect/core/math/matrix4.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/math/rotation_matrix.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/shader_sources.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/flow/sky_box_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace sky_box_gl_test {

using namespace FlowTest;
using KyTest::Rgba8;
using NodeTest::SolidTexture;

namespace {

// Draws a sky node into a small target and judges each draw by one pixel at its centre together
// with copies of the global state cache. The fixture feeds a solid colour to each face sink, so
// the pixel's colour tells which face lies ahead. Its draw helper copies the cache just before and
// just after drawScene, and tests that compare state read those two copies from the last draw. The
// final test draws with a node of its own, because the fixture's has all its faces connected.
constexpr int side = 64;

// The face colours, +X to -Z.
const std::array<Rgba8, 6> faceColours = {{{200, 0, 0, 255},
                                           {0, 200, 0, 255},
                                           {0, 0, 200, 255},
                                           {200, 200, 0, 255},
                                           {0, 200, 200, 255},
                                           {200, 0, 200, 255}}};

// A program source whose program never exists.
class NoProgram : public NodeImpl<ShaderProgramSource, Detail::EmptyTypes<void>,
                                  Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "no program"; }
    // Counts the request and returns an empty pointer, so a test can tell a node that asked and
    // got nothing from one that never asked.
    std::shared_ptr<Ky::Program> bind(std::uint32_t, std::uint32_t*) override {
        ++binds;
        return {};
    }
    std::shared_ptr<Ky::Program> program() override { return {}; }
    int binds = 0;
};

class SkyBoxGl : public KyTest::GlRenderTest {
protected:
    // The base set-up may skip the test, but a skip there ends only that function, so IsSkipped
    // must be checked here before the textures and the node are made.
    void SetUp() override {
        KyTest::GlRenderTest::SetUp();
        if (IsSkipped())
            return;
        sky_ = std::make_unique<SkyBoxNode>();
        for (std::uint32_t face = 0; face < 6; ++face) {
            faces_[face] = std::make_unique<SolidTexture>(faceColours[face]);
            ASSERT_TRUE(faces_[face]->connect(sky_->input(SkyBoxNodeSlots::faces)->sink(face)));
        }
        sky_->init();
    }

    // Draws the sky into a target cleared to `clear` with the model-view given and reads back the
    // target's centre; the cache as the draw found it
    // and left it stays in beforeDraw_ and afterDraw_.
    Rgba8 centreAfterDrawing(const Matrix4& modelview, std::uint32_t mode = SceneState::NormalPass,
                             const Rgba8& clear = {0, 0, 0, 255}) {
        KyTest::TextureTarget target(side, side);
        glStateCache.setClearColor4f(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SceneState state;
        state.mode = mode;
        // At 90 degrees and aspect 1 the view is as wide as twice the distance, so the centre
        // pixel lies far from the edges of the face ahead.
        const Matrix4 projection = perspectiveMatrix(90, 1, 0.1f, 10);
        std::copy(projection.begin(), projection.end(), state.projection);
        std::copy(modelview.begin(), modelview.end(), state.modelview);
        // Copied after the target and the clear colour are set, so that neither counts as a change
        // made by the draw.
        beforeDraw_ = glStateCache;
        sky_->drawScene(state);
        afterDraw_ = glStateCache;
        return KyTest::readPixel(side / 2, side / 2);
    }

    std::unique_ptr<SkyBoxNode> sky_;
    std::array<std::unique_ptr<SolidTexture>, 6> faces_;
    GlStateCache beforeDraw_;
    GlStateCache afterDraw_;
};

TEST_F(SkyBoxGl, TheFaceAheadTurnsWithTheCameraButNeverComesCloser) {
    // The modelview takes the world into eye space, where ahead is -Z. Turning 90 degrees about Y
    // takes +X to -Z, so face 0 is expected; turning -90 degrees about X takes +Y there, hence
    // face 2 for looking up.
    struct Case {
        const char* what;
        Matrix4 modelview;
        int face;
    };
    const Case cases[] = {
        {"looking down -Z", identityMatrix4, 5},
        {"moved away", translationMatrix(3, -2, 7), 5},
        {"turned 90 degrees about Y", rotationMatrix(90, {0, 1, 0}), 0},
        {"turned -90 degrees about Y", rotationMatrix(-90, {0, 1, 0}), 1},
        {"turned 180 degrees about Y and moved",
         product(translationMatrix(0, 0, -4), rotationMatrix(180, {0, 1, 0})), 4},
        {"looking up", rotationMatrix(-90, {1, 0, 0}), 2},
        {"looking down", rotationMatrix(90, {1, 0, 0}), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(centreAfterDrawing(c.modelview), faceColours[c.face]) << c.what;
}

TEST_F(SkyBoxGl, PassesOtherThanColourPassesDrawAndChangeNothing) {
    for (std::uint32_t mode :
         {SceneState::InitPass, SceneState::DepthPass, SceneState::PerspectiveVariancePass,
          SceneState::OrthographicVariancePass, SceneState::NormalPass | 4u}) {
        // A draw would leave the -Z face's 200, 0, 200 here, so black means that nothing was
        // drawn. The last mode shows that NormalPass combined with another bit is refused as well.
        EXPECT_EQ(centreAfterDrawing(identityMatrix4, mode), (Rgba8{0, 0, 0, 255})) << mode;
        EXPECT_EQ(KyTest::differencesBetween(beforeDraw_, afterDraw_), std::vector<std::string>())
            << mode;
    }
}

TEST_F(SkyBoxGl, BlendModesLeaveOnlyTheirBlendFunctionSet) {
    // Over the grey of 50, adding the -Z face gives 200 + 50 = 250, 0 + 50 = 50 and 250. Mode 0
    // keeps the caller's blending, so it adds only when the caller does. Mode 1 replaces the grey
    // because the face's alpha is full, and mode 2 adds even though the caller had blending off.
    struct Case {
        std::int32_t mode;
        bool callerBlends;
        Rgba8 centre;
        std::uint32_t source;
        std::uint32_t destination;
    };
    const Rgba8 grey{50, 50, 50, 255};
    const Case cases[] = {
        {0, false, {200, 0, 200, 255}, GL_ONE, GL_ZERO},
        {0, true, {250, 50, 250, 255}, GL_ONE, GL_ONE},
        {1, false, {200, 0, 200, 255}, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {2, false, {250, 50, 250, 255}, GL_ONE, GL_ONE},
    };
    for (const Case& c : cases) {
        // Set before the draw so that it is part of the beforeDraw_ copy, the state the node has
        // to come back to.
        glStateCache.setBlendFunc(GL_ONE, c.callerBlends ? GL_ONE : GL_ZERO);
        glStateCache.setEnabled(GlStateCache::Capability::Blend, c.callerBlends);
        sky_->blendMode().setValue(c.mode);
        const Rgba8 centre = centreAfterDrawing(identityMatrix4, SceneState::NormalPass, grey);
        EXPECT_EQ(centre, c.centre) << c.mode;
        EXPECT_EQ(afterDraw_.isEnabled(GlStateCache::Capability::Blend), c.callerBlends);
        EXPECT_EQ(afterDraw_.blendSrc, c.source) << c.mode;
        EXPECT_EQ(afterDraw_.blendDst, c.destination) << c.mode;
        // Taking over the blend function, already checked above, leaves every other difference to
        // show up in the comparison.
        GlStateCache expected = beforeDraw_;
        expected.blendSrc = afterDraw_.blendSrc;
        expected.blendDst = afterDraw_.blendDst;
        EXPECT_EQ(KyTest::differencesBetween(expected, afterDraw_), std::vector<std::string>())
            << c.mode;
    }
    // The last case leaves GL_ONE, GL_ONE in the global cache, which outlives this test.
    glStateCache.setEnabled(GlStateCache::Capability::Blend, false);
    glStateCache.setBlendFunc(GL_ONE, GL_ZERO);
}

TEST_F(SkyBoxGl, AProgramSourceWithoutAProgramFallsBackToTheBuiltInOne) {
    NoProgram noProgram;
    // The program input needs a sink added before anything can connect, unlike the faces input,
    // whose six sinks the fixture uses directly.
    ASSERT_TRUE(sky_->input(SkyBoxNodeSlots::program)->addSink());
    ASSERT_TRUE(noProgram.connect(sky_->input(SkyBoxNodeSlots::program)->sink(0)));
    EXPECT_EQ(centreAfterDrawing(identityMatrix4), faceColours[5]);
    // One request for one draw: the node did ask the source and drew the -Z face without its
    // program.
    EXPECT_EQ(noProgram.binds, 1);
}

TEST_F(SkyBoxGl, FacesWithoutTexturesAreSkippedAndTheStateStillComesBack) {
    SkyBoxNode bare;
    bare.init();
    // Only +X gets a texture, while the centre of the view looks at -Z, so the clear colour must
    // remain there.
    ASSERT_TRUE(faces_[0]->connect(bare.input(SkyBoxNodeSlots::faces)->sink(0)));
    KyTest::TextureTarget target(side, side);
    glStateCache.setClearColor4f(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SceneState state;
    const Matrix4 projection = perspectiveMatrix(90, 1, 0.1f, 10);
    std::copy(projection.begin(), projection.end(), state.projection);
    const GlStateCache before = glStateCache;
    bare.drawScene(state);
    EXPECT_EQ(KyTest::readPixel(side / 2, side / 2), (Rgba8{0, 0, 0, 255}));
    EXPECT_TRUE(KyTest::differencesBetween(before, glStateCache).empty());
    // The check above compares the cache with its own earlier copy; this one holds it against GL
    // itself, to catch state changed without the cache knowing.
    const std::vector<std::string> differences = KyTest::differencesFromGl(glStateCache);
    EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
}

} // namespace

} // namespace sky_box_gl_test
