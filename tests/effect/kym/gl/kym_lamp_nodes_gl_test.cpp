// The model lamps and material modifiers on a real context with a writer-made file: a white floor,
// a red cube standing above it, a sun, a spot and a mesh light-mapped by the lamp "Key", seen from
// above. "kym.lt" brightens the floor it faces; "kym.lt.shadow" darkens the floor behind the cube
// for the sun and the spot; two colour passes of a frame render one map; the second map leaves
// the light-mapped mesh out; maps are made a power of two; GL and scene state come back after a
// throw in the depth pass; "kym.diff" turns the cube from red to green; the texture modifiers
// empty their fields on release, the sphere map back to the file's.

#include "base/allocation.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/scene/scene_state.h"
#include "effect/kym/nodes/kym_light_node.h"
#include "effect/kym/nodes/kym_material_modifier_nodes.h"
#include "effect/kym/nodes/kym_scene_node.h"
#include "effect/kym/nodes/kym_shadow_map_light_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/core/solid_texture_source.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kym_lamp_nodes_gl_test {

namespace {

using namespace Kyed::Effect;
using Kym::KymWriter;
using D = KymLampSlots;
using S = KymShadowMapLightNodeSlots;

// Eight corners of the box from -h to h with normals along the diagonal.
std::vector<float> boxSlots(float h) {
    // Each corner takes six floats, position then normal, so the box gives 48 floats and
    // vertices() is told a stride of 6.
    std::vector<float> slots;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary
        // 101) is therefore (h, -h, h). The indices in boxFaces rely on this numbering.
        const float x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f,
                    z = (i & 4) ? 1.0f : -1.0f;
        // The normals are left at length 1.73 rather than 1; only their direction is the same for
        // each h.
        slots.insert(slots.end(), {h * x, h * y, h * z, x, y, z});
    }
    return slots;
}

// Counter-clockwise seen from outside.
const std::vector<std::array<std::uint32_t, 3>> boxFaces = {
    {0, 3, 1}, {0, 2, 3}, {4, 7, 6}, {4, 5, 7}, {0, 5, 4}, {0, 1, 5},
    {2, 7, 3}, {2, 6, 7}, {0, 6, 2}, {0, 4, 6}, {1, 7, 5}, {1, 3, 7}};

// The floor (material 0, white) from -6 to 6 at z 0 facing up; the cube (material 1, red) of half
// size 0.5 at (0, 0, 2); a sun turned 30 degrees about x (its light from -y, above); a spot at
// (0, -4, 8) aimed at the origin; "Baked", a small box far aside light-mapped by "Key", which is
// the sun.
void floorScene(KymWriter& w) {
    // Index 0 is white and index 1 is red; the diffuse modifier's test picks the red one by its
    // index. "spec" is zero for both, so the measured colours come from the diffuse part.
    w.materials(2, [](KymWriter& m, std::uint32_t i) {
        m.word(i == 0 ? "white" : "red").word("dif").floats({1, i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f});
        m.word("spec").floats({0, 0, 0});
    });
    // Turned 30 degrees about x, the lamp's +z axis becomes (0, -0.5, 0.87), which points from the
    // floor up towards the light. Being the first lamp written, this is index 0 in the tests.
    w.beginObject("lamp", "Key").word("rot").floats({30, 0, 0}).word("type").word("sun").end();
    // 26.565 degrees is the arc tangent of 4/8, so the +z axis runs from the origin to the lamp at
    // (0, -4, 8) and the light travels back along it.
    w.beginObject("lamp", "Spot").word("loc").floats({0, -4, 8}).word("rot").floats({26.565f, 0, 0});
    w.word("type").word("spot").end();
    w.beginObject("mesh", "Floor").words("materials", {"white"});
    w.vertices(6, {-6, -6, 0, 0, 0, 1, 6, -6, 0, 0, 0, 1, 6, 6, 0, 0, 0, 1, -6, 6, 0, 0, 0, 1});
    w.faces({{2, 0, {}}}, {{0, 1, 2}, {0, 2, 3}}).end();
    w.beginObject("mesh", "Cube").word("loc").floats({0, 0, 2}).words("materials", {"red"});
    w.vertices(6, boxSlots(0.5f)).faces({{12, 0, {}}}, boxFaces).end();
    w.beginObject("mesh", "Baked").word("loc").floats({4, 4, 1}).words("materials", {"red"});
    // The uv layer's name joins "lt." with the lamp's name. It is what ties this mesh to "Key" and
    // keeps it out of that lamp's second map.
    w.words("uv_layers", {"lt.Key"});
    std::vector<float> slots;
    const std::vector<float> box = boxSlots(0.5f);
    // The uv layer adds two floats to each vertex, so the box is woven again with a stride of 8:
    // corner v copies floats 6v to 6v + 5 and is followed by a uv of (0, 0).
    for (std::size_t v = 0; v < 8; ++v) {
        slots.insert(slots.end(), box.begin() + 6 * v, box.begin() + 6 * v + 6);
        slots.insert(slots.end(), {0, 0});
    }
    w.vertices(8, slots).faces({{12, 0, {}}}, boxFaces).end();
}

