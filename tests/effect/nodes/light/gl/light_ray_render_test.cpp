// The light-ray nodes on a GL context. "ray.proj2" inside "lt.spot.shadow", seen from the side
// with the spot shining down: only pixels in the cone brighten; an occluder in the light's input
// darkens the shafts behind it unless `shadowed` is off; the maps reach units 0 and 1 whatever
// unit is active, and everything is as found afterwards. Spot slices cut to the bounds of what
// the rays can light draw the same picture from fewer fragments; the spot rays' program adds
// nothing outside the cone. "ray.pt2" over a variance cube stub is brightest at its centre.
// Whole and cut slices draw the same picture for every light the spot rays take, also when its
// frame and its direction part. Client arrays draw the same with buffers bound at entry.
// Volumes outside the view and the cases that draw nothing make no GL call; the spot rays'
// program follows the configuration in any pass; the point rays' program and fan follow their
// properties.

#include "tests/effect/nodes/light/light_test_support.h"
#include "tests/effect/nodes/light/ray_light_stubs.h"

#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/scene/shadow_map_light_state.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/math/object_matrix.h"
#include "effect/core/util/volume_slices.h"
#include "effect/kym/draw/kym_light_states.h"
#include "effect/nodes/light/light_ray_geometry.h"
#include "effect/nodes/light/light_ray_nodes.h"
#include "effect/nodes/light/shadow_map_light_nodes.h"
#include "effect/nodes/light/variance_light_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/objects/texture.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/lit_quad_scene.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace light_ray_render_test {

using namespace LightTest;

namespace {

using Point = VariancePointRayNodeSlots;
using Spot = SpotProjectorRayNodeSlots;
using SpotLight = ShadowMapSpotLightNodeSlots;

constexpr int side = 64;

int brightness(const KyTest::Rgba8& p) {
    return p.r + p.g + p.b;
}

// Seen from +z: a spot at (0, 0.8, 0) shining down with a 30 degree cone, its rays from 0.05 to
// 1.2 away, without falloff.
std::unique_ptr<ShadowMapSpotLightNode> spotLight() {
    auto node = std::make_unique<ShadowMapSpotLightNode>();
    setVector(*node, SpotLight::position, {0, 0.8f, 0});
    setVector(*node, SpotLight::direction, {0, -1, 0});
    setFloat(*node, SpotLight::cutoffAngle, 30);
    setFloat(*node, SpotLight::nearPlane, 0.05f);
    setFloat(*node, SpotLight::farPlane, 2);
    dynamic_cast<BoundedIntPropBase&>(*node->staticProp(ShadowMapLightSlots::mapSize))
        .setValue(256);
    return node;
}

void aimRays(SpotProjectorRayNode& rays) {
    setStaticInt(rays, Spot::falloff, 0);
    setFloat(rays, Spot::nearDistance, 0.05f);
    setFloat(rays, Spot::farDistance, 1.2f);
}

// The rays and, optionally, an occluder under the spot: a square facing up at y = 0.3 reaching
// 0.15 from the y axis (the lit test square turned about x).
class RaysAndOccluder : public NodeImpl<SceneSource, Detail::EmptyTypes<void>,
                                        Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    explicit RaysAndOccluder(Node& rays) : rays_(dynamic_cast<SceneSource&>(rays)) {}
    const char* label() const override { return "rays and occluder"; }
    void drawScene(SceneState& state) override {
        if (withOccluder) {
            const Matrix4 saved = matrixFromArray(state.modelview);
            const Matrix4 turned = product(saved, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
            std::copy(turned.begin(), turned.end(), state.modelview);
            occluder.drawScene(state);
            std::copy(saved.begin(), saved.end(), state.modelview);
        }
        rays_.drawScene(state);
    }

    bool withOccluder = false;
    KyTest::LitQuadScene occluder{0.3f, 0.15f};

private:
    SceneSource& rays_;
};

class LightRayRender : public KyTest::GlRenderTest {
protected:
    void SetUp() override {
        KyTest::GlRenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        glStateCache.setDepthTestEnabled(true);
        glStateCache.setDepthMask(true);
        glStateCache.setBlendFunc(GL_ONE, GL_ONE); // the rays leave it so
        glStateCache.setMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glStateCache.setMatrixMode(GL_MODELVIEW);
    }

    // The pixels at the given points (-1 to 1 across the target) after draw ran in one frame on
    // black, through an identity projection.
    std::vector<KyTest::Rgba8> picture(const std::function<void(SceneState&)>& draw,
                                       const std::vector<std::array<float, 2>>& at) {
        const KyTest::TextureTarget target(side, side, true);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SceneState state;
        draw(state);
        std::vector<KyTest::Rgba8> pixels;
        for (const auto& p : at)
            pixels.push_back(
                KyTest::readPixel(int((p[0] + 1) / 2 * side), int((p[1] + 1) / 2 * side)));
        return pixels;
    }

