// The depth-shadow lights on a GL context. Over a recording scene: when the depth pass runs
// (first colour pass of a frame only, never in other passes, also with every slot taken), what
// each traversal draws and with which light, the shadow matrix written in colour passes only, and
// the GL and scene state as found afterwards, also after the scene threw. Over the lit test scene
// (a floor square and a smaller occluder in front of it): a floor pixel in the occluder's shadow
// is darker than one beside it, for each light, and a light of energy 0 leaves the unlit picture.
// The maps: their edges through the core's size clamp, the directional map's border ring at the
// clear depth, the projector's lookups outside its map reading 0, and GL objects made and deleted
// in pairs over many activations.

#include "tests/effect/nodes/light/gl/light_gl_checks.h"
#include "tests/effect/nodes/light/light_test_support.h"

#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/nodes/light/shadow_map_light_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"
#include "tests/effect/core/solid_texture_source.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/lit_quad_scene.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace shadow_light_render_test {

using namespace LightTest;

namespace {

using Dir = ShadowMapDirLightNodeSlots;
using Spot = ShadowMapSpotLightNodeSlots;
using Projector = ProjectorPointLightNodeSlots;

void setMapSize(Node& node, std::int32_t size) {
    dynamic_cast<BoundedIntPropBase&>(*node.staticProp(ShadowMapLightSlots::mapSize))
        .setValue(size);
}

// Each light aimed at the floor square (z = -0.5) past an occluder (z = -0.2, reaching 0.25 from
// the axis) from the +x side, so that the occluder's shadow falls on the floor around x = -0.4.
std::unique_ptr<ShadowMapDirLightNode> directional() {
    auto node = std::make_unique<ShadowMapDirLightNode>();
    setVector(*node, Dir::direction, {1, 0, 1});
    for (std::uint32_t i = Dir::left; i <= Dir::top; ++i)
        setFloat(*node, i, (i - Dir::left) % 2 == 0 ? -2.0f : 2.0f);
    setFloat(*node, Dir::nearPlane, -4);
    setFloat(*node, Dir::farPlane, 4);
    setMapSize(*node, 128);
    return node;
}

std::unique_ptr<ShadowMapSpotLightNode> spot() {
    auto node = std::make_unique<ShadowMapSpotLightNode>();
    setVector(*node, Spot::position, {0.5f, 0, 0.3f});
    setVector(*node, Spot::direction, {-0.5f, 0, -0.8f});
    setFloat(*node, Spot::cutoffAngle, 60);
    setFloat(*node, Spot::nearPlane, 0.1f);
    setFloat(*node, Spot::farPlane, 5);
    setMapSize(*node, 128);
    return node;
}

std::unique_ptr<ProjectorPointLightNode> projector() {
    auto node = std::make_unique<ProjectorPointLightNode>();
    setVector(*node, Projector::position, {0.5f, 0, 0.3f});
    setVector(*node, Projector::direction, {-0.5f, 0, -0.8f});
    setFloat(*node, Projector::fieldOfView, 110);
    setFloat(*node, Projector::nearPlane, 0.1f);
    setFloat(*node, Projector::farPlane, 5);
    setMapSize(*node, 128);
    return node;
}

// The index of the node's energy property.
std::uint32_t energySlot(const Node& node) {
    if (dynamic_cast<const ShadowMapDirLightNode*>(&node) != nullptr)
        return Dir::energy;
    if (dynamic_cast<const ShadowMapSpotLightNode*>(&node) != nullptr)
        return Spot::energy;
    return Projector::energy;
}

// The three lights.
std::vector<std::unique_ptr<Node>> allLights() {
    std::vector<std::unique_ptr<Node>> lights;
    lights.push_back(directional());
    lights.push_back(spot());
    lights.push_back(projector());
    return lights;
}

// The node's scene input: the last input.
void feedScene(Node& node, Node& scene) {
    ASSERT_TRUE(scene.connect(node.input(node.inputCount() - 1)->sink(0)));
}

constexpr int side = 64;

class ShadowLightRender : public KyTest::GlRenderTest {
protected:
    void SetUp() override {
        KyTest::GlRenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        glStateCache.setDepthTestEnabled(true);
        glStateCache.setDepthMask(true);
    }