void setFloat(Node& node, std::uint32_t slot, float value) {
    // Bounded and plain float properties are separate types here. The pointer cast tries the
    // bounded one and yields null if it does not fit; the reference cast after it throws
    // std::bad_cast when the slot holds neither.
    DynamicProperty& p = *node.dynamicProp(slot);
    if (auto* bounded = dynamic_cast<BoundedFloatPropBase*>(&p))
        bounded->setValue(value);
    else
        dynamic_cast<FloatPropBase&>(p).setValue(value);
}

BoolPropBase& secondMap(Node& node) {
    return dynamic_cast<BoolPropBase&>(*node.staticProp(S::secondMap));
}

// Forwards each draw to the scene, recording the mode, the current lamp and the meshes drawn.
class PassRecorder : public NodeImpl<SceneSource, Detail::EmptyTypes<void>,
                                     Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    struct Pass {
        std::uint32_t mode;
        // Null except while a map is drawn that leaves out the meshes light-mapped by this lamp.
        const Kym::Lamp* currentLamp;
        std::size_t draws;
    };

    const char* label() const override { return "passes"; }
    void drawScene(SceneState& state) override {
        // The counter runs on over several passes, so a pass's own draws are the difference
        // between the readings before and after it. Without a counter the number stays 0.
        const std::size_t before = counter != nullptr ? counter->count("glDrawElements") : 0;
        if (throwsInDepthPass && state.mode == SceneState::DepthPass) {
            // Taken from the state cache at the moment of the throw, as the node puts the state
            // back while the exception passes through it. The low four bits of the write masks are
            // the colour channels.
            inDepthPass = {glStateCache.viewport, glStateCache.drawFramebuffer,
                           std::uint8_t(glStateCache.writeMasks & 0x0f)};
            // Thrown before the scene is drawn and before the pass is recorded, so a failed pass
            // leaves no entry in passes.
            throw std::runtime_error("depth");
        }
        // The draw has to come before the entry is pushed, since the entry holds the number of
        // draw calls it made.
        scene->drawScene(state);
        passes.push_back({state.mode, state.currentLamp,
                          counter != nullptr ? counter->count("glDrawElements") - before : 0});
    }

    struct DepthState {
        GlStateCache::Box viewport;
        std::uint32_t frameBuffer;
        std::uint8_t colourWrites;
    };

    // Not owned; the fixture sets it before the first draw, which follows it without a check.
    SceneSource* scene = nullptr;
    // Points at a counter local to a test block; the test sets it back to null before that block
    // ends.
    KyTest::GlCallCounter* counter = nullptr;
    bool throwsInDepthPass = false;
    DepthState inDepthPass{};
    std::vector<Pass> passes;
};

