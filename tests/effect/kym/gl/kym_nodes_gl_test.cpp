// The model scene and camera nodes on a real context with writer-made files: a red cube drawn
// through a model camera at the centre of the picture, moved by its "LocX" curve; the passes and
// switches that draw nothing; culling, which spares skinned meshes; the current lamp hiding
// light-mapped meshes; buffers shared by two nodes of one file; the program entries emptied by a
// reload; and a repeated frame that changes no GL state.

#include "base/allocation.h"
#include "base/file_system.h"
#include "base/global_file_system.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/kym/camera_view.h"
#include "effect/kym/kym_camera_node.h"
#include "effect/kym/kym_scene_node.h"
#include "effect/kym/load_kym.h"
#include "gfx/gl_api.h"
#include "gfx/gl_state_cache.h"
#include "gfx/hw_buffer.h"
#include "tests/effect/kym/gl/kym_gl_scenes.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scoped_log_capture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Kyed::Effect;
using Kym::KymWriter;
using namespace KymGlScenes;

class KymNodesOnGl : public KymGlTest {
protected:
    // A scene node of the file with its GL resources, as a playing project has it.
    std::unique_ptr<KymSceneNode> sceneNode(const std::string& path) {
        auto node = std::make_unique<KymSceneNode>();
        node->file().setPath(path);
        node->initOnce();
        node->setPreloaded(true);
        node->setActive(true);
        return node;
    }

    // A camera node of the file looking at the scene through the white ambient light.
    std::unique_ptr<KymCameraNode> cameraNode(const std::string& path, SceneSource& scene) {
        ambient_.scene = &scene;
        auto node = std::make_unique<KymCameraNode>();
        node->file().setPath(path);
        EXPECT_TRUE(ambient_.connect(node->input(0)->sink(0)));
        node->initOnce();
        return node;
    }