    // The picture of the floor and occluder under the node (null: no light) in one colour pass
    // of a new frame, at the floor's eye-space x on the y = 0 row.
    std::vector<KyTest::Rgba8> picture(Node* light, const std::vector<float>& xs) {
        KyTest::FloorAndOccluder scene;
        const KyTest::TextureTarget target(side, side, true);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SceneState state;
        if (light != nullptr) {
            feedScene(*light, scene);
            light->setEvaluated(false);
            dynamic_cast<SceneSource&>(*light).drawScene(state);
            light->input(light->inputCount() - 1)->sink(0)->detach();
        } else {
            scene.drawScene(state);
        }
        std::vector<KyTest::Rgba8> pixels;
        for (float x : xs)
            pixels.push_back(KyTest::readPixel(int((x + 1) / 2 * side), side / 2));
        return pixels;
    }
};

int brightness(const KyTest::Rgba8& p) {
    return p.r + p.g + p.b;
}

TEST_F(ShadowLightRender, EachLightShadowsTheFloorBehindTheOccluder) {
    NodeTest::SolidTexture white({255, 255, 255, 255});
    for (auto& light : allLights()) {
        SCOPED_TRACE(light->label());
        if (light->inputCount() == 2) {
            ASSERT_TRUE(white.connect(light->input(Projector::image)->sink(0)));
        }
        light->setActive(true);
        ASSERT_TRUE(light->hasResources());
        const std::vector<KyTest::Rgba8> lit = picture(light.get(), {-0.45f, 0.6f});
        EXPECT_LT(brightness(lit[0]) + 3 * 60, brightness(lit[1]))
            << "shadowed " << lit[0] << " beside " << lit[1];
        EXPECT_GT(brightness(lit[1]), 3 * 100) << lit[1];
        // Energy 0: the picture without any light.
        setFloat(*light, energySlot(*light), 0);
        const std::vector<KyTest::Rgba8> off = picture(light.get(), {-0.45f, 0.6f});
        const std::vector<KyTest::Rgba8> unlit = picture(nullptr, {-0.45f, 0.6f});
        EXPECT_EQ(off, unlit);
        light->setActive(false);
    }
}

// The recording scene under a light that has its map, drawn as the frame renderer draws.
struct Recorded {
    explicit Recorded(std::unique_ptr<Node> made) : light(std::move(made)) {
        feedScene(*light, scene);
        light->setActive(true);
    }
    ~Recorded() { light->setActive(false); }
    SceneSource& source() { return dynamic_cast<SceneSource&>(*light); }
    // The spot light's state.
    const SceneSource::LightState* own() const {
        return &dynamic_cast<ShadowMapSpotLightNode&>(*light).lightState();
    }

    RecordingScene scene; // outlives the light
    std::unique_ptr<Node> light;
};

TEST_F(ShadowLightRender, OneDepthPassPerFrameInTheFirstColourPass) {
    Recorded spotLight(spot());
    SceneState state;
    spotLight.source().drawScene(state); // the frame's first colour pass: depth pass, then colour
    spotLight.source().drawScene(state); // a second colour pass: colour only
    const auto& draws = spotLight.scene.draws;
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].mode, SceneState::DepthPass);
    EXPECT_EQ(draws[1].mode, SceneState::NormalPass);
    EXPECT_EQ(draws[2].mode, SceneState::NormalPass);
    for (const SeenState& seen : draws) {
        EXPECT_EQ(seen.lights[0], spotLight.own());
        EXPECT_EQ(seen.setup[0], (ShaderBank::LightDesc{3, 1, 0}));
    }
    // The next frame renders the map again.
    spotLight.light->setEvaluated(false);
    spotLight.source().drawScene(state);
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[3].mode, SceneState::DepthPass);
}