class KymLampsOnGl : public KyTest::GlTest {
protected:
    void SetUp() override {
        KyTest::GlTest::SetUp();
        // A skip in the base's SetUp ends just that function, so the flag is asked here before GL
        // is used.
        if (IsSkipped())
            return;
        // brightness() and the pixel reads take (128, 128) as the middle of the picture, which
        // holds for this size.
        glStateCache.setViewport({0, 0, 256, 256});
        folder_.write("floor.kym", KyTest::kymFile(Kym::KymEncoding::Binary, floorScene), 4000);
        path_ = folder_.file("floor.kym");
        scene_.file().setPath(path_);
        scene_.layers().setMask(0xFFFFF);
        scene_.initOnce();
        scene_.setPreloaded(true);
        scene_.setActive(true);
        // The lamp nodes draw through the recorder and not the scene itself, so their depth and
        // colour passes both show up in passes.
        recorder_.scene = &scene_;
    }
    void TearDown() override {
        // frame() turns the depth test on in the global state cache; it is turned off again so
        // that the next test does not start with it.
        glStateCache.useProgram(0);
        glStateCache.setDepthTestEnabled(false);
    }

    // A lamp node of key on the file's lamp of index over the recorder, active as in a project.
    template <class T> std::unique_ptr<T> lamp(int index) {
        auto node = std::make_unique<T>();
        node->file().setPath(path_);
        node->lampIndex().setValue(index);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(recorder_.connect(node->input(0)->sink(0)));
        node->initOnce();
        node->setPreloaded(true);
        node->setActive(true);
        return node;
    }

    // The view from (0, 0, 20) down onto the floor: 1 unit of floor at z 0 is about 17.6 pixels.
    static SceneState view() {
        SceneState state;
        const Matrix4 projection = perspectiveMatrix(40, 1, 1, 50);
        std::copy(projection.begin(), projection.end(), state.projection);
        // Element 14 is the z translation of a column-major matrix, so the world moves 20 down the
        // view axis and the eye stands at z 20.
        state.modelview[14] = -20;
        return state;
    }