    static void clear() {
        glStateCache.setDepthTestEnabled(true);
        glStateCache.setDepthMask(true);
        glStateCache.setBlendEnabled(false);
        glStateCache.setColorMask(true, true, true, true);
        glStateCache.setClearColor4f(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    static bool red(int x, int y) {
        const KyTest::Rgba8 p = KyTest::readPixel(x, y);
        return p.r > 200 && p.g < 40 && p.b < 40;
    }
    static bool blue(int x, int y) {
        const KyTest::Rgba8 p = KyTest::readPixel(x, y);
        return p.b > 40 && p.r < 10 && p.g < 10;
    }
    static bool black(int x, int y) {
        const KyTest::Rgba8 p = KyTest::readPixel(x, y);
        return p.r < 10 && p.g < 10 && p.b < 10;
    }

    WhiteAmbient ambient_;
};

TEST_F(KymNodesOnGl, ARedCubeAtTheCentreThroughTheModelCameraAndItsCurveMovesIt) {
    const std::string path = write("cube.kym", [](KymWriter& w) {
        w.word("anim_bounds").u32(0).u32(10);
        redMaterial(w);
        cube(w, "Cube", [](KymWriter& b) {
            b.curve({"linear", "const", "LocX", {{0, 0}, {10, 1.5f}}});
        });
        frontCamera(w);
    });
    auto scene = sceneNode(path);
    auto camera = cameraNode(path, *scene);
    ASSERT_NE(camera->camera().camera(), nullptr);
    EXPECT_EQ(ambient_.modes, std::vector<std::uint32_t>{SceneState::InitPass});
    EXPECT_EQ(scene->programs().size(), 1u) << "the preparation pass built the range's programs";

    clear();
    camera->render();
    EXPECT_TRUE(red(128, 128));
    for (const auto& [x, y] : {std::pair{2, 2}, {253, 2}, {2, 253}, {253, 253}})
        EXPECT_TRUE(black(x, y)) << x << ", " << y;
    // After the draw the model-view is the identity and the projection the camera's.
    EXPECT_EQ(glStateCache.matrixMode, std::uint32_t{GL_MODELVIEW});
    float modelview[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_EQ(modelview[12], 0.0f);
    EXPECT_EQ(modelview[0], 1.0f);
    EXPECT_NEAR(projection[11], -1.0f, 1e-6f);
    EXPECT_NEAR(projection[5], 1.0f / std::tan(15 * 0.017453292f), 1e-4f);

    scene->time().setValue(1);
    scene->setPropsChanged(true);
    clear();
    camera->render();
    EXPECT_FALSE(red(128, 128)) << "moved to x 1.5";
    EXPECT_TRUE(red(200, 128));

    // The depth pre-pass writes depth only, then the colour pass draws on the same depths.
    camera->depthPrePass().setValue(true);
    ambient_.modes.clear();
    clear();
    glStateCache.setDepthFunc(GL_LEQUAL);
    camera->render();
    glStateCache.setDepthFunc(GL_LESS);
    EXPECT_EQ(ambient_.modes,
              (std::vector<std::uint32_t>{SceneState::DepthPass, SceneState::NormalPass}));
    EXPECT_TRUE(red(200, 128));
    EXPECT_EQ(glStateCache.writeMasks & 0x0f, 0x0f) << "colour writes back on";
}

TEST_F(KymNodesOnGl, ACameraThatIsNotFiniteDrawsNothingAndNoCameraDrawsWithIdentity) {
    const std::string path = write("flat.kym", [](KymWriter& w) {
        redMaterial(w);
        cube(w, "Cube");
        w.beginObject("camera", "Flat").word("clip").floats({5, 5}).end();
    });
    auto scene = sceneNode(path);
    auto camera = cameraNode(path, *scene);
    ambient_.modes.clear();
    camera->render();
    EXPECT_TRUE(ambient_.modes.empty()) << "near = far";

    camera->layers().setMask(0x2);
    camera->staticPropChanged(&camera->layers());
    clear();
    camera->render();
    EXPECT_EQ(ambient_.modes, std::vector<std::uint32_t>{SceneState::NormalPass});
    EXPECT_TRUE(red(128, 128)) << "the unit cube fills the identity view";
}

// glDrawElements calls of one draw of the node in the state.
std::size_t drawCalls(KymSceneNode& node, SceneState state) {
    KyTest::GlCallCounter counter;
    node.drawScene(state);
    return counter.count("glDrawElements");
}

SceneState cameraState(const Kym::ScenePtr& scene, std::uint32_t mode = SceneState::NormalPass) {
    SceneState state;
    state.mode = mode;
    Kym::CameraInstance camera(scene, scene->cameras.at(0).get());
    camera.evaluate(0, 0);
    const auto matrices = Kym::cameraMatrices(camera, 1);
    std::copy(matrices->projection.begin(), matrices->projection.end(), state.projection);
    std::copy(matrices->view.begin(), matrices->view.end(), state.modelview);
    return state;
}

TEST_F(KymNodesOnGl, PassesAndSwitchesThatDrawNothing) {
    const std::string path = write("passes.kym", [](KymWriter& w) {
        redMaterial(w);
        cube(w, "Cube");
        frontCamera(w);
    });
    const Kym::ScenePtr file = Kym::loadKym(path.c_str(), *Kyen::globalFileSystem());
    auto node = sceneNode(path);
    EXPECT_EQ(drawCalls(*node, cameraState(file, SceneState::InitPass)), 0u);
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 1u);
    EXPECT_EQ(drawCalls(*node, cameraState(file, SceneState::DepthPass)), 1u);

    node->blending().setValue(1);
    EXPECT_EQ(drawCalls(*node, cameraState(file, SceneState::DepthPass)), 0u);
    EXPECT_EQ(drawCalls(*node, cameraState(file, SceneState::PerspectiveVariancePass)), 0u);
    glStateCache.setBlendFunc(GL_ONE, GL_ZERO);
    const bool blendBefore = glStateCache.isBlendEnabled();
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 1u);
    EXPECT_EQ(glStateCache.isBlendEnabled(), blendBefore) << "the blend switch comes back";
    EXPECT_EQ(glStateCache.blendSrc, std::uint32_t{GL_SRC_ALPHA}) << "the blend function stays";
    node->blending().setValue(0);

    node->layers().setMask(0);
    node->staticPropChanged(&node->layers());
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 0u);
}