TEST_F(ShadowLightRender, OtherPassesReuseTheMapAndKeepTheShadowMatrix) {
    Recorded spotLight(spot());
    for (const std::uint32_t mode : {SceneState::DepthPass, SceneState::PerspectiveVariancePass,
                                     SceneState::OrthographicVariancePass}) {
        SCOPED_TRACE(mode);
        spotLight.scene.draws.clear();
        const Matrix4 before = matrixFromArray(spotLight.own()->shadowPreMatrix());
        SceneState state;
        state.mode = mode;
        state.modelview[12] = 3; // a pass of its own model-view
        spotLight.source().drawScene(state);
        ASSERT_EQ(spotLight.scene.draws.size(), 1u);
        EXPECT_EQ(spotLight.scene.draws[0].mode, mode);
        EXPECT_EQ(spotLight.scene.draws[0].lights[0], spotLight.own());
        EXPECT_EQ(matrixFromArray(spotLight.own()->shadowPreMatrix()), before);
        EXPECT_FALSE(spotLight.light->isEvaluated());
    }
    // A colour pass with another model-view writes the matrix: light matrix x its rigid inverse.
    SceneState state;
    state.modelview[12] = 3;
    spotLight.source().drawScene(state);
    const auto& node = dynamic_cast<ShadowMapSpotLightNode&>(*spotLight.light);
    const Matrix4 expected = eyeToLight(node.currentLightMatrix(), state.modelview);
    EXPECT_EQ(matrixFromArray(spotLight.own()->shadowPreMatrix()), expected);
}

TEST_F(ShadowLightRender, EnergyZeroAndPreparationTraversals) {
    Recorded spotLight(spot());
    auto& draws = spotLight.scene.draws;
    SceneState state;
    setFloat(*spotLight.light, Spot::energy, 0);
    spotLight.source().drawScene(state);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].lightCount(), 0);
    EXPECT_FALSE(spotLight.light->isEvaluated());
    // Preparation without prepareBoth: once, lit unless the energy is 0; no depth pass.
    for (const float energy : {0.0f, 1.0f}) {
        draws.clear();
        setFloat(*spotLight.light, Spot::energy, energy);
        state.mode = SceneState::InitPass;
        spotLight.source().drawScene(state);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].lightCount(), energy != 0 ? 1 : 0);
        // With prepareBoth: both variants, the one matching the energy last.
        setBool(*spotLight.light->staticProp(ShadowMapLightSlots::prepareBoth), true);
        draws.clear();
        spotLight.source().drawScene(state);
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].mode, SceneState::InitPass);
        EXPECT_EQ(draws[1].mode, SceneState::InitPass);
        EXPECT_EQ(draws[0].lightCount(), energy != 0 ? 0 : 1);
        EXPECT_EQ(draws[1].lightCount(), energy != 0 ? 1 : 0);
        setBool(*spotLight.light->staticProp(ShadowMapLightSlots::prepareBoth), false);
        EXPECT_FALSE(spotLight.light->isEvaluated());
    }
}

TEST_F(ShadowLightRender, EightLightsTakenStillRenderTheMap) {
    Recorded spotLight(spot());
    FullSlots full;
    spotLight.source().drawScene(full.state);
    const auto& draws = spotLight.scene.draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].mode, SceneState::DepthPass);
    EXPECT_EQ(draws[1].mode, SceneState::NormalPass);
    for (const SeenState& seen : draws) {
        EXPECT_EQ(seen.lightCount(), 8);
        for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i)
            EXPECT_EQ(seen.lights[i], &full.lights[i]);
    }
}

TEST_F(ShadowLightRender, WithoutAMapTheSceneIsDrawnWithoutTheLight) {
    auto light = spot();
    RecordingScene scene;
    feedScene(*light, scene);
    SceneState state;
    light->drawScene(state); // never activated: no map
    ASSERT_EQ(scene.draws.size(), 1u);
    EXPECT_EQ(scene.draws[0].mode, SceneState::NormalPass);
    EXPECT_EQ(scene.draws[0].lightCount(), 0);
    // The preparation traversal still places the light, so that its programs are made.
    scene.draws.clear();
    state.mode = SceneState::InitPass;
    light->drawScene(state);
    ASSERT_EQ(scene.draws.size(), 1u);
    EXPECT_EQ(scene.draws[0].lightCount(), 1);
}