    // One frame of the node: cleared, its evaluated flag cleared, one colour pass.
    static void frame(SceneSource& node) {
        // The evaluated flag marks a node as done for this frame. Clearing it makes a shadow lamp
        // render its map again; a second draw without clearing it uses the map it has.
        dynamic_cast<Node&>(node).setEvaluated(false);
        glStateCache.setDepthTestEnabled(true);
        // glClear obeys the write masks, so depth and colour writes are switched on before it;
        // otherwise the last picture could remain.
        glStateCache.setDepthMask(true);
        glStateCache.setColorMask(true, true, true, true);
        glStateCache.setClearColor4f(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SceneState state = view();
        node.drawScene(state);
    }

    // The floor point (x, y) at z 0 in the picture.
    static int brightness(float x, float y) {
        // Half the picture is 128 pixels and half the field is 20 degrees, seen from 20 units
        // away: 128 / (20 * 0.364) is about 17.6. The point (0, -2.5) is read at y 128 - 44, or
        // 84.
        const float scale = 128.0f / (20 * std::tan(20 * 0.017453292f));
        const KyTest::Rgba8 p = KyTest::readPixel(int(128 + x * scale), int(128 + y * scale));
        // The strongest channel is taken, so a lit red surface counts as bright just as a white
        // one does.
        return std::max({int(p.r), int(p.g), int(p.b)});
    }

    ScratchDirectory folder_;
    std::string path_;
    KymSceneNode scene_;
    // Declared after scene_ and so destroyed before it; the pointer it holds does not outlive the
    // scene.
    PassRecorder recorder_;
};

TEST_F(KymLampsOnGl, ThePlainLampBrightensTheFloorItFaces) {
    auto node = lamp<KymLightNode>(0);
    frame(*node);
    // The cosine of 30 degrees is 0.87, about 221 of 255 on a white floor under a lamp of full
    // strength, so the limit of 150 leaves room.
    const int facing = brightness(-3, -3);
    EXPECT_GT(facing, 150) << "the sun's +z axis leans 30 degrees from the floor's normal";
    // Turned over, its +z axis points under the floor.
    folder_.write("under.kym", KyTest::kymFile(Kym::KymEncoding::Binary, [](KymWriter& w) {
                      w.beginObject("lamp", "Under").word("rot").floats({180, 0, 0});
                      w.word("type").word("sun").end();
                  }),
                  4001);
    node->file().setPath(folder_.file("under.kym"));
    // Setting the path alone goes past the node; this call tells it that the property changed, so
    // the next frame uses the new file.
    node->staticPropChanged(&node->file());
    frame(*node);
    EXPECT_LT(brightness(-3, -3), 20);
    EXPECT_EQ(brightness(-3, -3) < facing, true);
}

TEST_F(KymLampsOnGl, TheShadowLampDarkensTheFloorBehindTheCubeForSunAndSpot) {
    struct Case {
        int lamp;
        const char* name;
    };
    for (const Case& c : {Case{0, "sun"}, Case{1, "spot"}}) {
        SCOPED_TRACE(c.name);
        auto node = lamp<KymShadowMapLightNode>(c.lamp);
        node->createResources();
        ASSERT_TRUE(node->hasMap());
        if (c.lamp == 0) {
            // The cube lies on the +z side of the sun's origin, which is behind it as the light
            // looks down -z. A negative near plane takes that side into the map as well.
            setFloat(*node, S::nearPlane, -20);
            setFloat(*node, S::farPlane, 20);
        } else {
            // The cut-off has to be set, because at 0 the node skips the depth pass and no shadow
            // would appear.
            setFloat(*node, S::cutoffAngle, 40);
        }
        frame(*node);
        // The cube's shadow falls towards +y, from about 0.4 to 1.9 for the sun and from 0.8
        // to 2.1 for the spot.
        const int shadowed = brightness(0, 1.3f);
        // From z 20 the cube's top at z 2.5 hides the floor to about 0.57 from the middle, so y
        // 1.3 and y -2.5 both show open floor and not the cube itself.
        const int lit = brightness(0, -2.5f);
        EXPECT_GT(lit, 100);
        EXPECT_LT(shadowed * 2, lit) << "shadowed " << shadowed << ", lit " << lit;
        // The shadow is 0.5 wide to each side for the sun and at most about 0.73 for the spot, so
        // x 1.5 is clear of it.
        EXPECT_GT(brightness(1.5f, 1.3f), lit / 2) << "beside the shadow";
    }
}

TEST_F(KymLampsOnGl, TwoColourPassesOfAFrameRenderOneMapAndTheSecondMapOmitsTheBakedMesh) {
    auto node = lamp<KymShadowMapLightNode>(0);
    // Set before createResources(), which then makes both maps.
    secondMap(*node).setValue(true);
    node->createResources();
    setFloat(*node, S::nearPlane, -20);
    setFloat(*node, S::farPlane, 20);
    ASSERT_NE(node->lightState().secondMap(), nullptr);
    ASSERT_NE(node->lightState().secondMap(), node->lightState().map());
    // With culling off, the number of draw calls depends on the meshes alone and not on what the
    // lamp's view happens to hold.
    scene_.flag<KymSceneNodeSlots::cull>().setValue(false);
    scene_.staticPropChanged(&scene_.flag<KymSceneNodeSlots::cull>());
    {
        KyTest::GlCallCounter counter;
        recorder_.counter = &counter;
        frame(*node);
        SceneState again = view();
        // Drawn without clearing the evaluated flag, so it counts as another pass of the same
        // frame.
        node->drawScene(again);
        recorder_.counter = nullptr;
    }
    const Kym::Lamp* key = node->lamp().record();
    // Two depth passes for the two maps, then one colour pass for each of the two draws.
    ASSERT_EQ(recorder_.passes.size(), 4u);
    EXPECT_EQ(recorder_.passes[0].mode, SceneState::DepthPass);
    EXPECT_EQ(recorder_.passes[0].currentLamp, key) << "the second map first";
    EXPECT_EQ(recorder_.passes[0].draws, 2u) << "the floor and the cube, not the baked box";
    EXPECT_EQ(recorder_.passes[1].mode, SceneState::DepthPass);
    EXPECT_EQ(recorder_.passes[1].currentLamp, nullptr);
    EXPECT_EQ(recorder_.passes[1].draws, 3u);
    EXPECT_EQ(recorder_.passes[2].mode, SceneState::NormalPass);
    EXPECT_EQ(recorder_.passes[3].mode, SceneState::NormalPass) << "no second depth pass";
    EXPECT_EQ(node->lightState().shadowMap(0), node->lightState().secondMap());

    secondMap(*node).setValue(false);
    node->staticPropChanged(&secondMap(*node));
    EXPECT_EQ(node->lightState().secondMap(), nullptr);
    recorder_.passes.clear();
    frame(*node);
    ASSERT_EQ(recorder_.passes.size(), 2u) << "a new frame renders its map again";
    EXPECT_EQ(recorder_.passes[0].mode, SceneState::DepthPass);
}

TEST_F(KymLampsOnGl, MapsArePowersOfTwoAndMadeAgainOnANewSize) {
    auto node = lamp<KymShadowMapLightNode>(0);
    auto& size = dynamic_cast<BoundedIntPropBase&>(*node->staticProp(S::mapSize));
    size.setValue(600);
    node->createResources();
    ASSERT_TRUE(node->hasMap());
    EXPECT_EQ(node->lightState().map()->width(), 512);
    EXPECT_EQ(node->lightState().map()->height(), 512);
    node->setActive(true);
    size.setValue(1);
    node->staticPropChanged(&size);
    // A size of 600 went down to 512, the power of two below it, while 1 comes out as 2.
    EXPECT_EQ(node->lightState().map()->width(), 2);
    node->releaseResources();
    EXPECT_FALSE(node->hasMap());
    EXPECT_EQ(node->lightState().map(), nullptr);
}

TEST_F(KymLampsOnGl, AZeroCutOffSkipsTheDepthPassAndTheStateComesBackAfterAThrow) {
    // The cut-off slot is left alone here, which gives the cut-off of 0 that this half is about.
    auto spot = lamp<KymShadowMapLightNode>(1);
    spot->createResources();
    frame(*spot);
    ASSERT_FALSE(recorder_.passes.empty());
    EXPECT_EQ(recorder_.passes[0].mode, SceneState::NormalPass) << "cut-off 0: no depth pass";
    EXPECT_EQ(spot->currentLightMatrix(), identityMatrix4);

    auto sun = lamp<KymShadowMapLightNode>(0);
    sun->createResources();
    // These values differ from the usual ones on purpose: a node that put back defaults instead of
    // the entry state would show up as a difference. The snapshot has to come after them.
    glStateCache.setFrontFace(GL_CW);
    glStateCache.setColorMask(true, false, true, true);
    glStateCache.setMatrixMode(GL_TEXTURE);
    recorder_.throwsInDepthPass = true;
    SceneState state = view();
    const GlStateCache before = glStateCache;
    sun->setEvaluated(false);
    EXPECT_THROW(sun->drawScene(state), std::runtime_error);
    // The map's size is not set in this test; its default is 512.
    EXPECT_EQ(recorder_.inDepthPass.viewport, (GlStateCache::Box{0, 0, 512, 512}));
    EXPECT_NE(recorder_.inDepthPass.frameBuffer, before.drawFramebuffer);
    EXPECT_EQ(recorder_.inDepthPass.colourWrites, 0);
    // Two comparisons are needed: this one shows that the cache holds the entry values, the next
    // that GL itself agrees with the cache.
    EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>());
    EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>());
    EXPECT_EQ(state.mode, SceneState::NormalPass);
    EXPECT_EQ(state.modelview[14], -20.0f);
    EXPECT_EQ(state.lights[0], nullptr);
    EXPECT_EQ(state.currentLamp, nullptr);
    // The cache is shared by the tests that follow, so the values changed above are put back.
    glStateCache.setFrontFace(GL_CCW);
    glStateCache.setColorMask(true, true, true, true);
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

