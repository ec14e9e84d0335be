// The model scene and camera nodes on a real context with writer-made files: a red cube drawn
// through a model camera at the centre of the picture, moved by its "LocX" curve; the passes and
// switches that draw nothing; culling, which spares skinned meshes; the current lamp hiding
// light-mapped meshes; buffers shared by two nodes of one file; the program entries emptied by a
// reload; and a repeated frame that changes no GL state. The path-bending nodes: a long box bent
// round a circle path draws a ring, its per-vertex frames read back from the buffer equal the CPU
// frames and are written only when something changed, a skinned chain bent along the path draws
// on it, frames that move either allocate nothing, a scene-shader sink without a ready program
// leaves its ranges to the bank, and the debug drawing of the path gives 11 strip vertices and 10
// ticks a segment.

#include "base/allocation.h"
#include "base/file_system.h"
#include "base/global_file_system.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/scene/render_statics.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/kym/draw/warp_records.h"
#include "effect/kym/file/load_kym.h"
#include "effect/kym/nodes/kym_camera_node.h"
#include "effect/kym/nodes/kym_scene_node.h"
#include "effect/kym/nodes/kym_veld_bones_node.h"
#include "effect/kym/nodes/kym_veld_warp_node.h"
#include "effect/kym/scene/camera_view.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/core/stand_in_scene_shader.h"
#include "tests/effect/kym/gl/kym_gl_scenes.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/effect/kym/nodes/kym_veld_fixtures.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scoped_log_capture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kym_nodes_gl_test {

namespace {

using namespace Kyed::Effect;
using Kym::KymWriter;
using namespace KymGlScenes;

// Base of the tests in this file: it makes the nodes under test and classifies pixels read back
// from the picture. The nodes are locals of a test, so they are gone before ambient_, which
// belongs to the fixture. ambient_ itself just points at its scene source, so nothing may be
// rendered through it once that source is destroyed.
class KymNodesOnGl : public KymGlTest {
protected:
    // A scene node of the file with its GL resources, as a playing project has it.
    std::unique_ptr<KymSceneNode> sceneNode(const std::string& path) {
        // The path goes in before initOnce, so the node starts with its file already named. A test
        // that changes a static property later has to report it through staticPropChanged instead.
        auto node = std::make_unique<KymSceneNode>();
        node->file().setPath(path);
        node->initOnce();
        node->setPreloaded(true);
        node->setActive(true);
        return node;
    }

    // A camera node of the file looking at the scene through the white ambient light.
    std::unique_ptr<KymCameraNode> cameraNode(const std::string& path, SceneSource& scene) {
        // Aims the fixture's one light at this source before joining it to the camera. A second
        // call moves the light to the new source, so the camera node made last is the one to
        // render. The check is an EXPECT because an ASSERT cannot leave a function that returns a
        // value.
        ambient_.scene = &scene;
        auto node = std::make_unique<KymCameraNode>();
        node->file().setPath(path);
        EXPECT_TRUE(ambient_.connect(node->input(0)->sink(0)));
        node->initOnce();
        return node;
    }