TEST_F(ShadowLightRender, ADegenerateProjectionSkipsTheDepthPassAndKeepsTheLight) {
    Recorded spotLight(spot());
    auto& node = dynamic_cast<ShadowMapSpotLightNode&>(*spotLight.light);
    SceneState state;
    spotLight.source().drawScene(state);
    const Matrix4 finite = node.currentLightMatrix();
    for (const auto& [slot, value] : {std::pair<std::uint32_t, float>{Spot::cutoffAngle, 0},
                                      std::pair<std::uint32_t, float>{Spot::farPlane, 0.1f}}) {
        SCOPED_TRACE(slot);
        const auto restore = slot == Spot::cutoffAngle ? 60.0f : 5.0f;
        setFloat(node, slot, value);
        spotLight.scene.draws.clear();
        node.setEvaluated(false);
        spotLight.source().drawScene(state);
        ASSERT_EQ(spotLight.scene.draws.size(), 1u);
        EXPECT_EQ(spotLight.scene.draws[0].mode, SceneState::NormalPass);
        EXPECT_EQ(spotLight.scene.draws[0].lights[0], spotLight.own());
        EXPECT_EQ(node.currentLightMatrix(), finite);
        EXPECT_TRUE(allFinite(matrixFromArray(spotLight.own()->shadowPreMatrix())));
        setFloat(node, slot, restore);
    }
}

// What the depth pass holds while the scene draws into the map.
struct PassState {
    std::uint32_t mode = 0;
    GlStateCache::Box viewport;
    std::uint32_t frameBuffer = 0;
    bool scissorTest = false;
    GlStateCache::Box scissor;
    std::uint8_t colourWrites = 0;
    bool offsetFill = false;
    float offsetFactor = 0;
    std::uint32_t frontFace = 0;
    bool srgb = true;
};

TEST_F(ShadowLightRender, TheDepthPassStateAndEverythingAsFoundAfterwardsAlsoAfterAThrow) {
    glStateCache.setFrontFace(GL_CW);
    glStateCache.setColorMask(true, false, true, true);
    glStateCache.setScissorTestEnabled(true);
    glStateCache.setPolygonOffset(1.0f, 0.5f);
    glStateCache.setMatrixMode(GL_TEXTURE);
    NodeTest::SolidTexture white({255, 255, 255, 255});
    for (const bool throws : {false, true}) {
        for (auto& made : allLights()) {
            SCOPED_TRACE(std::string(made->label()) + (throws ? " throwing" : ""));
            const bool isDirectional = made->dynamicPropCount() == 9;
            const bool isProjector = made->inputCount() == 2;
            if (isProjector) {
                ASSERT_TRUE(white.connect(made->input(Projector::image)->sink(0)));
            }
            Recorded recorded(std::move(made));
            PassState inPass;
            recorded.scene.probe = [&](SceneState& state) {
                if (state.mode != SceneState::DepthPass)
                    return;
                inPass = {state.mode,
                          glStateCache.viewport,
                          glStateCache.drawFramebuffer,
                          glStateCache.isScissorTestEnabled(),
                          glStateCache.currentScissor(),
                          std::uint8_t(glStateCache.writeMasks & 0x0f),
                          glStateCache.isPolygonOffsetFillEnabled(),
                          glStateCache.polygonOffsetFactor,
                          glStateCache.frontFace,
                          glStateCache.isFramebufferSrgbEnabled()};
            };
            recorded.scene.throws = throws;
            SceneState state;
            state.modelview[13] = 0.5f;
            state.projection[0] = 2;
            const AsFound before(state);
            if (throws)
                EXPECT_THROW(recorded.source().drawScene(state), std::runtime_error);
            else
                recorded.source().drawScene(state);
            EXPECT_EQ(inPass.mode, SceneState::DepthPass);
            EXPECT_EQ(inPass.viewport, (GlStateCache::Box{0, 0, 128, 128}));
            EXPECT_NE(inPass.frameBuffer, before.gl().drawFramebuffer);
            EXPECT_EQ(inPass.scissorTest, isDirectional);
            if (isDirectional) {
                EXPECT_EQ(inPass.scissor, (GlStateCache::Box{1, 1, 126, 126}));
            }
            EXPECT_EQ(inPass.colourWrites, isProjector ? 0x0d : 0);
            EXPECT_TRUE(inPass.offsetFill);
            EXPECT_EQ(inPass.offsetFactor, 2.5f);
            EXPECT_EQ(inPass.frontFace, GLenum(GL_CCW));
            EXPECT_FALSE(inPass.srgb);
            // All as found: the cache, GL itself, the scene state, GL's matrices.
            before.expectAgain(state);
        }
    }
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The depth texels of a map, as floats, rows from the bottom.
std::vector<float> depthTexels(const std::shared_ptr<Ky::Texture>& map) {
    std::vector<float> texels(std::size_t(map->width()) * std::size_t(map->height()));
    const ActiveTextureBindingGuard bound(map);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, texels.data());
    return texels;
}