TEST_F(KymLampsOnGl, ARepeatedShadowFrameAllocatesNothing) {
    auto node = lamp<KymShadowMapLightNode>(0);
    node->createResources();
    setFloat(*node, S::nearPlane, -20);
    setFloat(*node, S::farPlane, 20);
    // The recorder's own vector would otherwise grow inside the measured frame. clear() keeps the
    // capacity, so 16 entries last for the test.
    recorder_.passes.reserve(16);
    // Two frames run first, so whatever is allocated on first use is in place before the count is
    // read.
    frame(*node);
    frame(*node);
    recorder_.passes.clear();
    const std::uint64_t allocations = totalAllocationCount();
    frame(*node);
    EXPECT_EQ(totalAllocationCount(), allocations);
}

TEST_F(KymLampsOnGl, TheDiffuseModifierTurnsTheCubeFromRedToGreen) {
    auto node = lamp<KymLightNode>(0);
    KymSetDiffuseNode diffuse;
    diffuse.file().setPath(path_);
    diffuse.materialIndex().setValue(1);
    diffuse.init();
    frame(*node);
    // The middle pixel shows the cube's top, which reaches about 10 pixels to each side from the
    // camera at z 20.
    const KyTest::Rgba8 before = KyTest::readPixel(128, 128);
    EXPECT_GT(before.r, 100);
    EXPECT_LT(before.g, 20);
    diffuse.valueProp().setRgba({0, 1, 0, 1});
    // Setting the value changes nothing yet; render() writes it to the material. The lamp's scene
    // loaded the same path, so the change appears in its next frame.
    diffuse.render();
    frame(*node);
    const KyTest::Rgba8 after = KyTest::readPixel(128, 128);
    EXPECT_GT(after.g, 100);
    EXPECT_LT(after.r, 20);
    // The changed material is the one scene_ draws too, so the file's red is written back at the
    // end.
    diffuse.valueProp().setRgba({1, 0, 0, 1});
    diffuse.render();
}