    // The spot light over the scene, drawn as a frame's first colour pass.
    std::vector<KyTest::Rgba8> underSpot(ShadowMapSpotLightNode& light,
                                         const std::vector<std::array<float, 2>>& at) {
        return picture(
            [&](SceneState& state) {
                light.setEvaluated(false);
                light.drawScene(state);
            },
            at);
    }
};

TEST_F(LightRayRender, SpotRaysBrightenOnlyTheCone) {
    SpotProjectorRayNode rays;
    aimRays(rays);
    RaysAndOccluder scene(rays);
    auto light = spotLight();
    feed(*light, scene);
    light->setActive(true);
    const std::vector<std::array<float, 2>> inside = {{0, 0}, {0, -0.2f}, {0.3f, -0.2f}};
    const std::vector<std::array<float, 2>> outside = {
        {0.8f, 0}, {-0.8f, -0.1f}, {0, 0.95f}, {0, -0.6f}};
    for (const KyTest::Rgba8& p : underSpot(*light, inside))
        EXPECT_GT(brightness(p), 3 * 60) << p;
    for (const KyTest::Rgba8& p : underSpot(*light, outside))
        EXPECT_EQ(p, (KyTest::Rgba8{0, 0, 0, 0}));
    // Without the light around them the rays find no light.
    for (const KyTest::Rgba8& p :
         picture([&](SceneState& state) { rays.drawScene(state); }, inside))
        EXPECT_EQ(p, (KyTest::Rgba8{0, 0, 0, 0}));
    light->setActive(false);
}

// The spot rays' colour where the ray shader gives one: inside the cone, fading to 0 at the reach
// (with the linear falloff squared); discarded outside the cone.
const char* const fadingConeShaders[2] = {
    "#version 120\n"
    "varying vec3 eye;\n"
    "void main() { eye = gl_Vertex.xyz; gl_Position = gl_ProjectionMatrix * gl_Vertex; }\n",
    "#version 120\n"
    "uniform vec3 place;\n"
    "uniform vec3 beam;\n"
    "uniform float cutoff;\n"
    "uniform float reach;\n"
    "varying vec3 eye;\n"
    "void main() {\n"
    "    vec3 fromLight = eye - place;\n"
    "    float dist = length(fromLight);\n"
    "    if (dot(fromLight / max(dist, 1.0e-6), beam) < cutoff) discard;\n"
    "    float s = max(1.0 - dist / reach, 0.0);\n"
    "    gl_FragColor = vec4(0.5, 0.25, 1.0, 0.5) * (s * s);\n"
    "}\n"};

// The frame at the place whose -z runs along the unit beam.
Matrix4 lookAlong(const Kyen::Vec3& place, const Kyen::Vec3& beam) {
    const float z[3] = {-beam.x, -beam.y, -beam.z};
    // x: (0, 0, 1) crossed with z, made a unit; y: z crossed with x.
    float x[3] = {-z[1], z[0], 0};
    const float length = std::sqrt(x[0] * x[0] + x[1] * x[1]);
    x[0] /= length;
    x[1] /= length;
    const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                        z[0] * x[1] - z[1] * x[0]};
    return {x[0], x[1], x[2], 0, y[0],    y[1],    y[2],    0,
            z[0], z[1], z[2], 0, place.x, place.y, place.z, 1};
}

std::shared_ptr<Ky::Program> fadingConeProgram() {
    auto program = Ky::Program::create();
    const std::uint32_t types[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int i = 0; i < 2; ++i) {
        auto shader = Ky::Shader::create(types[i]);
        shader->setSource(fadingConeShaders[i]);
        shader->compile();
        program->addShader(shader);
    }
    program->link();
    return program;
}

