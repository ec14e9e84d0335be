// The model mirror and the model-file matrix nodes on a real context: the passes that draw the
// normal pass only, the mirrored pass's state and what it restores (also after a throw), one
// reflection for a depth pre-pass and a colour pass, the mirror's time applied at a draw, the GL
// calls a mirror adds and a draw that allocates nothing; a red cube mirrored in a floor below the
// floor line; and the object node's fixed-function calls, which build the matrix its transform
// gives.

#include "base/allocation.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/scene/scene_state.h"
#include "effect/kym/nodes/kym_camera_node.h"
#include "effect/kym/nodes/kym_matrix_nodes.h"
#include "effect/kym/nodes/kym_reflect_node.h"
#include "effect/kym/nodes/kym_scene_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/core/math/matrix_expectations.h"
#include "tests/effect/kym/gl/kym_gl_scenes.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kym_mirror_matrix_gl_test {

namespace {

using namespace Kyed::Effect;
using namespace KymGlScenes;
using MatrixTest::matricesNear;

// One draw of the recording scene: the pass, the mirror flag, the front face and the model-view.
struct Draw {
    std::uint32_t mode;
    // 0 in a normal draw and 1 inside a mirrored one; reflections() counts the entries that are
    // not 0.
    std::uint8_t reflectionPass;
    // Read from the state cache and not from GL, so recording a draw makes no GL call that a
    // counter would see.
    std::uint32_t frontFace;
    Matrix4 modelview;
};

// A scene that records every draw; it can be told to throw inside a mirrored pass.
class RecordingScene : public NodeImpl<SceneSource, Detail::EmptyTypes<void>,
                                       Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    // Room for 16 draws up front, so that recording does not allocate while a test counts the
    // mirror's allocations. clear() between draws keeps the capacity.
    RecordingScene() { draws.reserve(16); }
    const char* label() const override { return "recording"; }
    void drawScene(SceneState& state) override {
        // Recorded before the throw below, so a mirrored pass that fails still leaves its entry.
        draws.push_back({state.mode, state.reflectionPass, glStateCache.frontFace,
                         matrixFromArray(state.modelview)});
        if (throwMirrored && state.reflectionPass != 0)
            throw std::runtime_error("scene failed");
    }
    std::size_t reflections() const {
        return std::size_t(std::count_if(draws.begin(), draws.end(),
                                         [](const Draw& d) { return d.reflectionPass != 0; }));
    }

    std::vector<Draw> draws;
    bool throwMirrored = false;
};

// A floor quad of half-size 1 at height z facing +z, then sliding up by 2 over frames 0 to 10.
void floorAt(KymWriter& w, float z, std::uint32_t layers = 1) {
    w.beginObject("mesh", "Floor").word("layers").u32(layers).word("loc").floats({0, 0, z});
    // The curve starts at the mesh's own height and rises by 2 over ten frames: at frame 5 a floor
    // begun at z 0 stands at z 1. Tests that set no time see it at its start.
    w.curve({"linear", "const", "LocZ", {{0, z}, {10, z + 2}}});
    w.words("materials", {"red"});
    // Counter-clockwise seen from +z, in agreement with the normals, so the mirror's front is the
    // upper side.
    w.vertices(6, {-1, -1, 0, 0, 0, 1, 1, -1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, -1, 1, 0, 0, 0, 1});
    w.faces({{2, 0, {}}}, {{0, 1, 2}, {0, 2, 3}}).end();
}

// The view from z 5 above the floor, and from z -5 below it looking up.
Matrix4 viewFromAbove() {
    return translationMatrix(0, 0, -5);
}
Matrix4 viewFromBelow() {
    // Two negative scales make a half turn and not a mirror image: the determinant stays positive
    // and the winding of faces is kept.
    Matrix4 view = scaleMatrix(1, -1, -1); // turned half round x
    // The translation is applied to points first, then the turn. The point (0, 0, -5) lands on the
    // eye, and the origin goes to (0, 0, 5) and then to z -5, in front of it.
    multiplyRight(view.data(), translationMatrix(0, 0, 5));
    return view;
}

