// The mirror nodes on a GL context: when the mirrored pass is drawn (eye in front of the plane,
// colour passes, never nested), what it is drawn with (the reflection flag, GL_CW, M x R) and that
// the state comes back afterwards, also when the scene throws; the blur node's use of its scene
// frame-buffer source.

#include "tests/effect/nodes/flow/scene_probe.h"

#include "effect/core/math/matrix4.h"
#include "effect/core/math/rotation_matrix.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_fbo_source.h"
#include "effect/core/util/reflection_matrix.h"
#include "effect/nodes/flow/manual_reflect_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/core/math/matrix_expectations.h"
#include "tests/support/gl_render_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace manual_reflect_gl_test {

using namespace FlowTest;
using namespace MatrixTest;

namespace {

// What one draw of the scene saw.
struct Seen {
    // Copied from the scene state at the moment of the draw. The mirror node restores that state
    // before drawScene returns, so it could not be read afterwards.
    std::uint8_t reflectionPass;
    // Taken from the GL state cache, not queried from GL.
    std::uint32_t frontFace;
    Matrix4 modelview;
};

// The camera at z on the z axis, looking at the origin.
Matrix4 cameraAt(float z) {
    // With the eye at +z the camera already looks down the negative z axis, so moving the world by
    // -z is enough. For z = 5 the origin lands at eye z = -5.
    if (z > 0)
        return translationMatrix(0, 0, -z);
    // From behind, the world is first turned half round the y axis and then pushed away. For z =
    // -5 the eye position (0, 0, -5) turns to (0, 0, 5) and is moved by -5 to the origin, as a
    // view matrix requires. z = 0 would also take this branch; the tests use only 5 and -5.
    return product(translationMatrix(0, 0, z), rotationMatrix(180, {0, 1, 0}));
}

// The mirror across z = 0.
Matrix4 mirrorZ() {
    return scaleMatrix(1, 1, -1);
}

// Sets the two fields the tests choose by parameter and leaves the others as SceneState
// initialises them. Tests that need a reflection or environment flag set it on the result.
SceneState stateFor(const Matrix4& modelview, std::uint32_t mode = SceneState::NormalPass) {
    SceneState state;
    state.mode = mode;
    std::copy(modelview.begin(), modelview.end(), state.modelview);
    return state;
}

class ManualReflectGl : public KyTest::GlRenderTest {
protected:
    // The base set-up may skip the test, and a skip does not leave this function by itself, hence
    // the early return before GL state is touched. The front face is set to a known value because
    // the tests expect GL_CCW after the draw.
    void SetUp() override {
        KyTest::GlRenderTest::SetUp();
        if (IsSkipped())
            return;
        glStateCache.setFrontFace(GL_CCW);
        ASSERT_TRUE(probe_.connect(mirror_.input(ManualReflectNodeSlots::scene)->sink(0)));
    }

    // Declared before the probe whose callback appends to it, so it outlives that probe. The test
    // with the case table clears it for each case.
    std::vector<Seen> seen_;
    SceneProbe probe_{[this](SceneState& state) {
        seen_.push_back(
            {state.reflectionPass, glStateCache.frontFace, matrixFromArray(state.modelview)});
    }};
    ManualReflectNode mirror_;
};

// Runs one mirror per case and counts the draws: two when a mirrored pass is due, one otherwise.
// The plain draw comes last in both situations, so seen_.back() has to show the caller's own flag,
// winding and camera.
TEST_F(ManualReflectGl, TheMirrorIsDrawnOnlyWhenDueAndNeverNested) {
    struct Case {
        const char* what;
        float cameraZ;
        bool swapped;
        std::uint32_t mode;
        std::uint8_t reflectionPass;
        std::uint8_t environmentPass;
        bool mirrored;
    };
    const Case cases[] = {
        {"in front", 5, false, SceneState::NormalPass, 0, 0, true},
        {"behind", -5, false, SceneState::NormalPass, 0, 0, false},
        {"in front, points swapped", 5, true, SceneState::NormalPass, 0, 0, false},
        {"behind, points swapped", -5, true, SceneState::NormalPass, 0, 0, true},
        {"inside another mirror", 5, false, SceneState::NormalPass, 1, 0, false},
        {"inside an environment map", 5, false, SceneState::NormalPass, 0, 1, false},
        {"depth pass", 5, false, SceneState::DepthPass, 0, 0, false},
        {"init pass", 5, false, SceneState::InitPass, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A new mirror per case keeps the swapped points of one case from reaching the next. The
        // fixture's mirror_ is not drawn in this test, so seen_ holds only this one's draws.
        ManualReflectNode mirror;
        ASSERT_TRUE(probe_.connect(mirror.input(ManualReflectNodeSlots::scene)->sink(0)));
        if (c.swapped) {
            // Exchanging these two points turns the mirror plane to face the other way while it
            // stays at z = 0. The cameras at 5 and -5 therefore trade their expected results in
            // the two swapped cases.
            mirror.points()[1]->setValue({0, 1, 0});
            mirror.points()[2]->setValue({1, 0, 0});
        }
        seen_.clear();
        SceneState state = stateFor(cameraAt(c.cameraZ), c.mode);
        state.reflectionPass = c.reflectionPass;
        state.environmentPass = c.environmentPass;
        mirror.drawScene(state);
        // Has to be an ASSERT, because the checks below call back(), which needs a non-empty
        // vector.
        ASSERT_EQ(seen_.size(), c.mirrored ? 2u : 1u) << c.what;
        // Compared with the flag of the case instead of 0: inside another mirror the caller's 1
        // must still be there for the plain draw.
        EXPECT_EQ(seen_.back().reflectionPass, c.reflectionPass) << c.what;
        EXPECT_EQ(seen_.back().frontFace, GLenum(GL_CCW)) << c.what;
        EXPECT_TRUE(matricesNear(cameraAt(c.cameraZ), seen_.back().modelview)) << c.what;
    }
}

// Checks the mirrored draw itself, which is the first of the two. A reflection turns
// counter-clockwise triangles into clockwise ones, so the front face has to be GL_CW for culling
// to keep the same faces.
TEST_F(ManualReflectGl, TheMirroredPassIsFlaggedWoundClockwiseAndReflected) {
    const Matrix4 camera = cameraAt(5);
    SceneState state = stateFor(camera);
    mirror_.drawScene(state);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].reflectionPass, 1u);
    EXPECT_EQ(seen_[0].frontFace, GLenum(GL_CW));
    // The reflection is applied to the scene first and the camera second. A point at z = 1 goes to
    // -1 and then to eye z = -6, where its mirror image belongs; the other order would give +4.
    EXPECT_TRUE(matricesNear(product(camera, mirrorZ()), seen_[0].modelview, 1e-6f));
    // Afterwards: the state, the front face and the GL model-view as before.
    EXPECT_EQ(state.reflectionPass, 0u);
    EXPECT_EQ(glStateCache.frontFace, GLenum(GL_CCW));
    EXPECT_TRUE(matricesNear(camera, matrixFromArray(state.modelview)));
    Matrix4 loaded;
    // Asks GL as well, since the state's copy could be right while the reflected matrix was still
    // loaded.
    glGetFloatv(GL_MODELVIEW_MATRIX, loaded.data());
    EXPECT_TRUE(matricesNear(camera, loaded));
    glLoadIdentity();
}