TEST_F(LightRayRender, SpotSlicesCutToTheirBoundsDrawTheSamePixelsFromFewerFragments) {
    // A 25 degree spot at (0.1, 0.7, -2) whose beam leans towards the eye, its rays reaching 1.6,
    // seen through a perspective; the slices cover the fading cone's frustum from 0.05 to 1.6.
    RayLightState<ShadowMapLightState<SpotLightState>> spot;
    spot.setPosition({0.1f, 0.7f, -2});
    const Kyen::Vec3 beam = {0.2f, -0.9f, 0.3873f};
    spot.setSpotDirection({-beam.x, -beam.y, -beam.z});
    const float cutoff = std::cos(25 * 3.14159265f / 180);
    spot.setSpotCosCutoff(cutoff);
    spot.setLightToEye(lookAlong({0.1f, 0.7f, -2}, beam));
    constexpr float reach = 1.6f;
    float corners[24];
    ASSERT_TRUE(lightFrustumCorners(spot, 0.05f, reach, corners));
    glStateCache.setMatrixMode(GL_PROJECTION);
    glFrustum(-0.6, 0.6, -0.6, 0.6, 1, 10);
    glStateCache.setMatrixMode(GL_MODELVIEW);
    const Util::ScopedCapability additive(GlStateCache::Capability::Blend, true);
    const Util::ScopedCapability noDepthTest(GlStateCache::Capability::DepthTest, false);

    auto program = fadingConeProgram();
    {
        const Util::ScopedProgram current(program->id());
        glUniform3f(program->uniformLocation("place", true), 0.1f, 0.7f, -2);
        glUniform3f(program->uniformLocation("beam", true), beam.x, beam.y, beam.z);
        glUniform1f(program->uniformLocation("cutoff", true), cutoff);
        glUniform1f(program->uniformLocation("reach", true), reach);
    }
    const Util::SliceBounds bounds = spotRayBounds(spot, reach, true);
    // The picture of 48 slices, and how many fragments the rasteriser made for them.
    const auto draw = [&](const Util::SliceBounds* cut, std::uint64_t& fragments) {
        const KyTest::TextureTarget target(side, side, true);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        {
            const Util::ScopedProgram current(program->id());
            Util::drawVolumeSlices(corners, 48, cut);
        }
        std::vector<std::uint8_t> pixels(side * side * 4);
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The same slices unshaded, counted.
        std::uint32_t query = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_SAMPLES_PASSED, query);
        Util::drawVolumeSlices(corners, 48, cut);
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint counted = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &counted);
        glDeleteQueries(1, &query);
        fragments = counted;
        return pixels;
    };
    std::uint64_t whole = 0;
    std::uint64_t cut = 0;
    const std::vector<std::uint8_t> uncut = draw(nullptr, whole);
    const std::vector<std::uint8_t> bounded = draw(&bounds, cut);
    // The cut moves the ends of the edges it shortens, and with them where the rasteriser puts
    // those edges by a fraction of its sub-pixel grid: a pixel on such an edge may gain or lose a
    // fragment whose colour is next to nothing, all the rest is alike.
    int differing = 0;
    for (std::size_t i = 0; i < uncut.size(); ++i) {
        EXPECT_LE(std::abs(int(bounded[i]) - int(uncut[i])), 1) << "byte " << i;
        differing += bounded[i] != uncut[i] ? 1 : 0;
    }
    EXPECT_LE(differing, side * side / 200);
    EXPECT_GT(std::count_if(uncut.begin(), uncut.end(), [](std::uint8_t v) { return v > 0; }),
              side * side / 8);
    EXPECT_LT(5 * cut, 4 * whole) << cut << " of " << whole;
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