SceneState stateWith(const Matrix4& view, std::uint32_t mode = SceneState::NormalPass) {
    SceneState state;
    state.mode = mode;
    std::copy(view.begin(), view.end(), state.modelview);
    return state;
}

class KymMirrorOnGl : public KymGlTest {
protected:
    void SetUp() override {
        KymGlTest::SetUp();
        // A skip in the base returns from the base's SetUp alone, so it is asked for here before
        // state is touched.
        if (IsSkipped())
            return;
        // glLoadMatrixf works on the current matrix mode, and the tests read the model-view matrix
        // back.
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glStateCache.setFrontFace(GL_CCW);
    }
    void TearDown() override {
        KymGlTest::TearDown();
        // One test ends with GL_CW as its front face; the cache is shared, so the usual face is
        // put back here.
        glStateCache.setFrontFace(GL_CCW);
    }

    // A mirror of the file's floor over the recording scene.
    std::unique_ptr<KymReflectNode> mirror(const std::string& path) {
        auto node = std::make_unique<KymReflectNode>();
        node->file().setPath(path);
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(recording_.connect(node->input(0)->sink(0)));
        node->initOnce();
        return node;
    }
    std::string floorFile() {
        return write("floor.kym", [](KymWriter& w) {
            // These bounds turn the node's time from 0 to 1 into frames 0 to 10, so a time of 0.5
            // is frame 5.
            w.word("anim_bounds").u32(0).u32(10);
            redMaterial(w);
            floorAt(w, 0);
            frontCamera(w);
        });
    }

    RecordingScene recording_;
};