TEST_F(ManualReflectGl, AThrowingMirroredSceneStillRestoresEverything) {
    // Throws only while the reflection flag is set, so the exception leaves from the mirrored
    // pass, at the point where flag, winding and matrix are all changed.
    SceneProbe thrower([](SceneState& state) {
        if (state.reflectionPass != 0)
            throw std::runtime_error("scene failed");
    });
    ManualReflectNode mirror;
    ASSERT_TRUE(thrower.connect(mirror.input(ManualReflectNodeSlots::scene)->sink(0)));
    const Matrix4 camera = cameraAt(5);
    SceneState state = stateFor(camera);
    EXPECT_THROW(mirror.drawScene(state), std::runtime_error);
    EXPECT_EQ(state.reflectionPass, 0u);
    EXPECT_EQ(glStateCache.frontFace, GLenum(GL_CCW));
    EXPECT_TRUE(matricesNear(camera, matrixFromArray(state.modelview)));
    glLoadIdentity();
}

// A scene frame-buffer source that counts its calls and hands out no texture.
class CountingSceneFbo : public NodeImpl<SceneFboSource, Detail::EmptyTypes<void>,
                                         Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "counting"; }
    // Records the request together with the pass it came from and returns an empty pointer, so the
    // node also has to cope with getting no texture.
    std::shared_ptr<Ky::Texture> fbo(SceneState& state) override {
        calls.push_back(state.reflectionPass != 0 ? "fbo mirrored" : "fbo");
        return {};
    }
    void renderInto(SceneState& state) override {
        calls.push_back(state.reflectionPass != 0 ? "into mirrored" : "into");
    }
    std::vector<std::string> calls;
};

// The order of the recorded calls tells which route each pass took. With radius 0 the mirrored
// pass draws the source directly; with radius 3 it asks for a texture and, given none, does not
// fall back to renderInto. From behind the plane there is no mirrored pass, whatever the radius.
// The plain pass draws directly in all three cases.
TEST_F(ManualReflectGl, TheBlurAsksForATextureOnlyWithARadius) {
    struct Case {
        float cameraZ;
        float radius;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {5, 0, {"into mirrored", "into"}},
        {5, 3, {"fbo mirrored", "into"}},
        {-5, 3, {"into"}},
    };
    for (const Case& c : cases) {
        ManualReflectBlurNode blurred;
        CountingSceneFbo source;
        ASSERT_TRUE(source.connect(blurred.input(ManualReflectNodeSlots::scene)->sink(0)));
        blurred.radius().setValue(c.radius);
        SceneState state = stateFor(cameraAt(c.cameraZ));
        blurred.drawScene(state);
        EXPECT_EQ(source.calls, c.calls) << c.cameraZ << " " << c.radius;
        EXPECT_EQ(glStateCache.frontFace, GLenum(GL_CCW));
    }
    glLoadIdentity();
}

} // namespace

} // namespace manual_reflect_gl_test