// v turned by the rotation block of m.
Kyen::Vec3 turned(const Matrix4& m, const Kyen::Vec3& v) {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// The spot rays' picture is the same whether they draw every section of the frustum whole or cut
// down to the cone and the sphere their falloff ends at (the program discards outside that cone
// and adds 0 beyond that sphere), for each light the rays take: the shadow-map and variance spots
// in their first colour pass, and in a second one under another view, whose direction and place
// follow the view while the frame stays that of the map pass; a spot state whose frame is rolled
// about its axis, or leans away from its direction; a model lamp (no frame: nothing drawn); a
// rolled projector (never cut). Where the frame does not hold the cone, the cone reaches through
// the sections' sides, and a cut, moving the ends of their edges, moves which lit pixels those
// edges cover by a step of the rasteriser's grid: there the sections are drawn whole.
TEST_F(LightRayRender, WholeAndCutSlicesDrawTheSamePictureForEveryLightTheRaysTake) {
    SpotProjectorRayNode rays;
    aimRays(rays);
    setStaticInt(rays, Spot::slices, 40);
    RaysAndOccluder scene(rays);
    scene.withOccluder = true;
    auto depthSpot = spotLight();
    feed(*depthSpot, scene);
    auto varianceSpot = std::make_unique<VarianceSpotLightNode>();
    {
        using V = VarianceSpotLightNodeSlots;
        setVector(*varianceSpot, V::position, {0, 0.8f, 0});
        setVector(*varianceSpot, V::direction, {0, -1, 0});
        setFloat(*varianceSpot, V::cutoffAngle, 30);
        setFloat(*varianceSpot, V::nearPlane, 0.05f);
        setFloat(*varianceSpot, V::farPlane, 2);
        setStaticInt(*varianceSpot, VarianceLightSlots::mapSize, 64);
    }
    feed(*varianceSpot, scene);
    for (Node* light :
         {static_cast<Node*>(depthSpot.get()), static_cast<Node*>(varianceSpot.get())}) {
        light->init();
        light->setActive(true);
    }
    // Views turned about the origin: one for a frame's only colour pass, another for a second
    // colour pass of the same frame after one under the identity.
    const Matrix4 turnedView = eulerRotationMatrix({4, 25, 0});
    const Matrix4 otherView = eulerRotationMatrix({12, 0, 8});
    const auto twoViews = [&](SceneSource& light, SceneState& state) {
        dynamic_cast<Node&>(light).setEvaluated(false);
        light.drawScene(state);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        std::copy(otherView.begin(), otherView.end(), state.modelview);
        light.drawScene(state);
    };
    const auto firstView = [&](SceneSource& light, SceneState& state) {
        dynamic_cast<Node&>(light).setEvaluated(false);
        std::copy(turnedView.begin(), turnedView.end(), state.modelview);
        light.drawScene(state);
    };

    // The states: a 30 degree spot at (0, 0.8, 0) whose beam leans 16 degrees off the frame's
    // axis when apart, the frame looking down, rolled 35 degrees about its axis when rolled.
    const Kyen::Vec3 place = {0, 0.8f, 0};
    const Kyen::Vec3 down = {0, -1, 0};
    const Kyen::Vec3 leaning = turned(eulerRotationMatrix({10, 0, 12.5f}), down);
    const Matrix4 roll = eulerRotationMatrix({0, 0, 35});
    const auto spotState = [&](const Kyen::Vec3& beam, const Matrix4& frame) {
        auto state = std::make_unique<RayLightState<ShadowMapLightState<SpotLightState>>>();
        state->setPosition(place);
        state->setSpotDirection({-beam.x, -beam.y, -beam.z});
        state->setSpotCosCutoff(std::cos(30 * 3.14159265f / 180));
        state->setSpotExponent(1);
        state->setLightToEye(frame);
        return state;
    };
    const auto aligned = spotState(down, lookAlong(place, down));
    const auto rolled = spotState(down, product(lookAlong(place, down), roll));
    const auto apart = spotState(leaning, lookAlong(place, down));
    const auto apartRolled = spotState(leaning, product(lookAlong(place, down), roll));
    KymShadowMapLightState lamp;
    lamp.setPosition(place);
    lamp.setSpotDirection({0, 1, 0});
    lamp.setSpotCosCutoff(std::cos(30 * 3.14159265f / 180));
    ShadowMapLightState<ProjectorLightState> projector;
    projector.setPosition(place);
    projector.setDirection({0, 1, 0});
    projector.setFieldOfView(1);
    projector.setLightToEye(product(lookAlong(place, down), roll));
    const auto inSlot = [&](const SceneSource::LightState& light) {
        return [&light, &rays](SceneState& state) {
            state.lights[3] = &light;
            rays.drawScene(state);
        };
    };

    const SceneSource::LightState& depthState = depthSpot->lightState();
    const SceneSource::LightState& varianceState = varianceSpot->lightState();
    const struct {
        const char* what;
        std::function<void(SceneState&)> draw;
        const SceneSource::LightState* light; // what the rays take, after the draw
        bool shadowed;
        std::int32_t falloff;
        bool cuts; // the frame holds the cone
        bool shows;
    } cases[] = {
        {"depth spot", [&](SceneState& st) { firstView(*depthSpot, st); }, &depthState, true, 2,
         true, true},
        {"depth spot, second view", [&](SceneState& st) { twoViews(*depthSpot, st); },
         &depthState, true, 0, false, true},
        {"variance spot", [&](SceneState& st) { firstView(*varianceSpot, st); }, &varianceState,
         true, 1, true, true},
        {"variance spot, second view", [&](SceneState& st) { twoViews(*varianceSpot, st); },
         &varianceState, true, 5, false, true},
        {"unshadowed spot", [&](SceneState& st) { firstView(*depthSpot, st); }, &depthState,
         false, 2, true, true},
        {"spot state", inSlot(*aligned), aligned.get(), false, 0, true, true},
        {"spot state, rolled", inSlot(*rolled), rolled.get(), false, 3, true, true},
        {"spot state, apart", inSlot(*apart), apart.get(), false, 0, false, true},
        {"spot state, apart and rolled", inSlot(*apartRolled), apartRolled.get(), false, 2,
         false, true},
        {"model lamp", inSlot(lamp), &lamp, false, 0, false, false},
        {"projector, rolled", inSlot(projector), &projector, false, 2, false, true},
    };
    const auto frame = [&](const std::function<void(SceneState&)>& draw) {
        const KyTest::TextureTarget target(side, side, true);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SceneState state;
        draw(state);
        std::vector<std::uint8_t> pixels(side * side * 4);
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setBool(*rays.dynamicProp(Spot::shadowed), c.shadowed);
        setStaticInt(rays, Spot::falloff, c.falloff);
        setFloat(rays, Spot::intensity, 0);
        const std::vector<std::uint8_t> none = frame(c.draw);
        setFloat(rays, Spot::intensity, 0.7f);
        rays.setCutSlices(false);
        const std::vector<std::uint8_t> whole = frame(c.draw);
        rays.setCutSlices(true);
        const std::vector<std::uint8_t> cut = frame(c.draw);
        EXPECT_EQ(frameHoldsCone(*c.light), c.cuts);
        EXPECT_TRUE(cut == whole);
        int rayPixels = 0;
        for (std::size_t i = 0; i < whole.size(); i += 4) {
            bool lit = false;
            for (std::size_t k = i; k < i + 4; ++k)
                lit = lit || std::abs(int(whole[k]) - int(none[k])) > 8;
            rayPixels += lit ? 1 : 0;
        }
        if (c.shows)
            EXPECT_GT(rayPixels, side * side / 64);
        else
            EXPECT_EQ(rayPixels, 0);
    }
    depthSpot->setActive(false);
    varianceSpot->setActive(false);
}

TEST_F(LightRayRender, AnOccluderDarkensTheShaftsBehindItUnlessUnshadowed) {
    SpotProjectorRayNode rays;
    aimRays(rays);
    RaysAndOccluder scene(rays);
    scene.withOccluder = true;
    auto light = spotLight();
    feed(*light, scene);
    light->setActive(true);
    // Below the occluder, and beside its shadow.
    const std::vector<std::array<float, 2>> at = {{0, -0.2f}, {0.45f, -0.2f}};
    const std::vector<KyTest::Rgba8> shadowed = underSpot(*light, at);
    setBool(*rays.dynamicProp(Spot::shadowed), false);
    const std::vector<KyTest::Rgba8> open = underSpot(*light, at);
    EXPECT_LT(4 * brightness(shadowed[0]), 3 * brightness(open[0]))
        << shadowed[0] << " against " << open[0];
    EXPECT_GT(brightness(shadowed[1]), 3 * 40) << shadowed[1];
    EXPECT_NEAR(brightness(shadowed[1]), brightness(open[1]), brightness(open[1]) / 6)
        << shadowed[1] << " against " << open[1];
    light->setActive(false);
}

TEST_F(LightRayRender, MapsReachUnitsZeroAndOneWhateverUnitIsActiveAndAllIsAsFound) {
    SpotProjectorRayNode rays;
    aimRays(rays);
    setBool(*rays.staticProp(Spot::showFrustum), true);
    RaysAndOccluder scene(rays);
    scene.withOccluder = true;
    auto light = spotLight();
    feed(*light, scene);
    light->setActive(true);
    const std::vector<std::array<float, 2>> at = {{0, -0.2f}, {0.45f, -0.2f}, {0, 0.1f}};
    const std::vector<KyTest::Rgba8> fromUnitZero = underSpot(*light, at);
    glStateCache.setActiveTexture(3);
    glStateCache.setCullFaceEnabled(true);
    const GlStateCache before = glStateCache;
    EXPECT_EQ(underSpot(*light, at), fromUnitZero);
    EXPECT_EQ(glStateCache.activeTexture, 3u);
    EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>());
    EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>());
    glStateCache.setActiveTexture(0);
    light->setActive(false);
}