TEST_F(KymLampsOnGl, TextureModifiersEmptyTheirFieldsOnReleaseAndTheSphereMapReturnsToTheFiles) {
    ImageFixtures::Picture picture = ImageFixtures::colourPicture(4, 4, false);
    folder_.write("sphere.ppm", ImageFixtures::netpbm(picture, false, false));
    // Colour type 2 is PNG's truecolour, so the small picture is not stored with a palette.
    ImageFixtures::convert(folder_, "sphere.ppm", "-define png:color-type=2", "sphere.png");
    folder_.write("shiny.kym", KyTest::kymFile(Kym::KymEncoding::Text, [](KymWriter& w) {
                      w.materials(1, [](KymWriter& m, std::uint32_t) {
                          m.word("chrome").word("spheremap").word("sphere.png");
                      });
                  }),
                  4002);
    const std::string shiny = folder_.file("shiny.kym");
    NodeTest::SolidTexture flat({10, 20, 30, 255});
    KymSetReflectionSphereMapNode sphere;
    sphere.file().setPath(shiny);
    sphere.init();
    ASSERT_TRUE(sphere.scene());
    Kym::Material& chrome = *sphere.scene()->findChangeableMaterial(0);
    // This copy keeps the file's texture alive while the field holds another one, so comparing the
    // pointers later stays meaningful.
    const std::shared_ptr<Ky::Texture> named = chrome.sphereMap();
    ASSERT_NE(named, nullptr) << "the file's map";
    sphere.render();
    EXPECT_EQ(chrome.sphereMap(), named) << "unconnected: nothing written";
    ASSERT_TRUE(flat.connect(sphere.input(0)->sink(0)));
    sphere.render();
    EXPECT_EQ(chrome.sphereMap(), flat.texture());
    sphere.releaseResources();
    EXPECT_EQ(chrome.sphereMap(), named) << "the file's map back, not nothing";

    KymSetReflectionCubeMapNode reflection;
    KymSetRefractionCubeMapNode refraction;
    for (Node* node : std::initializer_list<Node*>{&reflection, &refraction}) {
        dynamic_cast<FileProp&>(*node->staticProp(0)).setPath(shiny);
        node->init();
    }
    // The test fills the fields itself and never renders the two nodes. They reach the same
    // material through the same path, and their release empties it even so.
    chrome.setReflectionCubeMap(flat.texture());
    chrome.setRefractionCubeMap(flat.texture());
    reflection.releaseResources();
    refraction.releaseResources();
    EXPECT_EQ(chrome.reflectionCubeMap(), nullptr);
    EXPECT_EQ(chrome.refractionCubeMap(), nullptr);
}

} // namespace

} // namespace kym_lamp_nodes_gl_test