TEST_F(ShadowLightRender, TheDirectionalMapKeepsItsBorderRingAtTheClearDepth) {
    // A box smaller than the floor: the floor covers the whole map.
    auto dirLight = directional();
    setVector(*dirLight, Dir::direction, {0, 0, 1});
    for (std::uint32_t i = Dir::left; i <= Dir::top; ++i)
        setFloat(*dirLight, i, (i - Dir::left) % 2 == 0 ? -0.5f : 0.5f);
    setMapSize(*dirLight, 16);
    auto spotLight = spot();
    setVector(*spotLight, Spot::position, {0, 0, 0.5f});
    setVector(*spotLight, Spot::direction, {0, 0, -1});
    setFloat(*spotLight, Spot::cutoffAngle, 30);
    setMapSize(*spotLight, 16);
    for (Node* light : {static_cast<Node*>(dirLight.get()), static_cast<Node*>(spotLight.get())}) {
        SCOPED_TRACE(light->label());
        const bool ring = light == dirLight.get();
        light->setActive(true);
        const auto& map = ring ? dirLight->lightState().map() : spotLight->lightState().map();
        // A new map holds the far depth.
        for (float texel : depthTexels(map))
            ASSERT_EQ(texel, 1.0f);
        picture(light, {0});
        const std::vector<float> texels = depthTexels(map);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool edge = x == 0 || y == 0 || x == 15 || y == 15;
                const float texel = texels[std::size_t(y * 16 + x)];
                if (edge && ring)
                    EXPECT_EQ(texel, 1.0f) << x << " " << y;
                else
                    EXPECT_LT(texel, 0.99f) << x << " " << y;
            }
        }
        light->setActive(false);
    }
}

TEST_F(ShadowLightRender, TheMapIsClearedEvenWhileTheSceneWritesNoDepth) {
    auto light = spot();
    setVector(*light, Spot::position, {0, 0, 0.5f});
    setVector(*light, Spot::direction, {0, 0, -1});
    setFloat(*light, Spot::cutoffAngle, 30);
    setMapSize(*light, 16);
    light->setActive(true);
    const auto& map = light->lightState().map();
    picture(light.get(), {0}); // the floor's depth in the map
    ASSERT_LT(depthTexels(map)[8 * 16 + 8], 0.99f);
    // Depth writes off around the light: the scene writes nothing, the clear still does.
    glStateCache.setDepthMask(false);
    picture(light.get(), {0});
    EXPECT_FALSE(glStateCache.isDepthMaskEnabled());
    glStateCache.setDepthMask(true);
    for (float texel : depthTexels(map))
        ASSERT_EQ(texel, 1.0f);
    light->setActive(false);
}

// A program that reads the depth map at one coordinate through shadow2D into the colour.
class ShadowLookup {
public:
    ShadowLookup() {
        const char* vertex = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
        const char* fragment = "#version 120\nuniform sampler2DShadow map;\nuniform vec3 at;\n"
                               "void main() { gl_FragColor = vec4(shadow2D(map, at).r); }\n";
        program_ = glCreateProgram();
        for (const auto& [type, text] :
             {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex},
              std::pair<GLenum, const char*>{GL_FRAGMENT_SHADER, fragment}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program_, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program_);
    }
    ~ShadowLookup() { glDeleteProgram(program_); }