// A spot that the spot rays take as their light, placed as spotLight() places its own.
struct SpotStub {
    SpotStub() {
        light.setPosition({0, 0.8f, 0});
        light.setSpotDirection({0, 1, 0}); // back towards the spot
        light.setSpotCosCutoff(std::cos(30 * 3.14159265f / 180));
        light.setSpotExponent(0);
        // Light frame: looking down -y; x stays x, the frame's z is +y.
        light.setLightToEye({1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0.8f, 0, 1});
    }
    RayLightState<ShadowMapLightState<SpotLightState>> light;
};

TEST_F(LightRayRender, TheSpotRaysProgramAddsNothingOutsideTheCone) {
    // The node's program for unshadowed spot rays without falloff, drawn additively over uncut
    // slices of a 30 degree spot at (0, 0, 0.9) shining away from the eye, on a grey background:
    // the cone brightens, and the corners of the slices outside it keep the background exactly.
    SpotProjectorRayNode rays;
    setBool(*rays.dynamicProp(Spot::shadowed), false);
    setStaticInt(rays, Spot::falloff, 0);
    SpotStub stub;
    SceneState building;
    building.mode = SceneState::InitPass;
    building.lights[0] = &stub.light;
    rays.drawScene(building);
    ASSERT_NE(rays.program(), nullptr);

    RayLightState<ShadowMapLightState<SpotLightState>> spot;
    const Kyen::Vec3 place = {0, 0, 0.9f};
    const Kyen::Vec3 beam = {0.05f, 0, -0.99875f};
    spot.setPosition(place);
    spot.setSpotDirection({-beam.x, -beam.y, -beam.z});
    const float cutoff = std::cos(30 * 3.14159265f / 180);
    spot.setSpotCosCutoff(cutoff);
    spot.setLightToEye(lookAlong(place, beam));
    float corners[24];
    ASSERT_TRUE(lightFrustumCorners(spot, 0.05f, 1.2f, corners));
    Ky::Program& program = *rays.program();
    {
        const Util::ScopedProgram current(program.id());
        glUniform3f(program.uniformLocation("lt_position", true), place.x, place.y, place.z);
        glUniform3f(program.uniformLocation("lt_spot_direction", true), beam.x, beam.y, beam.z);
        glUniform1f(program.uniformLocation("lt_spot_cos_cutoff", true), cutoff);
        glUniform1f(program.uniformLocation("lt_spot_exponent", true), 0);
        glUniform1f(program.uniformLocation("inv_radius", true), 1 / 1.2f);
        glUniform4f(program.uniformLocation("energy", true), 0.01f, 0.01f, 0.01f, 0.01f);
    }
    // The slices' far corners reach 0.69 from the axis on either side; the cone's rim 0.69 from
    // it: the points near the corners lie in the slices outside the cone.
    const std::vector<std::array<float, 2>> inside = {{0.05f, 0}, {0.3f, 0.2f}};
    const std::vector<std::array<float, 2>> outside = {
        {0.6f, 0.55f}, {-0.5f, 0.55f}, {-0.5f, -0.55f}, {0.6f, -0.55f}};
    const auto grey = [] {
        glClearColor(0.25f, 0.5f, 0.75f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    const auto background = picture([&](SceneState&) { grey(); }, {{0, 0}})[0];
    const Util::ScopedCapability additive(GlStateCache::Capability::Blend, true);
    const Util::ScopedCapability noDepthTest(GlStateCache::Capability::DepthTest, false);
    const auto drawn = [&](const std::vector<std::array<float, 2>>& at) {
        return picture(
            [&](SceneState&) {
                grey();
                const Util::ScopedProgram current(program.id());
                Util::drawVolumeSlices(corners, 64);
            },
            at);
    };
    for (const KyTest::Rgba8& p : drawn(inside))
        EXPECT_GT(brightness(p), brightness(background) + 3 * 60) << p;
    for (const KyTest::Rgba8& p : drawn(outside))
        EXPECT_EQ(p, background);
}

TEST_F(LightRayRender, ClientArraysDrawTheSameWithBuffersBoundAtEntry) {
    SpotProjectorRayNode rays;
    aimRays(rays);
    setBool(*rays.dynamicProp(Spot::shadowed), false);
    setBool(*rays.staticProp(Spot::showFrustum), true);
    SpotStub spot;
    const auto draw = [&](SceneState& state) {
        state.lights[2] = &spot.light;
        rays.drawScene(state);
    };
    const std::vector<std::array<float, 2>> at = {{0, -0.2f}, {0.3f, 0}, {0.8f, 0}};
    const std::vector<KyTest::Rgba8> unbound = picture(draw, at);
    EXPECT_GT(brightness(unbound[0]), 3 * 60) << unbound[0];
    const auto vertices = Ky::HwBuffer::createWithData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    const auto elements =
        Ky::HwBuffer::createWithData(GL_ELEMENT_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    glStateCache.bindBuffer(vertices);
    glStateCache.bindBuffer(elements);
    const GlStateCache before = glStateCache;
    EXPECT_EQ(picture(draw, at), unbound);
    EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>());
    EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>());
    glStateCache.bindBuffer(GL_ARRAY_BUFFER, 0);
    glStateCache.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// A cube map whose every texel reads (mean, mean square) = (100, 10000): all lit.
std::shared_ptr<Ky::Texture> openCubeMap() {
    auto map = Ky::Texture::createCube(GL_RGBA32F, 4, 4, KyTest::nearestTextureParams(), false);
    const std::vector<float> texels = [] {
        std::vector<float> all;
        for (int i = 0; i < 16; ++i)
            all.insert(all.end(), {100, 100, 100, 10000});
        return all;
    }();
    const ActiveTextureBindingGuard bound(map);
    for (int face = 0; face < 6; ++face)
        glTexSubImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, 0, 0, 4, 4, GL_RGBA,
                        GL_FLOAT, texels.data());
    return map;
}

TEST_F(LightRayRender, PointRaysAreBrightestAtTheCentre) {
    VariancePointRayNode rays;
    rays.init();
    rays.setActive(true);
    setFloat(rays, Point::radius, -0.8f); // taken as 0.8
    setStaticInt(rays, Point::falloff, 1);  // linear
    rays.staticPropChanged(rays.staticProp(Point::falloff));
    VariancePointStub light;
    light.map = openCubeMap();
    light.setPosition({0, 0, 0});
    const std::vector<KyTest::Rgba8> row = picture(
        [&](SceneState& state) {
            state.lights[3] = &light;
            rays.drawScene(state);
        },
        {{0, 0}, {0.3f, 0}, {0.5f, 0}, {0.9f, 0}, {0, -0.3f}});
    EXPECT_GT(brightness(row[0]), brightness(row[1])) << row[0] << " " << row[1];
    EXPECT_GT(brightness(row[1]), brightness(row[2])) << row[1] << " " << row[2];
    EXPECT_GT(brightness(row[2]), 0);
    EXPECT_EQ(brightness(row[3]), 0); // beyond the radius
    EXPECT_NEAR(brightness(row[4]), brightness(row[1]), 6); // round about the light
    rays.setActive(false);
}

// Runs draw under a call counter; the number of GL calls it made.
std::size_t glCallsOf(const std::function<void()>& draw) {
    KyTest::GlCallCounter calls;
    draw();
    return calls.total();
}

TEST_F(LightRayRender, WhatDrawsNothingMakesNoGlCall) {
    VariancePointRayNode pointRays;
    pointRays.init();
    pointRays.setActive(true);
    VariancePointStub cube;
    cube.map = openCubeMap();
    VarianceProjectorStub flat; // a point light too, but with a 2D map
    flat.map = Ky::Texture::create2d(GL_RGBA32F, 4, 4, KyTest::nearestTextureParams(), false);
    SpotProjectorRayNode spotRays;
    aimRays(spotRays);
    SpotStub spot;
    const KyTest::TextureTarget target(side, side, true);
    const auto pointDraw = [&](std::uint32_t mode) {
        return glCallsOf([&] {
            SceneState state;
            state.mode = mode;
            state.lights[0] = &flat;
            state.lights[1] = &cube;
            pointRays.drawScene(state);
        });
    };
    const auto spotDraw = [&](std::uint32_t mode) {
        return glCallsOf([&] {
            SceneState state;
            state.mode = mode;
            state.lights[5] = &spot.light;
            spotRays.drawScene(state);
        });
    };
    // Both draw in a colour pass as set up (the spot rays build their program first).
    setStaticInt(pointRays, Point::lightIndex, 1);
    EXPECT_GT(pointDraw(SceneState::NormalPass), 0u);
    EXPECT_GT(spotDraw(SceneState::NormalPass), 0u);
    EXPECT_GT(spotDraw(SceneState::NormalPass), 0u);

    const struct {
        const char* what;
        std::function<void()> change;
        std::function<std::size_t()> draw;
    } cases[] = {
        {"point rays in a depth pass", [] {}, [&] { return pointDraw(SceneState::DepthPass); }},
        {"spot rays in a depth pass", [] {}, [&] { return spotDraw(SceneState::DepthPass); }},
        {"a chosen point light with a 2D map",
         [&] { setStaticInt(pointRays, Point::lightIndex, 0); },
         [&] { return pointDraw(SceneState::NormalPass); }},
        {"radius 0",
         [&] {
             setStaticInt(pointRays, Point::lightIndex, 1);
             setFloat(pointRays, Point::radius, 0);
         },
         [&] { return pointDraw(SceneState::NormalPass); }},
        {"radius not finite",
         [&] { setFloat(pointRays, Point::radius, std::numeric_limits<float>::infinity()); },
         [&] { return pointDraw(SceneState::NormalPass); }},
        {"radius NaN",
         [&] { setFloat(pointRays, Point::radius, std::numeric_limits<float>::quiet_NaN()); },
         [&] { return pointDraw(SceneState::NormalPass); }},
        {"a sphere outside the view",
         [&] {
             setFloat(pointRays, Point::radius, 1);
             cube.setPosition({5, 0, 0});
         },
         [&] { return pointDraw(SceneState::NormalPass); }},
        {"near equal to far", [&] { setFloat(spotRays, Spot::nearDistance, 1.2f); },
         [&] { return spotDraw(SceneState::NormalPass); }},
        {"near -2, far 1",
         [&] {
             setFloat(spotRays, Spot::nearDistance, -2);
             setFloat(spotRays, Spot::farDistance, 1);
         },
         [&] { return spotDraw(SceneState::NormalPass); }},
        {"a cut-off cosine of 0",
         [&] {
             aimRays(spotRays);
             spot.light.setSpotCosCutoff(0);
         },
         [&] { return spotDraw(SceneState::NormalPass); }},
        {"a frustum outside the view",
         [&] {
             spot.light.setSpotCosCutoff(0.8f);
             spot.light.setLightToEye({1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 5, 0.8f, 0, 1});
         },
         [&] { return spotDraw(SceneState::NormalPass); }},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(c.draw(), 0u) << c.what;
    }
    pointRays.setActive(false);
}

TEST_F(LightRayRender, TheSpotRaysProgramFollowsTheConfigurationInAnyPass) {
    SpotProjectorRayNode rays;
    SpotStub depthSpot;
    VarianceSpotStub varianceSpot;
    ShadowMapLightState<ProjectorLightState> projector;
    using Config = SpotProjectorRayNode::Configuration;
    const struct {
        std::uint32_t mode;
        const SceneSource::LightState* light;
        bool shadowed;
        std::int32_t falloff;
        Config expected;
    } steps[] = {
        {SceneState::InitPass, &depthSpot.light, true, 2, {true, false, true, 2}},
        {SceneState::DepthPass, &depthSpot.light, false, 2, {false, false, true, 2}},
        {SceneState::PerspectiveVariancePass, &varianceSpot, true, 2, {true, true, true, 2}},
        {SceneState::OrthographicVariancePass, &projector, true, 2, {true, false, false, 2}},
        {SceneState::NormalPass, &projector, true, 5, {true, false, false, 5}},
        {SceneState::InitPass, &projector, true, 9, {true, false, false, 9}}, // no define line
    };
    // Holding the previous program keeps a new one from taking its address.
    std::shared_ptr<Ky::Program> previous;
    for (const auto& step : steps) {
        SCOPED_TRACE(SpotProjectorRayNode::programFile(step.expected));
        setBool(*rays.dynamicProp(Spot::shadowed), step.shadowed);
        setStaticInt(rays, Spot::falloff, step.falloff);
        SceneState state;
        state.mode = step.mode;
        state.lights[6] = step.light;
        rays.drawScene(state);
        ASSERT_NE(rays.program(), nullptr);
        EXPECT_NE(rays.program(), previous);
        EXPECT_TRUE(rays.builtFor() == step.expected);
        previous = rays.program();
        // The same configuration again keeps the program.
        rays.drawScene(state);
        EXPECT_EQ(rays.program(), previous);
    }
}

TEST_F(LightRayRender, ThePointRaysProgramAndFanFollowTheirProperties) {
    VariancePointRayNode rays;
    rays.init();
    const std::shared_ptr<Ky::Program> first = rays.program(); // held: no other takes its address
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rays.fanBuffer(), nullptr);
    setStaticInt(rays, Point::segments, 40); // no resources yet: nothing to rebuild
    rays.staticPropChanged(rays.staticProp(Point::segments));
    EXPECT_EQ(rays.fanBuffer(), nullptr);
    rays.setActive(true);
    ASSERT_NE(rays.fanBuffer(), nullptr);
    EXPECT_EQ(rays.fanBuffer()->size(), 42u * 2 * sizeof(float));
    setStaticInt(rays, Point::segments, 3);
    rays.staticPropChanged(rays.staticProp(Point::segments));
    EXPECT_EQ(rays.fanBuffer()->size(), 5u * 2 * sizeof(float));
    EXPECT_EQ(rays.program(), first);
    setStaticInt(rays, Point::falloff, 2);
    rays.staticPropChanged(rays.staticProp(Point::falloff));
    EXPECT_NE(rays.program(), first);
    rays.setActive(false);
    EXPECT_EQ(rays.fanBuffer(), nullptr);
    EXPECT_NE(rays.program(), nullptr);
}

} // namespace

} // namespace light_ray_render_test