TEST_F(KymNodesOnGl, CullingSkipsOffScreenMeshesButNotSkinnedOnes) {
    const std::string path = write("aside.kym", [](KymWriter& w) {
        redMaterial(w);
        cube(w, "Aside", [](KymWriter& b) { b.word("loc").floats({40, 0, 0}); });
        w.beginObject("mesh", "Skinned").word("loc").floats({40, 0, 0});
        w.words("materials", {"red"});
        w.bones({Kym::KymBone("Root", 0)});
        std::vector<float> slots;
        for (int i = 0; i < 8; ++i) {
            const float x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f,
                        z = (i & 4) ? 1.0f : -1.0f;
            slots.insert(slots.end(), {x, y, z, x, y, z});
        }
        w.skinnedVertices(11, slots, std::vector<std::uint8_t>(32, 0),
                          std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                             1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        w.faces({{12, 0, {}}}, cubeFaces).end();
        frontCamera(w);
    });
    const Kym::ScenePtr file = Kym::loadKym(path.c_str(), *Kyen::globalFileSystem());
    auto node = sceneNode(path);
    ASSERT_EQ(node->instances().size(), 2u);
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 1u) << "the skinned mesh only";
    node->flag<KymSceneNodeSlots::skinning>().setValue(false);
    node->staticPropChanged(&node->flag<KymSceneNodeSlots::skinning>());
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 0u) << "without skinning it is culled too";
    node->flag<KymSceneNodeSlots::cull>().setValue(false);
    node->staticPropChanged(&node->flag<KymSceneNodeSlots::cull>());
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 2u);
}

// The strongest channel of the brightest pixel within one pixel of (x, y): 'r', 'g', 'b' or 0.
char colourNear(int x, int y) {
    char found = 0;
    int best = 0;
    for (const KyTest::Rgba8& p : KyTest::readPixels(x - 1, y - 1, 3, 3)) {
        const int top = std::max({int(p.r), int(p.g), int(p.b)});
        if (top > best) {
            best = top;
            found = p.r == top ? 'r' : p.g == top ? 'g' : 'b';
        }
    }
    return best > 100 ? found : 0;
}

TEST_F(KymNodesOnGl, ASkinnedCubeFollowsItsPosedBoneAndTheOverlayShowsTheBonesAxes) {
    const std::string path = write("skinned.kym", [](KymWriter& w) {
        w.word("anim_bounds").u32(0).u32(10);
        w.materials(1, [](KymWriter& m, std::uint32_t) {
            m.word("blue").word("dif").floats({0, 0, 0.6f}).word("spec").floats({0, 0, 0});
            m.word("twosided").i32(1);
        });
        Kym::KymBone root("Root", 0);
        root.curves = {{"linear", "const", "LocX", {{0, 0}, {10, 1.5f}}}};
        w.beginObject("mesh", "Skinned").words("materials", {"blue"}).bones({root});
        std::vector<float> weights;
        for (int i = 0; i < 8; ++i)
            weights.insert(weights.end(), {1, 0, 0, 0});
        w.skinnedVertices(11, cubeSlots(), std::vector<std::uint8_t>(32, 0), weights);
        w.faces({{12, 0, {}}}, cubeFaces).end();
        frontCamera(w);
    });
    auto scene = sceneNode(path);
    auto camera = cameraNode(path, *scene);
    ASSERT_EQ(scene->instances().size(), 1u);
    ASSERT_EQ(scene->instances()[0]->mesh()->boneCount, 1u);
    clear();
    camera->render();
    EXPECT_TRUE(blue(128, 128)) << "at rest";
    scene->time().setValue(1);
    scene->setPropsChanged(true);
    clear();
    camera->render();
    EXPECT_FALSE(blue(128, 128)) << "the bone moved the cube to x 1.5";
    EXPECT_TRUE(blue(200, 128));

    // The overlay draws the bone's cross over the cube: x red, y green, one unit long, brightest
    // at their ends.
    scene->flag<KymSceneNodeSlots::drawSkeleton>().setValue(true);
    scene->staticPropChanged(&scene->flag<KymSceneNodeSlots::drawSkeleton>());
    scene->time().setValue(0);
    scene->setPropsChanged(true);
    clear();
    camera->render();
    EXPECT_EQ(colourNear(171, 128), 'r') << "x axis";
    EXPECT_EQ(colourNear(128, 171), 'g') << "y axis";
    EXPECT_TRUE(blue(100, 100)) << "the cube around it";
}