    // glClear obeys the colour and depth masks, so both are switched on first; with one left off
    // by an earlier draw, the old picture or the old depths would survive. The settings go through
    // glStateCache, which keeps its record in step with the context.
    static void clear() {
        glStateCache.setDepthTestEnabled(true);
        glStateCache.setDepthMask(true);
        glStateCache.setBlendEnabled(false);
        glStateCache.setColorMask(true, true, true, true);
        glStateCache.setClearColor4f(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Limits instead of exact values leave room for shading and rounding: (230, 10, 10) counts as
    // red, (180, 0, 0) does not.
    static bool red(int x, int y) {
        const KyTest::Rgba8 p = KyTest::readPixel(x, y);
        return p.r > 200 && p.g < 40 && p.b < 40;
    }
    // The floor is as low as 40 because the blue material is dim, with a diffuse of 0.6 and no
    // specular. Red and green must stay below 10, so a pixel of an axis line over the cube does
    // not count.
    static bool blue(int x, int y) {
        const KyTest::Rgba8 p = KyTest::readPixel(x, y);
        return p.b > 40 && p.r < 10 && p.g < 10;
    }
    static bool black(int x, int y) {
        const KyTest::Rgba8 p = KyTest::readPixel(x, y);
        return p.r < 10 && p.g < 10 && p.b < 10;
    }

    // Its modes list gets the pass of each draw sent through the light, in order. Tests clear it
    // to drop the InitPass entry that setting up the camera node leaves there.
    WhiteAmbient ambient_;
};

TEST_F(KymNodesOnGl, ARedCubeAtTheCentreThroughTheModelCameraAndItsCurveMovesIt) {
    const std::string path = write("cube.kym", [](KymWriter& w) {
        // The bounds give the node's time its scale: time 1 is frame 10, where the LocX curve
        // below has reached 1.5.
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
    // The one pass so far comes from setting up the camera node, before any call of render.
    EXPECT_EQ(ambient_.modes, std::vector<std::uint32_t>{SceneState::InitPass});
    EXPECT_EQ(scene->programs().size(), 1u) << "the preparation pass built the range's programs";

    clear();
    camera->render();
    EXPECT_TRUE(red(128, 128));
    for (const auto& [x, y] : {std::pair{2, 2}, {253, 2}, {2, 253}, {253, 253}})
        EXPECT_TRUE(black(x, y)) << x << ", " << y;
    // After the draw the model-view is the identity and the projection the camera's.
    EXPECT_EQ(glStateCache.matrixMode, std::uint32_t{GL_MODELVIEW});
    // GL returns the matrices column by column: element 12 is the x translation, element 11 the -1
    // that makes w equal to -z in a perspective projection, and element 5 is 1 / tan(fovy / 2),
    // here 1 / tan(15 degrees) or about 3.732.
    float modelview[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_EQ(modelview[12], 0.0f);
    EXPECT_EQ(modelview[0], 1.0f);
    EXPECT_NEAR(projection[11], -1.0f, 1e-6f);
    EXPECT_NEAR(projection[5], 1.0f / std::tan(15 * 0.017453292f), 1e-4f);

    // The new time alone is not enough: the flag marks the node's properties as changed, and the
    // render after it shows the cube at its new place.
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
    // The colour pass meets the very depths that the pre-pass stored. Under GL_LESS equal depths
    // fail and the cube would stay black, so the comparison lets equals through for this render
    // and is put back afterwards.
    glStateCache.setDepthFunc(GL_LEQUAL);
    camera->render();
    glStateCache.setDepthFunc(GL_LESS);
    EXPECT_EQ(ambient_.modes,
              (std::vector<std::uint32_t>{SceneState::DepthPass, SceneState::NormalPass}));
    EXPECT_TRUE(red(200, 128));
    // The low four bits of writeMasks are the colour channels. A channel left off by the depth
    // pass would be missing from every later draw and from the clear of the colour buffer too.
    EXPECT_EQ(glStateCache.writeMasks & 0x0f, 0x0f) << "colour writes back on";
}

TEST_F(KymNodesOnGl, ACameraThatIsNotFiniteDrawsNothingAndNoCameraDrawsWithIdentity) {
    const std::string path = write("flat.kym", [](KymWriter& w) {
        redMaterial(w);
        cube(w, "Cube");
        // With near and far both 5 the depth range is zero, and a perspective projection divides
        // by that range, so the matrix has no finite values.
        w.beginObject("camera", "Flat").word("clip").floats({5, 5}).end();
    });
    auto scene = sceneNode(path);
    auto camera = cameraNode(path, *scene);
    // Drops the InitPass of the set-up, so an empty list after render proves that the node sent
    // nothing on.
    ambient_.modes.clear();
    camera->render();
    EXPECT_TRUE(ambient_.modes.empty()) << "near = far";

    // Mask 0x2 does not cover the layer of the file's only camera. The node is then left without a
    // camera, which is a different case from one with a broken projection: it draws, with identity
    // matrices.
    camera->layers().setMask(0x2);
    camera->staticPropChanged(&camera->layers());
    clear();
    camera->render();
    EXPECT_EQ(ambient_.modes, std::vector<std::uint32_t>{SceneState::NormalPass});
    EXPECT_TRUE(red(128, 128)) << "the unit cube fills the identity view";
}

// glDrawElements calls of one draw of the node in the state.
std::size_t drawCalls(KymSceneNode& node, SceneState state) {
    // The counter lives just for this one draw, and the node is drawn directly, so no call of a
    // camera node or a clear gets into the figure.
    KyTest::GlCallCounter counter;
    node.drawScene(state);
    return counter.count("glDrawElements");
}

// Builds by hand the state that a camera node would pass on, from the scene's first camera at the
// start of its time. The aspect of 1 suits the square picture. The scene needs at least one
// camera, since at(0) throws without one, and its matrices must be finite because the result is
// dereferenced directly.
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
    // The preparation pass builds programs and draws no triangles, so it is no use for counting
    // meshes.
    EXPECT_EQ(drawCalls(*node, cameraState(file, SceneState::InitPass)), 0u);
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 1u);
    EXPECT_EQ(drawCalls(*node, cameraState(file, SceneState::DepthPass)), 1u);

    // A blended surface should not hide what lies behind it, so with blending on the node stays
    // out of the passes that only record depth and appears in the normal pass alone.
    node->blending().setValue(1);
    EXPECT_EQ(drawCalls(*node, cameraState(file, SceneState::DepthPass)), 0u);
    EXPECT_EQ(drawCalls(*node, cameraState(file, SceneState::PerspectiveVariancePass)), 0u);
    // GL_ONE and GL_ZERO differ from what the node sets for blending, so finding GL_SRC_ALPHA
    // afterwards shows that the node changed the function and did not put it back.
    glStateCache.setBlendFunc(GL_ONE, GL_ZERO);
    const bool blendBefore = glStateCache.isBlendEnabled();
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 1u);
    EXPECT_EQ(glStateCache.isBlendEnabled(), blendBefore) << "the blend switch comes back";
    EXPECT_EQ(glStateCache.blendSrc, std::uint32_t{GL_SRC_ALPHA}) << "the blend function stays";
    node->blending().setValue(0);

    // A mask of 0 selects no layer, so no mesh is left. The mask is a static property and takes
    // effect through staticPropChanged.
    node->layers().setMask(0);
    node->staticPropChanged(&node->layers());
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 0u);
}

TEST_F(KymNodesOnGl, CullingSkipsOffScreenMeshesButNotSkinnedOnes) {
    const std::string path = write("aside.kym", [](KymWriter& w) {
        redMaterial(w);
        // Both meshes stand at x 40, well outside the view, so whichever is drawn has been spared
        // by the culling and not found visible.
        cube(w, "Aside", [](KymWriter& b) { b.word("loc").floats({40, 0, 0}); });
        w.beginObject("mesh", "Skinned").word("loc").floats({40, 0, 0});
        w.words("materials", {"red"});
        w.bones({Kym::KymBone("Root", 0)});
        std::vector<float> slots;
        // The three low bits of i choose the signs of x, y and z: i = 5, binary 101, gives the
        // corner (1, -1, 1). The corner also serves as its own normal, which makes six floats for
        // each vertex.
        for (int i = 0; i < 8; ++i) {
            const float x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f,
                        z = (i & 4) ? 1.0f : -1.0f;
            slots.insert(slots.end(), {x, y, z, x, y, z});
        }
        // The stride of 11 slots is six floats of position and normal, one slot holding the four
        // bone index bytes, and four weights. Eight corners thus need 48 floats, 32 bytes and 32
        // weights; each vertex hangs on bone slot 0 with weight 1.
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
    // Posed bones can carry vertices out of the stored mesh's bounds, so those bounds decide
    // nothing while skinning is on. With skinning off the mesh stands where it was stored and is
    // culled like the other one.
    node->flag<KymSceneNodeSlots::skinning>().setValue(false);
    node->staticPropChanged(&node->flag<KymSceneNodeSlots::skinning>());
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 0u) << "without skinning it is culled too";
    // With culling off both meshes reach GL even though neither is in view, which shows that the
    // earlier zero came from the culling.
    node->flag<KymSceneNodeSlots::cull>().setValue(false);
    node->staticPropChanged(&node->flag<KymSceneNodeSlots::cull>());
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 2u);
}

// The strongest channel of the brightest pixel within one pixel of (x, y): 'r', 'g', 'b' or 0.
char colourNear(int x, int y) {
    // Looking at nine pixels lets a thin line land one pixel beside its computed place. A brighter
    // pixel replaces an earlier one, an equal one does not, and a brightest channel of 100 or less
    // counts as nothing and gives 0.
    char found = 0;
    int best = 0;
    for (const KyTest::Rgba8& p : KyTest::readPixels(x - 1, y - 1, 3, 3)) {
        const int top = std::max({int(p.r), int(p.g), int(p.b)});
        if (top > best) {
            best = top;
            // On equal channels red wins over green and green over blue, so (200, 200, 0) gives
            // 'r'.
            found = p.r == top ? 'r' : p.g == top ? 'g' : 'b';
        }
    }
    return best > 100 ? found : 0;
}

TEST_F(KymNodesOnGl, ASkinnedCubeFollowsItsPosedBoneAndTheOverlayShowsTheBonesAxes) {
    const std::string path = write("skinned.kym", [](KymWriter& w) {
        w.word("anim_bounds").u32(0).u32(10);
        w.materials(1, [](KymWriter& m, std::uint32_t) {
            // Blue keeps the cube apart from the red and green axes that the overlay draws across
            // it later in the test.
            m.word("blue").word("dif").floats({0, 0, 0.6f}).word("spec").floats({0, 0, 0});
            m.word("twosided").i32(1);
        });
        Kym::KymBone root("Root", 0);
        // The curve belongs to the bone and not to the mesh, so the cube can move only through
        // skinning: at time 1, frame 10, the bone is at x 1.5.
        root.curves = {{"linear", "const", "LocX", {{0, 0}, {10, 1.5f}}}};
        w.beginObject("mesh", "Skinned").words("materials", {"blue"}).bones({root});
        std::vector<float> weights;
        // Weight 1 on the first of four bones, whose index byte is 0, makes each corner follow the
        // root completely.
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
    // Back to the rest position, so that the bone's cross starts at the centre of the picture and
    // its axes run along the picture's middle row and column.
    scene->setPropsChanged(true);
    clear();
    camera->render();
    EXPECT_EQ(colourNear(171, 128), 'r') << "x axis";
    EXPECT_EQ(colourNear(128, 171), 'g') << "y axis";
    EXPECT_TRUE(blue(100, 100)) << "the cube around it";
}

TEST_F(KymNodesOnGl, ABrokenFileLogsItsTextAndTheNodesStillPlay) {
    // The writer puts out a word that the loader does not know, which makes loading fail for both
    // nodes, since each of them loads the file for itself or is told of the failure.
    const std::string path = write("broken.kym", [](KymWriter& w) { w.word("bogus"); });
    const ScopedLogCapture capture;
    auto scene = sceneNode(path);
    auto camera = cameraNode(path, *scene);
    EXPECT_EQ(capture.messages().size(), 2u) << "one text for each node";
    clear();
    EXPECT_NO_THROW(camera->render());
    // The last entry is the one that counts, as the set-up of the camera node has already left an
    // InitPass in the list.
    EXPECT_EQ(ambient_.modes.back(), SceneState::NormalPass) << "drawn with identity matrices";
    EXPECT_TRUE(black(128, 128));
}

TEST_F(KymNodesOnGl, TheCurrentLampHidesLightMappedMeshes) {
    const std::string path = write("lit.kym", [](KymWriter& w) {
        redMaterial(w);
        w.beginObject("lamp", "Sun").word("type").word("sun").end();
        cube(w, "Plain");
        // The uv layer "lt.Sun" ties the mesh to the lamp "Sun": its light is already in the light
        // map. Once that lamp is the current one, the mesh drops out of the draw.
        w.beginObject("mesh", "Baked").words("materials", {"red"}).words("uv_layers", {"lt.Sun"});
        std::vector<float> slots;
        for (int i = 0; i < 8; ++i) {
            const float x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f,
                        z = (i & 4) ? 1.0f : -1.0f;
            // Eight floats for each vertex: position, normal and one pair of light map
            // coordinates. The coordinates can all be 0 because the test counts draw calls and
            // looks at no pixel.
            slots.insert(slots.end(), {x, y, z, x, y, z, 0, 0});
        }
        w.vertices(8, slots).faces({{12, 0, {}}}, cubeFaces).end();
        frontCamera(w);
    });
    const Kym::ScenePtr file = Kym::loadKym(path.c_str(), *Kyen::globalFileSystem());
    auto node = sceneNode(path);
    ASSERT_EQ(node->instances().size(), 2u);
    EXPECT_EQ(drawCalls(*node, cameraState(file)), 2u);
    // Without a current lamp both meshes are drawn. The lamp is the only thing that can remove the
    // baked one, as the depth pass by itself still draws an unblended mesh.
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
    // Checked first, since two empty pointers would also compare equal below.
    ASSERT_TRUE(first->instances()[0]->vertexBuffer());
    EXPECT_EQ(first->instances()[0]->vertexBuffer(), second->instances()[0]->vertexBuffer());
    EXPECT_EQ(first->instances()[0]->indexBuffer(), second->instances()[0]->indexBuffer());

    const Kym::ScenePtr file = Kym::loadKym(path.c_str(), *Kyen::globalFileSystem());
    EXPECT_EQ(drawCalls(*first, cameraState(file)), 1u);
    EXPECT_EQ(first->programs().size(), 1u);
    // A null property names no single change and makes the node reload as a whole. Its program
    // entries belong to the ranges of the former instances, so they must go with them and are
    // built again when needed.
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
    // Two renders come first, so that programs are built and the state cache has settled before
    // the calls of a frame are taken as the measure.
    camera->render();
    camera->render();
    std::vector<std::string> second;
    {
        KyTest::GlCallCounter counter;
        camera->render();
        second = counter.names();
    }
    // A push_back in the light's list could outgrow its storage and would then be counted against
    // the nodes, so room for eight more passes is set aside before the count is read.
    ambient_.modes.reserve(ambient_.modes.size() + 8); // the stand-in's own record
    const std::uint64_t allocations = totalAllocationCount();
    camera->render();
    EXPECT_EQ(totalAllocationCount(), allocations);
    // The counter starts after the allocation check because keeping the names of the calls needs
    // memory of its own.
    KyTest::GlCallCounter counter;
    camera->render();
    EXPECT_EQ(counter.names(), second) << "frames alike, call for call";
    EXPECT_EQ(counter.count("glDrawElements"), 1u);
    // Each state the draw changes is set once and put back once.
    EXPECT_EQ(counter.count("glUseProgram"), 2u);
    // Two buffers, vertex and index, each bound once and put back once, make four calls.
    EXPECT_EQ(counter.count("glBindBuffer"), 4u);
}

// ---- The path-bending nodes. ----

constexpr float ringRadius = 4;

// A camera twenty units above the origin looking down -z, seeing 5.4 units each way.
void topCamera(KymWriter& w) {
    // At 30 degrees the half height seen at distance 20 is 20 * tan(15 degrees), about 5.36 units,
    // which leaves a margin round a ring of radius 4. pixel() below repeats this geometry and has
    // to change along with it.
    w.beginObject("camera", "Top").word("loc").floats({0, 0, 20});
    w.word("persp").word("fovy").f32(30).word("clip").floats({1, 50}).end();
}

// Adds what the path-bending nodes need: files with a circle path, the way from a point of the
// plane to its pixel, and the warp records from two sources, the GL buffer and the CPU, with a
// comparison between them.
class PathNodesOnGl : public KymNodesOnGl {
protected:
    // A warp node bending the file's box round its circle path, with GL resources.
    std::unique_ptr<KymVeldWarpNode> warpNode(const std::string& path) {
        // Mesh and path are read from the same file, so both properties get the same name, again
        // before initOnce.
        auto node = std::make_unique<KymVeldWarpNode>();
        node->meshFile().setPath(path);
        node->curveFile().setPath(path);
        node->initOnce();
        node->setPreloaded(true);
        node->setActive(true);
        return node;
    }

    std::string ringFile() {
        // The box is as long as the circle is round, 2 * pi * 4 or about 25.1 units, so its two
        // ends meet and the ring closes.
        return write("ring.kym", [](KymWriter& w) {
            KyTest::KymVeld::redMaterial(w);
            KyTest::KymVeld::circlePath(w, ringRadius);
            KyTest::KymVeld::longBox(w, 2 * KyTest::KymVeld::pi * ringRadius, 0.4f, 96);
            topCamera(w);
        });
    }

    // The pixel of the point at the angle (degrees) and the radius of the x-y plane.
    static std::pair<int, int> pixel(float degrees, float radius) {
        // One unit is 128 / 5.36, about 23.9 pixels. The angle 150 degrees at radius 4 gives -82.7
        // and 47.8 pixels from the centre, so the pixel is (45, 176).
        const float scale = 128.0f / (20 * std::tan(15 * 0.017453292f));
        const float a = degrees * 0.017453292f;
        return {128 + int(std::lround(radius * std::cos(a) * scale)),
                128 + int(std::lround(radius * std::sin(a) * scale))};
    }

    // The records part of the node's warp buffer.
    static std::vector<float> records(const KymVeldWarpNode& node) {
        // The buffer holds the mesh's own vertex floats first and the records after them, which is
        // why the read starts at 4 bytes times the number of those floats. The node must already
        // have its buffer.
        const Kym::Mesh& mesh = *node.instance().mesh();
        std::vector<float> read(warpRecordFloats * mesh.vertexCount());
        glStateCache.bindArrayBuffer(node.warpBuffer()->id());
        glGetBufferSubData(GL_ARRAY_BUFFER, GLintptr(4 * mesh.vertices.size()),
                           GLsizeiptr(4 * read.size()), read.data());
        glStateCache.bindArrayBuffer(0);
        return read;
    }

    static std::vector<float> cpuRecords(KymVeldWarpNode& node, PathFrameMode mode,
                                         float offset) {
        // Takes the skin matrices, the path and the model matrix from the node as they stand now,
        // so the result matches the buffer only if the node has been brought up to date before.
        // The offset is a share of the path: 0.25 of a length of 25.1 is a distance of about 6.3.
        const Kym::Mesh& mesh = *node.instance().mesh();
        std::vector<float> made(warpRecordFloats * mesh.vertexCount());
        WarpSettings settings;
        settings.mode = mode;
        settings.up = {0, 0, 1};
        settings.distance = offset * node.path().length();
        settings.model = node.modelMatrix();
        writeWarpRecords(mesh, node.instance().skinMatrices(), node.path(), settings, made.data());
        return made;
    }

    static void expectRecords(const std::vector<float>& actual, const std::vector<float>& expected,
                              float tolerance, const char* what) {
        // The sizes have to agree before the loop, which indexes both lists by the first one's
        // length. Keeping the largest difference gives one message for a bad buffer instead of one
        // for each float.
        ASSERT_EQ(actual.size(), expected.size()) << what;
        float worst = 0;
        for (std::size_t i = 0; i < actual.size(); ++i)
            worst = std::max(worst, std::fabs(actual[i] - expected[i]));
        EXPECT_LE(worst, tolerance) << what;
    }

    // Calls that map a buffer or write part of one.
    static std::size_t bufferWrites(const KyTest::GlCallCounter& counter) {
        // The search minds upper and lower case, so glMapBufferRange is counted and glUnmapBuffer
        // is not. glGetBufferSubData also matches, so records() must not run while a counter is
        // being measured.
        std::size_t writes = 0;
        for (const KyTest::GlCall& call : counter.calls()) {
            if (call.name.find("Map") != std::string::npos ||
                call.name.find("SubData") != std::string::npos ||
                call.name.find("BufferData") != std::string::npos)
                ++writes;
        }
        return writes;
    }
};

TEST_F(PathNodesOnGl, ALongBoxBentRoundTheCircleDrawsARing) {
    const std::string path = ringFile();
    auto warp = warpNode(path);
    auto camera = cameraNode(path, *warp);
    ASSERT_GT(warp->path().length(), 0.0f);
    ASSERT_TRUE(warp->warpBuffer());
    clear();
    camera->render();
    // The four angles are a quarter turn apart, one in each quadrant, so a ring bent the wrong way
    // or only part of the way round misses at least one of them.
    for (float degrees : {60.0f, 150.0f, 240.0f, 330.0f}) {
        const auto [x, y] = pixel(degrees, ringRadius);
        EXPECT_TRUE(red(x, y)) << degrees << " degrees at " << x << ", " << y;
        const auto [ix, iy] = pixel(degrees, ringRadius - 1);
        EXPECT_TRUE(black(ix, iy)) << "inside the ring at " << degrees;
        const auto [ox, oy] = pixel(degrees, ringRadius + 1);
        EXPECT_TRUE(black(ox, oy)) << "outside the ring at " << degrees;
    }
    EXPECT_TRUE(black(128, 128));
}

TEST_F(PathNodesOnGl, ASinkWithoutAReadyProgramFallsBackToTheBank) {
    const std::string path = ringFile();
    auto warp = warpNode(path);
    // Joined to the warp node below and tied to the material "red" as sink 0, it is asked for
    // programs but has none to give, which is what sends the range back to the bank.
    NodeTest::StandInSceneShader shader; // its program set is empty
    ASSERT_TRUE(warp->shaderInput().addSink());
    ASSERT_TRUE(shader.connect(warp->shaderInput().sink(0)));
    warp->materialMap().set("red", 0);
    auto camera = cameraNode(path, *warp);
    clear();
    camera->render();
    EXPECT_GE(shader.builds, 1);
    EXPECT_TRUE(shader.askedOptions.hasFlag(ShaderBank::Options::PerVertexMatrix))
        << "the sink's programs take the per-vertex matrices";
    EXPECT_TRUE(shader.askedOptions.hasFlag(ShaderBank::Options::Texture)) << "and keep its own";
    // At 150 degrees the pixel is (45, 176), a place where the ring is known to be red with the
    // bank's program.
    const auto [x, y] = pixel(150, ringRadius);
    EXPECT_TRUE(red(x, y)) << "drawn with the bank's program";
}

TEST_F(PathNodesOnGl, TheBuffersFramesAreTheCpuFramesWrittenOnlyWhenTheyChange) {
    const std::string path = ringFile();
    auto warp = warpNode(path);
    auto camera = cameraNode(path, *warp);
    camera->render();
    expectRecords(records(*warp), cpuRecords(*warp, PathFrameMode::frenet, 0), 1e-6f,
                  "as created");
    {
        KyTest::GlCallCounter counter;
        camera->render();
        EXPECT_EQ(bufferWrites(counter), 0u) << "an unchanged frame writes nothing";
    }
    const std::vector<float> atZero = records(*warp);
    // The offset needs no staticPropChanged: it is read as the node is drawn, and the next render
    // finds it changed.
    warp->number<KymVeldWarpNodeSlots::offset>().setValue(0.25f);
    {
        KyTest::GlCallCounter counter;
        camera->render();
        EXPECT_GT(bufferWrites(counter), 0u) << "a new offset maps the records";
    }
    expectRecords(records(*warp), cpuRecords(*warp, PathFrameMode::frenet, 0.25f), 1e-6f,
                  "offset 0.25");
    // Offset 1 is one full length further on, which on a closed circle is the starting point
    // again. The wider tolerance allows for the rounding in the length of the path.
    warp->number<KymVeldWarpNodeSlots::offset>().setValue(1);
    camera->render();
    expectRecords(records(*warp), atZero, 2e-3f, "offset 1 as 0");

    // The number 7 stands for no frame mode, and the node then uses the Frenet frames. The offset
    // is still 1 here, which the CPU records are given too.
    warp->frameMode().setValue(7);
    warp->staticPropChanged(&warp->frameMode());
    expectRecords(records(*warp), cpuRecords(*warp, PathFrameMode::frenet, 1), 1e-6f,
                  "frame mode 7 is Frenet");
    // No render comes between the change and the read, so these records can only be right if
    // staticPropChanged writes them itself.
    warp->frameMode().setValue(1);
    warp->staticPropChanged(&warp->frameMode());
    expectRecords(records(*warp), cpuRecords(*warp, PathFrameMode::upVector, 1), 1e-6f,
                  "frame mode 1");
}

TEST_F(PathNodesOnGl, ASkinnedChainBentAlongThePathDrawsOnIt) {
    const std::string path = write("snake.kym", [](KymWriter& w) {
        KyTest::KymVeld::redMaterial(w);
        KyTest::KymVeld::circlePath(w, ringRadius);
        // Five curve bones 1.5 apart along z, each with a triangle 0.5 across about its head;
        // each binding takes the vertices from the model to the bone.
        Kym::KymBone chain;
        // The chain is built from its tip: bone 4 comes first and each following bone takes the
        // chain so far as its only child, so the loop ends with bone 0 as the root. With 1.5
        // between neighbours, the head of bone 4 lies at z 6.
        for (int i = 4; i >= 0; --i) {
            std::vector<Kym::KymBone> children;
            if (i < 4)
                children.push_back(chain);
            chain = KyTest::KymVeld::bone("curve" + std::to_string(i), i, i == 0 ? 0 : 1.5f,
                                          children);
            // The last three floats are the translation. A vertex of bone 4 at z 6.5 comes out at
            // 0.5 in the bone's own space, so it keeps its distance from the head wherever the
            // bone is put.
            chain.binding = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1.5f * float(i)};
        }
        std::vector<float> vertices;
        std::vector<std::uint8_t> bytes;
        std::vector<float> weights;
        std::vector<std::array<std::uint32_t, 3>> faces;
        // Triangle s belongs wholly to bone slot s, with index bytes (s, 0, 0, 0) and weight 1 on
        // the first, and uses vertices 3s to 3s + 2: triangle 2 has 6, 7 and 8.
        for (std::uint32_t s = 0; s < 5; ++s) {
            const float z = 1.5f * float(s);
            for (const auto& [x, dz] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}}) {
                vertices.insert(vertices.end(), {x, 0, z + dz, 0, 0, 1});
                bytes.insert(bytes.end(), {std::uint8_t(s), 0, 0, 0});
                weights.insert(weights.end(), {1, 0, 0, 0});
            }
            faces.push_back({3 * s, 3 * s + 1, 3 * s + 2});
        }
        w.beginObject("mesh", "Snake").words("materials", {"red"}).bones({chain});
        w.skinnedVertices(11, vertices, bytes, weights);
        w.faces({{5, 0, {}}}, faces).end();
        topCamera(w);
    });
    auto bones = std::make_unique<KymVeldBonesNode>();
    bones->meshFile().setPath(path);
    bones->curveFile().setPath(path);
    bones->initOnce();
    bones->setPreloaded(true);
    bones->setActive(true);
    auto camera = cameraNode(path, *bones);
    ASSERT_GT(bones->path().length(), 0.0f);
    clear();
    camera->render();
    std::size_t onPath = 0;
    for (std::size_t slot = 0; slot < 5; ++slot) {
        // The head of slot 4 lies 6 units along the path, about 86 degrees round a circle of
        // radius 4. Taking the angle from the path's own point keeps the test free of where the
        // circle starts; atan2 gives radians, pixel() wants degrees.
        const Vector3 at = bones->path().pointAt(1.5f * float(slot));
        const auto [x, y] = pixel(std::atan2(at[1], at[0]) / 0.017453292f, ringRadius);
        onPath += red(x, y) ? 1 : 0;
    }
    EXPECT_EQ(onPath, 5u) << "each bone's triangle on the path";
    EXPECT_TRUE(black(128, 128));
    // The pixel (128, 5) is about 5.1 units below the centre, outside the ring, and must stay
    // empty.
    EXPECT_TRUE(black(pixel(0, 0).first, 5));
}

TEST_F(PathNodesOnGl, MovingFramesAllocateNothing) {
    const std::string path = write("weed.kym", [](KymWriter& w) {
        KyTest::KymVeld::redMaterial(w);
        KyTest::KymVeld::circlePath(w, ringRadius);
        KyTest::KymVeld::longBox(w, 3, 0.4f, 8);
        Kym::KymBone root = KyTest::KymVeld::bone("curve", 0, 0, {KyTest::KymVeld::bone("tendril", 1, 1)});
        // The root slides along z by 1 for every ten frames, so times 0, 0.1, 0.2 and 0.3 put it
        // at 0, 1, 2 and 3, and the tendril behind it has something to swing after.
        root.curves = {{"linear", "const", "LocZ", {{0, 0}, {100, 10}}}};
        KyTest::KymVeld::skinnedMesh(w, "Weed", {root}, 2);
        w.word("anim_bounds").u32(0).u32(100);
        topCamera(w);
    });
    auto warp = warpNode(path);
    auto bones = std::make_unique<KymVeldBonesNode>();
    bones->meshFile().setPath(path);
    bones->curveFile().setPath(path);
    bones->initOnce();
    bones->setPreloaded(true);
    bones->setActive(true);
    // Both nodes are changed in each round, but only the one behind the current camera is
    // rendered, so the trace tells which of them allocated.
    for (Node* node : {static_cast<Node*>(warp.get()), static_cast<Node*>(bones.get())}) {
        SCOPED_TRACE(node->typeKey());
        auto camera = cameraNode(path, dynamic_cast<SceneSource&>(*node));
        ambient_.modes.reserve(ambient_.modes.size() + 16); // the stand-in's own record
        for (int frame = 0; frame < 4; ++frame) {
            // The offset moves the warp's frames, the time the bones and the tendril behind them.
            warp->number<KymVeldWarpNodeSlots::offset>().setValue(0.1f * float(frame));
            bones->number<KymVeldBonesNodeSlots::time>().setValue(0.1f * float(frame));
            bones->setPropsChanged(true);
            bones->setEvaluated(false);
            // The frame clock has to move as well: it reads 1000, 1040, 1080 and 1120. It is set
            // before the count is taken, so its own work stays out of the figure.
            Kyed::RenderStatics::beginFrame(0, 1000 + 40 * std::uint64_t(frame));
            const std::uint64_t allocations = totalAllocationCount();
            camera->render();
            // The first two frames may still build programs and fill lists; from the third on, the
            // storage has to be there already.
            if (frame >= 2) {
                EXPECT_EQ(totalAllocationCount(), allocations) << "frame " << frame;
            }
        }
    }
    EXPECT_EQ(bones->tendrils().size(), 1u) << "the tendril moved in every frame";
    // Proves that the tendril really left its rest direction (0, 1, 0, 0); otherwise finding that
    // direction after the reactivation below would show nothing.
    ASSERT_NE(bones->tendrils().begin()->second.direction, (Kym::Vector4{0, 1, 0, 0}));

    // Off the screen and back, as between the blocks of a production: the swing is forgotten,
    // the tendril's entry kept.
    bones->setActive(false);
    // Read between the two switches, so the figure covers the reactivation alone.
    const std::uint64_t allocations = totalAllocationCount();
    bones->setActive(true);
    EXPECT_EQ(totalAllocationCount(), allocations) << "reactivated";
    ASSERT_EQ(bones->tendrils().size(), 1u);
    const auto& rested = bones->tendrils().begin()->second;
    EXPECT_EQ(rested.direction, (Kym::Vector4{0, 1, 0, 0}));
    EXPECT_EQ(rested.delta, (Vector3{0, 0, 0})) << "the first pose after it never swings";
}

TEST_F(PathNodesOnGl, TheDebugPathHasElevenStripPointsAndTenTicksASegment) {
    const std::string path = write("small.kym", [](KymWriter& w) {
        // The file has a path of six segments and no mesh, so the lines counted below belong to
        // the debug drawing alone.
        KyTest::KymVeld::circlePath(w, 0.5f, 6);
    });
    auto warp = warpNode(path);
    warp->flag<KymVeldWarpNodeSlots::debugPath>().setValue(true);
    ASSERT_EQ(warp->path().segments().size(), 6u);
    // With identity matrices the path of radius 0.5 lies within the view. The matrices go through
    // the cache's matrix mode, so the cache knows which stack is current.
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Lighting, depth test and a green colour are set on purpose before the drawing, so that the
    // checks after it would notice if one of them was changed and not put back.
    glStateCache.setLightingEnabled(true);
    glStateCache.setDepthTestEnabled(true);
    glStateCache.setColor4f(0, 1, 0, 1);
    // Counted by a primitives query: a strip of eleven points gives ten lines, ten ticks ten more.
    // (Feedback mode would show the vertices too, but makes LeakSanitizer's exit scan crash.)
    SceneState state;
    GLuint query = 0;
    glGenQueries(1, &query);
    // Reading GL_QUERY_RESULT waits until the count is final. The query counts primitives as they
    // are generated, so the figure does not depend on how many pixels the lines cover.
    const auto linesDrawn = [&] {
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        warp->drawScene(state);
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint lines = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &lines);
        return lines;
    };
    state.mode = SceneState::NormalPass;
    EXPECT_EQ(linesDrawn(), 6u * (10 + 10)) << "ten lines of the strip and ten ticks a segment";
    EXPECT_TRUE(glStateCache.isLightingEnabled());
    EXPECT_TRUE(glStateCache.isDepthTestEnabled());
    EXPECT_EQ(glStateCache.color[1], 1.0f) << "the colour as it was";
    // Lighting was switched on for this test alone and goes off again through the cache.
    glStateCache.setLightingEnabled(false);

    state.mode = SceneState::InitPass;
    EXPECT_EQ(linesDrawn(), 0u) << "nothing in the preparation pass";
    glDeleteQueries(1, &query);
}

} // namespace

} // namespace kym_nodes_gl_test
