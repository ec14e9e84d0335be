// The metaballs node on a GL context, drawing with bank programs that a test scene-shader source
// builds (emissive only, so each surface shows its source's colour): which surfaces show with
// which sinks and flags, from outside and from inside; what the preparation pass, a size change
// and a resolution change cost; where the grid box and the reach circles fall; and that the node
// leaves the GL state, its worker threads and its GL names as it found them.

#include "effect/core/graph/node_impl.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/scene/scene_programs.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_shader_source.h"
#include "effect/nodes/generators/metaballs_node.h"
#include "effect/shader/basic_uniform_provider.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace metaballs_node_gl_test {

using namespace Kyed::Effect;
using KyTest::Rgba8;
using Slots = MetaBallsNodeSlots;

namespace {

constexpr int side = 64;
const Rgba8 background{0, 0, 0, 255};
const std::array<float, 3> red{0.9f, 0.1f, 0.1f};
const std::array<float, 3> green{0.1f, 0.9f, 0.1f};

// Bank uniforms from the scene state, with the source's emission.
class EmissionProvider : public Util::BasicUniformProvider {
public:
    EmissionProvider(SceneState* state, std::int32_t firstUnit, const std::array<float, 3>& colour)
        : BasicUniformProvider(state, firstUnit), colour_(colour) {}
    void emission(std::uint32_t location) override {
        glUniform3fv(GLint(location), 1, colour_.data());
    }

private:
    std::array<float, 3> colour_;
};

// A scene-shader source handing out the bank's emissive Gouraud programs, counting its builds.
class BankSceneShader : public NodeImpl<SceneShaderSource, Detail::EmptyTypes<void>,
                                        Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    explicit BankSceneShader(const std::array<float, 3>& colour) : colour_(colour) {}

    const char* label() const override { return "bank shader"; }
    std::uint16_t revision() override { return 1; }
    ShaderBank::Options requirements(const SceneState&) override {
        return ShaderBank::Options(ShaderBank::Gouraud,
                                   ShaderBank::neutralOptionFlags | ShaderBank::Options::Emission);
    }
    Util::ScenePrograms shaders(const SceneState& state,
                                const ShaderBank::Options& options) override {
        ++builds;
        asked = options;
        return Util::ScenePrograms::build(options, state.lightSetup, true);
    }
    std::uint32_t setupUniforms(const std::shared_ptr<Ky::Program>& program, SceneState& state,
                                std::uint32_t firstUnit, DataProvider*) override {
        EmissionProvider uniforms(&state, std::int32_t(firstUnit), colour_);
        uniforms.applyUniforms(program);
        return std::uint32_t(uniforms.nextUnit());
    }

    int builds = 0;
    ShaderBank::Options asked;

private:
    std::array<float, 3> colour_;
};

// The threads of this process.
std::size_t threadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

class MetaBallsNodeGl : public KyTest::GlRenderTest {
protected:
    void SetUp() override {
        KyTest::GlRenderTest::SetUp();
        if (IsSkipped())
            return;
        positive_ = std::make_unique<BankSceneShader>(red);
        negative_ = std::make_unique<BankSceneShader>(green);
    }
    void TearDown() override {
        if (node_)
            node_->setActive(false);
        node_.reset();
        KyTest::GlRenderTest::TearDown();
    }

    // An active node of balls balls on the default grid of 16 steps a side, ball 0 in its middle.
    MetaBallsNode& make(unsigned balls) {
        node_ = std::make_unique<MetaBallsNode>(balls);
        node_->initOnce();
        node_->setActive(true);
        if (balls > 0)
            node_->ballPosition(0).setValue({8, 8, 8});
        return *node_;
    }

    void connect(BankSceneShader& source) {
        Input& input = *node_->input(Slots::shaders);
        ASSERT_TRUE(input.addSink());
        ASSERT_TRUE(source.connect(input.sink(input.sinkCount() - 1)));
    }

    // Grid units as pixels: size 17 over 17 grid points makes one unit per grid step, and the
    // orthographic view of 16 x 16 units puts grid point (u, v) on the centre of pixel (4u, 4v).
    static Matrix4 gridView() { return orthoMatrix(-0.125f, 15.875f, -0.125f, 15.875f, -50, 50); }