    // The lookup's result, 0 to 255.
    int read(const std::shared_ptr<Ky::Texture>& map, float s, float t, float depth) {
        const KyTest::TextureTarget target(4, 4);
        const Util::ScopedProgram current(program_);
        const ActiveTextureBindingGuard bound(map);
        glUniform1i(glGetUniformLocation(program_, "map"), 0);
        glUniform3f(glGetUniformLocation(program_, "at"), s, t, depth);
        const Util::ScopedCapability noDepth(GlStateCache::Capability::DepthTest, false);
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        return KyTest::readPixel(1, 1).r;
    }

private:
    GLuint program_;
};

TEST_F(ShadowLightRender, ProjectorLookupsOutsideTheMapReadZero) {
    auto light = projector();
    light->setActive(true);
    const std::shared_ptr<Ky::Texture>& map = light->lightState().map();
    ShadowLookup lookup;
    EXPECT_EQ(lookup.read(map, 0.5f, 0.5f, 0.5f), 255); // inside: the far depth lights
    const std::initializer_list<std::pair<float, float>> outside = {
        {1.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, 1.5f}, {0.5f, -0.5f}};
    for (const auto& [s, t] : outside)
        EXPECT_EQ(lookup.read(map, s, t, 0.5f), 0) << s << " " << t;
    // The spot's map is clamped to its edge instead.
    auto spotLight = spot();
    spotLight->setActive(true);
    EXPECT_EQ(lookup.read(spotLight->lightState().map(), 1.5f, 0.5f, 0.5f), 255);
    spotLight->setActive(false);
    light->setActive(false);
}

TEST_F(ShadowLightRender, MapEdgesGoThroughTheCoreSizeClamp) {
    const KyTest::LimitOverride textures(&Ky::GlLimits::maxTextureSize, 64);
    const KyTest::LimitOverride renderBuffers(&Ky::GlLimits::maxRenderbufferSize, 256);
    auto light = spot();
    setMapSize(*light, 0); // the property's least, 1
    light->setActive(true);
    EXPECT_EQ(light->lightState().map()->width(), 2);
    EXPECT_EQ(light->lightState().map()->height(), 2);
    // A new size while active makes the map again at once.
    setMapSize(*light, 2147483647);
    light->notifyStaticPropChanged(light->staticProp(ShadowMapLightSlots::mapSize));
    EXPECT_EQ(light->lightState().map()->width(), 64);
    EXPECT_TRUE(light->hasMap());
    light->setActive(false);
    EXPECT_FALSE(light->hasMap());
    EXPECT_EQ(light->lightState().map(), nullptr);
}

TEST_F(ShadowLightRender, TheProjectorTakesItsImageInColourPassesAndDropsItOnRelease) {
    auto light = projector();
    NodeTest::SolidTexture white({255, 255, 255, 255});
    ASSERT_TRUE(white.connect(light->input(Projector::image)->sink(0)));
    RecordingScene scene;
    feedScene(*light, scene);
    light->setActive(true);
    SceneState state;
    state.mode = SceneState::DepthPass; // another light's depth pass
    light->drawScene(state);
    EXPECT_EQ(light->lightState().projectorImage(), nullptr);
    state.mode = SceneState::NormalPass;
    light->drawScene(state);
    EXPECT_EQ(light->lightState().projectorImage(), white.texture());
    light->setActive(false);
    EXPECT_EQ(light->lightState().projectorImage(), nullptr);
}

TEST_F(ShadowLightRender, GlObjectsAreMadeAndDeletedInPairsOver100Activations) {
    GlObjectCounts objects;
    for (int activation = 0; activation < 100; ++activation) {
        auto lights = allLights();
        KyTest::GlCallCounter calls;
        for (auto& light : lights) {
            RecordingScene scene;
            feedScene(*light, scene);
            light->setActive(true);
            SceneState state;
            dynamic_cast<SceneSource&>(*light).drawScene(state);
            light->render();
            if (activation % 2 == 0)
                light->setActive(false);
            light.reset(); // destroyed while active every other time
        }
        objects.add(calls);
    }
    EXPECT_GE(objects.made, 600u);
    EXPECT_EQ(objects.deleted, objects.made);
}

} // namespace

} // namespace shadow_light_render_test