TEST_F(KymMirrorOnGl, OnlyTheNormalPassWhereNoMirrorIsDue) {
    auto node = mirror(floorFile());
    // Makes sure that the floor was found. Without this check the single draws below could come
    // from a node with nothing to mirror.
    ASSERT_NE(node->mirror().object(), nullptr);
    struct Case {
        const char* what;
        Matrix4 view;
        std::uint32_t mode;
        std::uint8_t insideMirror, environment;
    };
    // Each case changes one thing from a normal pass seen from above, which would draw the mirror.
    // A single scene draw therefore shows that this one thing turned the mirror off.
    const Case cases[] = {
        {"eye behind the floor", viewFromBelow(), SceneState::NormalPass, 0, 0},
        {"inside a mirror", viewFromAbove(), SceneState::NormalPass, 1, 0},
        {"environment map", viewFromAbove(), SceneState::NormalPass, 0, 1},
        {"depth pass", viewFromAbove(), SceneState::DepthPass, 0, 0},
        {"variance pass", viewFromAbove(), SceneState::PerspectiveVariancePass, 0, 0},
        {"preparation pass", viewFromAbove(), SceneState::InitPass, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneState state = stateWith(c.view, c.mode);
        state.reflectionPass = c.insideMirror;
        state.environmentPass = c.environment;
        recording_.draws.clear();
        // Made anew for each case. The recording scene makes no GL calls, so whatever is counted
        // belongs to the mirror node.
        KyTest::GlCallCounter counter;
        node->drawScene(state);
        ASSERT_EQ(recording_.draws.size(), 1u);
        // The flag is handed on as it came in: a draw inside another mirror still says 1.
        EXPECT_EQ(recording_.draws[0].reflectionPass, c.insideMirror);
        EXPECT_EQ(counter.total(), 0u) << "no GL call of the mirror's own";
    }
}

TEST_F(KymMirrorOnGl, TheMirroredPassThenTheNormalOneAndEverythingComesBack) {
    auto node = mirror(floorFile());
    // Both faces are tried because the mirrored pass uses GL_CW whichever face it starts with,
    // while the normal pass has to get back the face found on entry.
    for (const std::uint32_t entryFace : {std::uint32_t(GL_CCW), std::uint32_t(GL_CW)}) {
        SCOPED_TRACE(entryFace);
        glStateCache.setFrontFace(entryFace);
        SceneState state = stateWith(viewFromAbove());
        recording_.draws.clear();
        {
            KyTest::GlCallCounter counter;
            node->drawScene(state);
            // The recording scene neither clears nor loads a matrix, so both counts are the
            // mirror's own.
            EXPECT_EQ(counter.count("glClear"), 1u) << "one depth clear";
            EXPECT_EQ(counter.count("glLoadMatrixf"), 1u);
        }
        ASSERT_EQ(recording_.draws.size(), 2u) << "one more scene draw";
        const Draw& mirrored = recording_.draws[0];
        EXPECT_EQ(mirrored.reflectionPass, 1);
        EXPECT_EQ(mirrored.frontFace, std::uint32_t(GL_CW));
        Matrix4 expected = viewFromAbove();
        // The floor lies at z 0 and faces +z, so its reflection just negates z. It is multiplied
        // on the right, which mirrors the world's points before the view is applied.
        multiplyRight(expected.data(), scaleMatrix(1, 1, -1));
        EXPECT_TRUE(matricesNear(expected.data(), mirrored.modelview.data(), 1e-6f));
        const Draw& normal = recording_.draws[1];
        EXPECT_EQ(normal.reflectionPass, 0);
        EXPECT_EQ(normal.frontFace, entryFace);
        // Compared exactly and not within a tolerance: the view must come back as the same values,
        // not as a mirrored matrix mirrored once more with rounding.
        EXPECT_EQ(normal.modelview, viewFromAbove());
        EXPECT_EQ(glStateCache.frontFace, entryFace);
        EXPECT_EQ(state.reflectionPass, 0);
    }

    // A scene that throws inside the mirrored pass: view, front face, flag and the GL matrix
    // come back all the same.
    recording_.throwMirrored = true;
    // The test does not load its view into GL. Starting from the identity, the view found below
    // can only have been put there by the mirror on its way out.
    glLoadIdentity();
    SceneState state = stateWith(viewFromAbove());
    EXPECT_THROW(node->drawScene(state), std::runtime_error);
    EXPECT_EQ(matrixFromArray(state.modelview), viewFromAbove());
    EXPECT_EQ(state.reflectionPass, 0);
    // GL_CW is the entry face here, left by the last turn of the loop above.
    EXPECT_EQ(glStateCache.frontFace, std::uint32_t(GL_CW));
    float loaded[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, loaded);
    EXPECT_TRUE(matricesNear(viewFromAbove().data(), loaded, 0));
}

TEST_F(KymMirrorOnGl, ADepthPrePassAndAColourPassReflectOnce) {
    const std::string path = floorFile();
    auto node = mirror(path);
    WhiteAmbient ambient;
    // The draws run from the camera through the ambient lamp and the mirror to the recording
    // scene; this pointer is the link between lamp and mirror.
    ambient.scene = node.get();
    KymCameraNode camera;
    camera.file().setPath(path);
    camera.depthPrePass().setValue(true);
    ASSERT_TRUE(ambient.connect(camera.input(0)->sink(0)));
    camera.initOnce();
    recording_.draws.clear();
    camera.render();
    // One draw for the depth pre-pass, which does not reflect, then the mirrored and the normal
    // draw of the colour pass.
    ASSERT_EQ(recording_.draws.size(), 3u);
    EXPECT_EQ(recording_.draws[0].mode, SceneState::DepthPass);
    EXPECT_EQ(recording_.reflections(), 1u);
    EXPECT_EQ(recording_.draws[1].reflectionPass, 1) << "in the colour pass";
}

TEST_F(KymMirrorOnGl, TheTimeMovesTheMirrorAtTheNextDrawWithoutAllocating) {
    auto node = mirror(floorFile());
    node->time().setValue(0.5f);
    // The time is set past the node's own change handling, so the flag is raised by hand. The next
    // draw applies the time and lowers the flag again.
    node->setPropsChanged(true);
    SceneState state = stateWith(viewFromAbove());
    node->drawScene(state);
    EXPECT_FALSE(node->propsChanged());
    EXPECT_NEAR(node->mirror().location()[2], 1, 1e-6f) << "the middle of frames 0 to 10";
    Matrix4 expected = viewFromAbove();
    Matrix4 reflection = scaleMatrix(1, 1, -1);
    // Mirroring in the plane z 1 takes z to 2 - z, which is a scale of -1 and a shift of twice the
    // plane's height: z 3 goes to -1.
    reflection[14] = 2;
    multiplyRight(expected.data(), reflection);
    // The first draw of the pair is the mirrored one.
    EXPECT_TRUE(matricesNear(expected.data(), recording_.draws.at(0).modelview.data(), 1e-6f));

    recording_.draws.clear();
    // Raised again so that the measured draw also applies the time and does not skip that work.
    node->setPropsChanged(true);
    const std::uint64_t before = totalAllocationCount();
    node->drawScene(state);
    EXPECT_EQ(totalAllocationCount(), before);
    // Shows that the measured draw did its full work, the mirrored pass included.
    EXPECT_EQ(recording_.draws.size(), 2u);
}

TEST_F(KymMirrorOnGl, ARedCubeOverAMirrorFloorShowsRedBelowTheFloorLine) {
    const std::string path = write("mirrored.kym", [](KymWriter& w) {
        redMaterial(w);
        cube(w, "Cube");
        // A wide floor 1.2 below the cube, on layer 2 where the scene node does not draw it,
        // facing up.
        w.beginObject("mesh", "Floor").word("layers").u32(2).words("materials", {"red"});
        // The corners run counter-clockwise seen from +y, in agreement with the normals, so the
        // reflecting side faces the cube.
        w.vertices(6, {-10, -1.2f, -10, 0, 1, 0, -10, -1.2f, 10,  0, 1, 0,
                       10,  -1.2f, 10,  0, 1, 0, 10,  -1.2f, -10, 0, 1, 0});
        w.faces({{2, 0, {}}}, {{0, 1, 2}, {0, 2, 3}}).end();
        w.beginObject("camera", "Front").word("loc").floats({0, 0, 10});
        w.word("persp").word("fovy").f32(60).word("clip").floats({1, 50}).end();
    });
    KymSceneNode scene;
    scene.file().setPath(path);
    scene.initOnce();
    scene.setPreloaded(true);
    scene.setActive(true);
    KymReflectNode floor;
    floor.file().setPath(path);
    // Mask 2 picks the mesh on layer 2, so the mirror node finds the floor that the scene node
    // leaves undrawn.
    floor.layers().setMask(2);
    ASSERT_TRUE(scene.connect(floor.input(0)->sink(0)));
    floor.initOnce();
    ASSERT_NE(floor.mirror().object(), nullptr);
    WhiteAmbient ambient;
    KymCameraNode camera;
    camera.file().setPath(path);
    ASSERT_TRUE(ambient.connect(camera.input(0)->sink(0)));
    ambient.scene = &scene;
    camera.initOnce();

    auto frame = [&](SceneSource& drawn) {
        // The camera keeps its connection to the lamp; only the scene behind the lamp is
        // exchanged, so both pictures come from the same camera and light.
        ambient.scene = &drawn;
        glStateCache.setDepthTestEnabled(true);
        // glClear leaves depth alone while depth writes are off, so the mask is set before it.
        glStateCache.setDepthMask(true);
        glStateCache.setClearColor4f(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        camera.render();
    };
    auto red = [](int x, int y) {
        // The limits leave room for rounding and shading but turn down the black background.
        const KyTest::Rgba8 p = KyTest::readPixel(x, y);
        return p.r > 200 && p.g < 40 && p.b < 40;
    };
    frame(scene);
    EXPECT_TRUE(red(128, 128)) << "the cube";
    EXPECT_FALSE(red(128, 70)) << "nothing below the floor line without the mirror";
    frame(floor);
    EXPECT_TRUE(red(128, 128)) << "the cube";
    // The plane y -1.2 takes y to -2.4 - y, so the origin is mirrored to y -2.4. From 10 units
    // away, with a field of 60 degrees, that is about 53 rows below the middle of 256, or row 75,
    // and row 70 is close by.
    EXPECT_TRUE(red(128, 70)) << "its reflection below the floor line";
    EXPECT_FALSE(red(128, 240)) << "nothing above the cube";
    EXPECT_EQ(glStateCache.frontFace, std::uint32_t(GL_CCW));
}

// ---- The matrix nodes' fixed-function calls. ----

class KymMatricesOnGl : public KymMirrorOnGl {};

// The model-view after the node's apply onto the identity.
Matrix4 applied(MatrixSource& node) {
    // glLoadIdentity and the node's calls work on the current matrix, so the mode has to be set
    // first. Beginning with the identity leaves the node's own matrix as the result.
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    node.apply();
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    return matrixFromArray(m);
}

TEST_F(KymMatricesOnGl, TheObjectsCallsBuildTheMatrixItsTransformGives) {
    const std::string path = write("placed.kym", [](KymWriter& w) {
        redMaterial(w);
        cube(w, "Cube", [](KymWriter& b) {
            // Turns about three axes and three unequal sizes make the order of the factors matter;
            // a wrong order would give a different matrix.
            b.word("loc").floats({1, -2, 3}).word("rot").floats({30, -40, 50});
            b.word("size").floats({2, 3, 4});
        });
        w.beginObject("camera", "Cam").word("loc").floats({-1, 2, 5});
        w.word("rot").floats({10, 20, -30}).end();
    });
    KymObjectMatrixNode object;
    object.file().setPath(path);
    object.initOnce();
    using Slots = KymObjectMatrixNodeSlots;
    // The four low bits stand for location, rotation, scale and invert. 13, for example, is
    // location and scale inverted; 8 is the inverse of nothing, which has to be the identity. The
    // value 0 is left to the loop below.
    for (unsigned flags = 1; flags < 16; ++flags) {
        SCOPED_TRACE(flags);
        object.flag<Slots::useLocation>().setValue((flags & 1) != 0);
        object.flag<Slots::useRotation>().setValue((flags & 2) != 0);
        object.flag<Slots::useScale>().setValue((flags & 4) != 0);
        object.flag<Slots::invert>().setValue((flags & 8) != 0);
        Matrix4 m = identityMatrix4;
        // The same matrix is reached in two ways: transform() computes it in memory, while apply()
        // has GL build it from its own calls.
        object.transform(m.data());
        EXPECT_TRUE(matricesNear(m.data(), applied(object).data(), 1e-6f));
    }
    // Invert is tried both ways, as it has nothing to work on once the other three flags are off.
    for (unsigned invert = 0; invert < 2; ++invert) {
        object.flag<Slots::useLocation>().setValue(false);
        object.flag<Slots::useRotation>().setValue(false);
        object.flag<Slots::useScale>().setValue(false);
        object.flag<Slots::invert>().setValue(invert != 0);
        KyTest::GlCallCounter counter;
        object.apply();
        EXPECT_EQ(counter.total(), 0u) << "all flags off: no GL call";
    }

    KymCameraMatrixNode camera;
    camera.file().setPath(path);
    camera.initOnce();
    Matrix4 view = identityMatrix4;
    camera.transform(view.data());
    EXPECT_TRUE(matricesNear(view.data(), applied(camera).data(), 1e-6f));

    const std::uint64_t before = totalAllocationCount();
    // The loop above ended with invert on and the other flags off, where apply() makes no GL call.
    // Turning rotation on gives the measured call real work to do.
    object.flag<Slots::useRotation>().setValue(true);
    object.apply();
    camera.apply();
    EXPECT_EQ(totalAllocationCount(), before);
}

} // namespace

} // namespace kym_mirror_matrix_gl_test