    // A frame of one pass in the mode through the projection and model-view; returns the pixels.
    std::vector<Rgba8> frame(std::uint32_t mode = SceneState::NormalPass,
                             const Matrix4& projection = gridView(),
                             const Matrix4& modelview = identityMatrix4) {
        KyTest::TextureTarget target(side, side);
        glStateCache.setClearColor4f(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glStateCache.setMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.data());
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview.data());
        SceneState state;
        state.mode = mode;
        std::copy(projection.begin(), projection.end(), state.projection);
        std::copy(modelview.begin(), modelview.end(), state.modelview);
        beforeDraw_ = glStateCache;
        node_->drawScene(state);
        afterDraw_ = glStateCache;
        stateModelview_ = matrixFromArray(state.modelview);
        std::vector<Rgba8> pixels = KyTest::readPixels(0, 0, side, side);
        glLoadIdentity();
        glStateCache.setMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glStateCache.setMatrixMode(GL_MODELVIEW);
        return pixels;
    }

    static const Rgba8& at(const std::vector<Rgba8>& pixels, int x, int y) {
        return pixels[std::size_t(y * side + x)];
    }
    static bool lit(const std::vector<Rgba8>& pixels, int x, int y) {
        return at(pixels, x, y) != background;
    }
    static bool reddish(const Rgba8& pixel) { return pixel.r > 150 && pixel.g < 100; }
    static bool greenish(const Rgba8& pixel) { return pixel.g > 150 && pixel.r < 100; }

    std::unique_ptr<MetaBallsNode> node_;
    std::unique_ptr<BankSceneShader> positive_;
    std::unique_ptr<BankSceneShader> negative_;
    GlStateCache beforeDraw_;
    GlStateCache afterDraw_;
    Matrix4 stateModelview_{};
};

TEST_F(MetaBallsNodeGl, ABallsCentreShowsTheSurfaceAndTheStateIsLeftAsFound) {
    MetaBallsNode& node = make(1);
    node.setting<Slots::size>().setValue(17);
    connect(*positive_);
    glStateCache.setCullFaceEnabled(true);
    const std::vector<Rgba8> pixels = frame();
    EXPECT_TRUE(reddish(at(pixels, 32, 32))) << at(pixels, 32, 32);
    EXPECT_FALSE(lit(pixels, 4, 4));
    EXPECT_FALSE(lit(pixels, 60, 60));
    EXPECT_TRUE(positive_->asked.hasFlag(ShaderBank::Options::Normalize));
    EXPECT_EQ(KyTest::differencesBetween(beforeDraw_, afterDraw_), std::vector<std::string>());
    EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>());
    EXPECT_EQ(stateModelview_, identityMatrix4) << "the state's matrix comes back";
    glStateCache.setCullFaceEnabled(false);
}

TEST_F(MetaBallsNodeGl, ANegativeBallOnSinkOneShowsWithCullingOn) {
    MetaBallsNode& node = make(1);
    node.setting<Slots::size>().setValue(17);
    node.ballMagnitude(0).setValue(-1);
    node.staticSetting<Slots::negativeSurface>().setValue(true);
    connect(*positive_);
    connect(*negative_);
    const std::vector<Rgba8> pixels = frame();
    EXPECT_TRUE(greenish(at(pixels, 32, 32))) << at(pixels, 32, 32);
    EXPECT_TRUE(afterDraw_.isCullFaceEnabled() == beforeDraw_.isCullFaceEnabled());
}

TEST_F(MetaBallsNodeGl, WithOneSinkNoNegativeSurfaceIsDrawn) {
    MetaBallsNode& node = make(2);
    node.setting<Slots::size>().setValue(17);
    node.ballMagnitude(0).setValue(-1);
    node.ballMagnitude(1).setValue(1);
    node.ballPosition(1).setValue({3, 3, 8});
    node.staticSetting<Slots::negativeSurface>().setValue(true);
    connect(*positive_);
    KyTest::GlCallCounter calls;
    const std::vector<Rgba8> pixels = frame();
    EXPECT_FALSE(lit(pixels, 32, 32));
    EXPECT_TRUE(reddish(at(pixels, 12, 12))) << at(pixels, 12, 12);
    EXPECT_EQ(calls.count("glDrawElements"), 1u);
    EXPECT_EQ(node.field().negativeSurface().indexCount, 0u);
}

TEST_F(MetaBallsNodeGl, FromInsideASurfaceShowsOnlyWhenTwoSided) {
    MetaBallsNode& node = make(1);
    node.setting<Slots::size>().setValue(17);
    node.ballMagnitude(0).setValue(3); // the surface lies about 6 grid units from the centre
    connect(*positive_);
    const Matrix4 eyeAtTheCentre = translationMatrix(-8, -8, -8);
    const Matrix4 wide = perspectiveMatrix(90, 1, 0.1f, 50);
    for (const bool twoSided : {false, true}) {
        SCOPED_TRACE(twoSided ? "two-sided" : "one-sided");
        node.staticSetting<Slots::positiveTwoSided>().setValue(twoSided);
        const std::vector<Rgba8> pixels = frame(SceneState::NormalPass, wide, eyeAtTheCentre);
        EXPECT_EQ(lit(pixels, 32, 32), twoSided) << at(pixels, 32, 32);
    }
    // From outside, one side is enough.
    node.staticSetting<Slots::positiveTwoSided>().setValue(false);
    const std::vector<Rgba8> outside =
        frame(SceneState::NormalPass, wide, translationMatrix(-8, -8, -30));
    EXPECT_TRUE(reddish(at(outside, 32, 32))) << at(outside, 32, 32);
}