TEST_F(KymNodesOnGl, ABrokenFileLogsItsTextAndTheNodesStillPlay) {
    const std::string path = write("broken.kym", [](KymWriter& w) { w.word("bogus"); });
    const ScopedLogCapture capture;
    auto scene = sceneNode(path);
    auto camera = cameraNode(path, *scene);
    EXPECT_EQ(capture.messages().size(), 2u) << "one text for each node";
    clear();
    EXPECT_NO_THROW(camera->render());
    EXPECT_EQ(ambient_.modes.back(), SceneState::NormalPass) << "drawn with identity matrices";
    EXPECT_TRUE(black(128, 128));
}

TEST_F(KymNodesOnGl, TheCurrentLampHidesLightMappedMeshes) {
    const std::string path = write("lit.kym", [](KymWriter& w) {
        redMaterial(w);
        w.beginObject("lamp", "Sun").word("type").word("sun").end();
        cube(w, "Plain");
        w.beginObject("mesh", "Baked").words("materials", {"red"}).words("uv_layers", {"lt.Sun"});
        std::vector<float> slots;
        for (int i = 0; i < 8; ++i) {
            const float x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f,
                        z = (i & 4) ? 1.0f : -1.0f;
            slots.insert(slots.end(), {x, y, z, x, y, z, 0, 0});
        }
        w.vertices(8, slots).faces({{12, 0, {}}}, cubeFaces).end();
        frontCamera(w);
    });
    const Kym::ScenePtr file = Kym::loadKym(path.c_str(), *Kyen::globalFileSystem());
    auto node = sceneNode(path);
    ASSERT_EQ(node->instances().size(), 2u);
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 2u);
    SceneState shadow = cameraState(file, SceneState::DepthPass);
    shadow.currentLamp = file->lamps.at(0).get();
    EXPECT_EQ(drawCalls(*node, shadow), 1u) << "the light-mapped mesh is left out";
}

TEST_F(KymNodesOnGl, TwoNodesOfAFileShareBuffersAndAReloadEmptiesTheEntries) {
    const std::string path = write("shared.kym", [](KymWriter& w) {
        redMaterial(w);
        cube(w, "Cube");
        frontCamera(w);
    });
    auto first = sceneNode(path);
    auto second = sceneNode(path);
    ASSERT_EQ(first->instances().size(), 1u);
    ASSERT_TRUE(first->instances()[0]->vertexBuffer());
    EXPECT_EQ(first->instances()[0]->vertexBuffer(), second->instances()[0]->vertexBuffer());
    EXPECT_EQ(first->instances()[0]->indexBuffer(), second->instances()[0]->indexBuffer());

    const Kym::ScenePtr file = Kym::loadKym(path.c_str(), *Kyen::globalFileSystem());
    EXPECT_EQ(drawCalls(*first, cameraState(file)), 1u);
    EXPECT_EQ(first->programs().size(), 1u);
    first->staticPropChanged(nullptr);
    EXPECT_EQ(first->programs().size(), 0u) << "no program survives a reload";
}

TEST_F(KymNodesOnGl, ARepeatedFrameSetsNoGlStateTwiceAndAllocatesNothing) {
    const std::string path = write("again.kym", [](KymWriter& w) {
        redMaterial(w);
        cube(w, "Cube");
        frontCamera(w);
    });
    auto scene = sceneNode(path);
    auto camera = cameraNode(path, *scene);
    camera->render();
    camera->render();
    std::vector<std::string> second;
    {
        KyTest::GlCallCounter counter;
        camera->render();
        second = counter.names();
    }
    ambient_.modes.reserve(ambient_.modes.size() + 8); // the stand-in's own record
    const std::uint64_t allocations = totalAllocationCount();
    camera->render();
    EXPECT_EQ(totalAllocationCount(), allocations);
    KyTest::GlCallCounter counter;
    camera->render();
    EXPECT_EQ(counter.names(), second) << "frames alike, call for call";
    EXPECT_EQ(counter.count("glDrawElements"), 1u);
    // Each state the draw changes is set once and put back once.
    EXPECT_EQ(counter.count("glUseProgram"), 2u);
    EXPECT_EQ(counter.count("glBindBuffer"), 4u);
}

} // namespace