TEST_F(MetaBallsNodeGl, ASizeChangeRescalesWithoutARebuild) {
    MetaBallsNode& node = make(1);
    connect(*positive_);
    // Two pixels per unit: the ball's centre at grid point 8 lies at 16 s units.
    const Matrix4 view = orthoMatrix(0, 32, 0, 32, -50, 50);
    node.setting<Slots::size>().setValue(17);
    std::vector<Rgba8> pixels = frame(SceneState::NormalPass, view);
    EXPECT_TRUE(lit(pixels, 16, 16));
    EXPECT_FALSE(lit(pixels, 24, 24));
    const std::uint64_t builds = node.field().surfaceBuilds();
    node.setting<Slots::size>().setValue(-25.5f); // s = 1.5
    pixels = frame(SceneState::NormalPass, view);
    EXPECT_EQ(node.field().surfaceBuilds(), builds);
    EXPECT_TRUE(lit(pixels, 24, 24));
    EXPECT_FALSE(lit(pixels, 16, 16));
}

TEST_F(MetaBallsNodeGl, ThePreparationPassRefreshesTheShadersAndDrawsNothing) {
    MetaBallsNode& node = make(1);
    node.staticSetting<Slots::negativeSurface>().setValue(true);
    connect(*positive_);
    connect(*negative_);
    KyTest::GlCallCounter calls;
    const std::vector<Rgba8> pixels = frame(SceneState::InitPass);
    EXPECT_EQ(positive_->builds, 1);
    EXPECT_EQ(negative_->builds, 1);
    EXPECT_EQ(calls.count("glDrawElements"), 0u);
    EXPECT_EQ(node.field().surfaceBuilds(), 0u);
    EXPECT_FALSE(node.field().hasCells());
    EXPECT_FALSE(lit(pixels, 32, 32));
    // Later passes of the same state find the programs fresh.
    frame();
    EXPECT_EQ(positive_->builds, 1);
}

TEST_F(MetaBallsNodeGl, AResolutionChangeRebuilds) {
    MetaBallsNode& node = make(1);
    node.setting<Slots::size>().setValue(17);
    connect(*positive_);
    frame();
    frame();
    const std::uint64_t builds = node.field().surfaceBuilds();
    EXPECT_EQ(builds, 1u) << "still balls rebuild nothing";
    node.staticSetting<Slots::resolutionX>().setValue(24);
    node.notifyStaticPropChanged(node.staticProp(Slots::resolutionX));
    const std::vector<Rgba8> pixels = frame();
    EXPECT_EQ(node.field().nx(), 25);
    EXPECT_EQ(node.field().surfaceBuilds(), builds + 1);
    // Size 17 over 25 grid points: the ball's grid point 8 lies at 8 x 17 / 25 units.
    EXPECT_TRUE(reddish(at(pixels, 22, 22))) << at(pixels, 22, 22);
    EXPECT_FALSE(lit(pixels, 32, 32));
}

TEST_F(MetaBallsNodeGl, TheGridBoxLinesFallOnTheirCornerPixels) {
    MetaBallsNode& node = make(0);
    node.setting<Slots::size>().setValue(17);
    node.staticSetting<Slots::gridOverlay>().setValue(true);
    const std::vector<Rgba8> pixels = frame();
    // The sampled box's corners (0, 0) and (15, 15) land on pixels 0 and 60: the lines run along
    // those rows and columns up to the corners, and no further.
    for (const int corner : {0, 60}) {
        const int inwards = corner == 0 ? 1 : 59;
        for (const int other : {0, 60}) {
            EXPECT_TRUE(lit(pixels, corner, other == 0 ? 1 : 59)) << corner << ", " << other;
            EXPECT_TRUE(lit(pixels, inwards, other)) << corner << ", " << other;
        }
        EXPECT_TRUE(lit(pixels, corner, 30));
        EXPECT_TRUE(lit(pixels, 30, corner));
    }
    for (const int beyond : {61, 62})
        EXPECT_FALSE(lit(pixels, beyond, 30) || lit(pixels, 30, beyond) || lit(pixels, beyond, 61));
    EXPECT_FALSE(lit(pixels, 30, 30));
    EXPECT_FALSE(lit(pixels, 2, 2));
    EXPECT_EQ(KyTest::differencesBetween(beforeDraw_, afterDraw_), std::vector<std::string>());
}

TEST_F(MetaBallsNodeGl, TheReachCirclesHaveTheRadiusWhereTheBallAloneReachesTheThreshold) {
    MetaBallsNode& node = make(1);
    node.setting<Slots::size>().setValue(17);
    node.setting<Slots::mode>().setValue(0);
    node.ballMagnitude(0).setValue(2); // M = 4, T = 0.25: r2 = 15
    node.staticSetting<Slots::reachOverlay>().setValue(true);
    const std::vector<Rgba8> pixels = frame();
    // The circle about the view axis and, seen edge-on, the one turned about x run through row
    // 32 out to 4 sqrt(15) pixels from the centre at 32.5.
    int rightmost = 0;
    for (int x = 32; x < side; ++x) {
        if (lit(pixels, x, 32))
            rightmost = x;
    }
    EXPECT_NEAR(rightmost, 32.5 + 4 * std::sqrt(15.0), 1.0);
    const int diagonal = int(32.5 + 4 * std::sqrt(15.0) * 0.707);
    EXPECT_TRUE(lit(pixels, diagonal, diagonal) || lit(pixels, diagonal - 1, diagonal - 1));
    EXPECT_FALSE(lit(pixels, 40, 40)) << "inside the circles";
    EXPECT_EQ(KyTest::differencesBetween(beforeDraw_, afterDraw_), std::vector<std::string>());

    // In the attenuated modes r2 = (M - T) / (|A| T).
    node.setting<Slots::mode>().setValue(2);
    node.ballAttenuation(0).setValue(-3.75f); // r2 = 3.75 / (3.75 x 0.25) = 4
    const std::vector<Rgba8> attenuated = frame();
    rightmost = 0;
    for (int x = 32; x < side; ++x) {
        if (lit(attenuated, x, 32))
            rightmost = x;
    }
    EXPECT_NEAR(rightmost, 32.5 + 4 * 2.0, 1.0);
}

TEST_F(MetaBallsNodeGl, TheSampleOverlayCoversTheSampledPoints) {
    MetaBallsNode& node = make(1);
    node.staticSetting<Slots::resolutionX>().setValue(4);
    node.staticSetting<Slots::resolutionY>().setValue(3);
    node.staticSetting<Slots::resolutionZ>().setValue(2);
    node.notifyStaticPropChanged(nullptr);
    node.ballPosition(0).setValue({1, 1, 1});
    node.staticSetting<Slots::samplesOverlay>().setValue(true);
    KyTest::GlCallCounter calls;
    frame();
    // Grid points 0-3 by 0-2 by 0-1, the last one last.
    EXPECT_EQ(calls.count("glDrawElements"), 4u * 3u * 2u);
    const std::vector<KyTest::GlCall> moves = calls.callsOf("glTranslatef");
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().args, (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(KyTest::differencesBetween(beforeDraw_, afterDraw_), std::vector<std::string>());
}

TEST_F(MetaBallsNodeGl, WorkersStopOnDeactivationAndDestructionAndGlNamesBalance) {
    const std::size_t idle = threadCount();
    std::size_t generated = 0;
    std::size_t deleted = 0;
    for (int activation = 0; activation < 50; ++activation) {
        MetaBallsNode& node = make(1);
        node.setting<Slots::size>().setValue(17);
        node.staticSetting<Slots::negativeSurface>().setValue(true);
        node.ballMagnitude(0).setValue(activation % 2 == 0 ? 1.0f : -1.0f);
        connect(*positive_);
        connect(*negative_);
        if (activation == 0 && MetaBallsPool::onlineProcessors() >= 2) {
            EXPECT_GT(threadCount(), idle);
        }
        KyTest::GlCallCounter calls;
        frame();
        if (activation % 3 == 2) {
            node_.reset(); // destroyed while active
        } else {
            node.setActive(false);
            EXPECT_EQ(node.field().pool(), nullptr);
        }
        EXPECT_EQ(threadCount(), idle) << activation;
        node_.reset();
        for (const KyTest::GlCall& call : calls.callsOf("glGenBuffers"))
            generated += std::size_t(call.args.at(0));
        for (const KyTest::GlCall& call : calls.callsOf("glDeleteBuffers"))
            deleted += std::size_t(call.args.at(0));
    }
    EXPECT_GT(generated, 0u);
    EXPECT_EQ(deleted, generated);
}

} // namespace

} // namespace metaballs_node_gl_test
