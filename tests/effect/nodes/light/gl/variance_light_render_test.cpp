// The variance lights on a GL context. Their maps read back as (m, m, m, m * m): the directional
// measure 1 through the origin and the clear value 2 where nothing was drawn, the distance from
// the light for the spot, the projector and the point light's faces (face +X with a quad 5 away
// holds 5), with the border each sets; mipmaps made for both mipmap filters only; 4 samples
// resolved, and without the multisample extension drawn straight with no blit. Over the floor and
// occluder, each light shadows the floor behind the occluder with a blurred edge. One map pass per
// frame; no pass and no light without targets; the point light's face switches; the GL and scene
// state as found afterwards, also after the scene threw; GL objects made and deleted in pairs.
// "ray.pt2" over a real "lt.pt.variance" is brightest at its centre.

#include "tests/effect/nodes/light/gl/light_gl_checks.h"
#include "tests/effect/nodes/light/light_test_support.h"

#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/nodes/light/light_ray_nodes.h"
#include "effect/nodes/light/variance_light_nodes.h"
#include "effect/nodes/light/variance_point_light_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"
#include "tests/effect/core/solid_texture_source.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"
#include "tests/support/lit_quad_scene.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace variance_light_render_test {

using namespace LightTest;

namespace {

using Dir = VarianceDirLightNodeSlots;
using Spot = VarianceSpotLightNodeSlots;
using Projector = VarianceProjectorPointLightNodeSlots;
using Point = VariancePointLightNodeSlots;

void setSwitch(Node& node, std::uint32_t index, std::int32_t value) {
    dynamic_cast<IntPropBase&>(*node.dynamicProp(index)).setValue(value);
    node.notifyDynamicPropChanged(node.dynamicProp(index));
}

// Each light aimed at the floor square (z = -0.5) past the occluder (z = -0.2, reaching 0.25
// from the axis) from the +x side, so that the occluder's shadow falls on the floor around
// x = -0.4; maps of 128 texels.
std::unique_ptr<VarianceDirLightNode> directional() {
    auto node = std::make_unique<VarianceDirLightNode>();
    setVector(*node, Dir::direction, {1, 0, 1});
    for (std::uint32_t i = Dir::left; i <= Dir::top; ++i)
        setFloat(*node, i, (i - Dir::left) % 2 == 0 ? -2.0f : 2.0f);
    setFloat(*node, Dir::nearPlane, -4);
    setFloat(*node, Dir::farPlane, 4);
    setStaticInt(*node, VarianceLightSlots::mapSize, 128);
    return node;
}

std::unique_ptr<VarianceSpotLightNode> spot() {
    auto node = std::make_unique<VarianceSpotLightNode>();
    setVector(*node, Spot::position, {0.5f, 0, 0.3f});
    setVector(*node, Spot::direction, {-0.5f, 0, -0.8f});
    setFloat(*node, Spot::cutoffAngle, 60);
    setFloat(*node, Spot::nearPlane, 0.1f);
    setFloat(*node, Spot::farPlane, 5);
    setStaticInt(*node, VarianceLightSlots::mapSize, 128);
    return node;
}

std::unique_ptr<VarianceProjectorPointLightNode> projector() {
    auto node = std::make_unique<VarianceProjectorPointLightNode>();
    setVector(*node, Projector::position, {0.5f, 0, 0.3f});
    setVector(*node, Projector::direction, {-0.5f, 0, -0.8f});
    setFloat(*node, Projector::fieldOfView, 110);
    setFloat(*node, Projector::nearPlane, 0.1f);
    setFloat(*node, Projector::farPlane, 5);
    setStaticInt(*node, VarianceLightSlots::mapSize, 128);
    return node;
}

std::unique_ptr<VariancePointLightNode> point() {
    auto node = std::make_unique<VariancePointLightNode>();
    setVector(*node, Point::position, {0.5f, 0, 0.3f});
    setFloat(*node, Point::nearPlane, 0.05f);
    setFloat(*node, Point::farPlane, 5);
    setStaticInt(*node, Point::mapSize, 64);
    return node;
}

std::vector<std::unique_ptr<Node>> allLights() {
    std::vector<std::unique_ptr<Node>> lights;
    lights.push_back(directional());
    lights.push_back(spot());
    lights.push_back(projector());
    lights.push_back(point());
    for (auto& light : lights)
        light->init();
    return lights;
}

std::uint32_t energySlot(const Node& node) {
    if (dynamic_cast<const VarianceDirLightNode*>(&node) != nullptr)
        return Dir::energy;
    if (dynamic_cast<const VarianceSpotLightNode*>(&node) != nullptr)
        return Spot::energy;
    if (dynamic_cast<const VariancePointLightNode*>(&node) != nullptr)
        return Point::energy;
    return Projector::energy;
}

std::uint32_t blurRadiusSlot(const Node& node) {
    if (dynamic_cast<const VariancePointLightNode*>(&node) != nullptr)
        return Point::blurRadius;
    return node.dynamicPropCount() - 2;
}

// The node's map, whichever light it is.
std::shared_ptr<Ky::Texture> mapOf(const Node& node) {
    if (auto* light = dynamic_cast<const VariancePointLightNode*>(&node))
        return light->lightState().varianceMap();
    if (auto* light = dynamic_cast<const VarianceDirLightNode*>(&node))
        return light->lightState().varianceMap();
    if (auto* light = dynamic_cast<const VarianceSpotLightNode*>(&node))
        return light->lightState().varianceMap();
    return dynamic_cast<const VarianceProjectorPointLightNode&>(node).lightState().varianceMap();
}

// The node's scene input: the last input.
void feedScene(Node& node, Node& scene) {
    ASSERT_TRUE(scene.connect(node.input(node.inputCount() - 1)->sink(0)));
}

void drawFrame(Node& light, SceneState& state) {
    light.setEvaluated(false);
    dynamic_cast<SceneSource&>(light).drawScene(state);
}

// The texels of a 2D map or of one face of a cube map (level 0 or another) as the lookups see
// them, (m, m, m, m2) for the two-channel formats too, rows from the bottom.
std::vector<std::array<float, 4>> texels(const std::shared_ptr<Ky::Texture>& map,
                                         std::uint32_t target = GL_TEXTURE_2D, int level = 0) {
    const int side = std::max(1, map->width() >> level);
    const std::size_t count = std::size_t(side) * std::size_t(side);
    std::vector<std::array<float, 4>> all(count);
    const ActiveTextureBindingGuard bound(map);
    const std::uint32_t format = map->internalFormat();
    if (format == GL_LUMINANCE_ALPHA32F_ARB || format == GL_LUMINANCE_ALPHA16F_ARB) {
        std::vector<std::array<float, 2>> pairs(count);
        glGetTexImage(target, level, GL_LUMINANCE_ALPHA, GL_FLOAT, pairs.data());
        for (std::size_t i = 0; i < count; ++i)
            all[i] = {pairs[i][0], pairs[i][0], pairs[i][0], pairs[i][1]};
    } else {
        glGetTexImage(target, level, GL_RGBA, GL_FLOAT, all.data());
    }
    return all;
}

std::array<float, 4> centreTexel(const std::shared_ptr<Ky::Texture>& map,
                                 std::uint32_t target = GL_TEXTURE_2D) {
    const int side = map->width();
    return texels(map, target)[std::size_t(side / 2 * side + side / 2)];
}

void expectMeasure(const std::array<float, 4>& texel, float m, float tolerance) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(texel[std::size_t(i)], m, tolerance) << "component " << i;
    EXPECT_NEAR(texel[3], m * m, tolerance * (2 * m + tolerance)) << "the square";
}

constexpr int side = 64;

// A program that reads a map's first channel at one coordinate, scaled by 1 / 200, into the
// colour: what a lookup there meets, 0 to 255.
class MapLookup {
public:
    MapLookup() {
        const char* vertex = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
        const char* fragment =
            "#version 120\nuniform sampler2D map;\nuniform vec2 at;\n"
            "void main() { gl_FragColor = vec4(texture2D(map, at).r / 200.0); }\n";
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
    ~MapLookup() { glDeleteProgram(program_); }
    MapLookup(const MapLookup&) = delete;
    MapLookup& operator=(const MapLookup&) = delete;

    int read(const std::shared_ptr<Ky::Texture>& map, float s, float t) {
        const KyTest::TextureTarget target(4, 4);
        const Util::ScopedProgram current(program_);
        const ActiveTextureBindingGuard bound(map);
        glUniform1i(glGetUniformLocation(program_, "map"), 0);
        glUniform2f(glGetUniformLocation(program_, "at"), s, t);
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

class VarianceLightRender : public KyTest::GlRenderTest {
protected:
    void SetUp() override {
        KyTest::GlRenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        glStateCache.setDepthTestEnabled(true);
        glStateCache.setDepthMask(true);
    }

    // The node over the scene in one colour pass of a new frame (into a side x side target).
    void drawOver(Node& light, Node& scene, SceneState& state) {
        const KyTest::TextureTarget target(side, side, true);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        feedScene(light, scene);
        drawFrame(light, state);
        light.input(light.inputCount() - 1)->sink(0)->detach();
    }

    // The picture of the floor and occluder under the node (null: no light), at the floor's
    // eye-space x on the y = 0 row.
    std::vector<KyTest::Rgba8> picture(Node* light, const std::vector<float>& xs) {
        KyTest::FloorAndOccluder scene;
        const KyTest::TextureTarget target(side, side, true);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SceneState state;
        if (light != nullptr) {
            feedScene(*light, scene);
            drawFrame(*light, state);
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

TEST_F(VarianceLightRender, TexelsHoldTheMeasureAndItsSquare) {
    {
        SCOPED_TRACE("directional");
        auto light = std::make_unique<VarianceDirLightNode>();
        light->init();
        setStaticInt(*light, VarianceLightSlots::mapSize, 64);
        light->setActive(true);
        KyTest::LitQuadScene quad(0, 1); // through the origin, a tenth of the box across
        SceneState state;
        // Colour and depth writes off around the light: the map is cleared and drawn all the same.
        glStateCache.setColorMask(false, true, false, false);
        glStateCache.setDepthMask(false);
        drawOver(*light, quad, state);
        glStateCache.setColorMask(true, true, true, true);
        glStateCache.setDepthMask(true);
        const auto map = mapOf(*light);
        expectMeasure(centreTexel(map), 1, 1e-3f);
        expectMeasure(texels(map)[0], 2, 0); // nothing drawn: the clear value
        light->setActive(false);
    }
    {
        SCOPED_TRACE("spot");
        auto light = std::make_unique<VarianceSpotLightNode>();
        light->init();
        setFloat(*light, Spot::cutoffAngle, 45);
        setStaticInt(*light, VarianceLightSlots::mapSize, 64);
        light->setActive(true);
        KyTest::LitQuadScene quad(-4, 2); // 5 ahead of the light, smaller than the cone
        SceneState state;
        drawOver(*light, quad, state);
        const auto map = mapOf(*light);
        expectMeasure(centreTexel(map), 5, 0.01f);
        expectMeasure(texels(map)[0], light->clearValue(), 0.01f);
        // Lookups outside the map meet the clear value.
        MapLookup lookup;
        EXPECT_NEAR(lookup.read(map, 1.5f, 0.5f), int(light->clearValue() / 200 * 255), 1);
        EXPECT_NEAR(lookup.read(map, 0.5f, 0.5f), int(5.0f / 200 * 255), 1);
        light->setActive(false);
    }
    {
        SCOPED_TRACE("projector");
        auto light = std::make_unique<VarianceProjectorPointLightNode>();
        light->init();
        setStaticInt(*light, VarianceLightSlots::mapSize, 64);
        light->setActive(true);
        KyTest::LitQuadScene quad(-4, 20);
        SceneState state;
        state.modelview[12] = 7; // the map is drawn in node space whatever the camera
        drawOver(*light, quad, state);
        const auto map = mapOf(*light);
        expectMeasure(centreTexel(map), 5, 0.01f);
        // Lookups outside the map meet (0, 0, 0, 0).
        MapLookup lookup;
        EXPECT_EQ(lookup.read(map, 1.5f, 0.5f), 0);
        EXPECT_EQ(lookup.read(map, 0.5f, -0.5f), 0);
        light->setActive(false);
    }
    {
        SCOPED_TRACE("point");
        auto light = point();
        light->init();
        setVector(*light, Point::position, {0, 0, 0});
        setFloat(*light, Point::farPlane, 100);
        light->setActive(true);
        // A camera turned so that the node's -z is the eye's +x: a quad 5 along node -z faces
        // the light's +X face.
        KyTest::LitQuadScene quad(-5, 20);
        SceneState state;
        const float turned[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
        std::copy(turned, turned + 16, state.modelview);
        drawOver(*light, quad, state);
        const auto map = mapOf(*light);
        expectMeasure(centreTexel(map, GL_TEXTURE_CUBE_MAP_POSITIVE_X), 5, 0.01f);
        for (const auto& texel : texels(map, GL_TEXTURE_CUBE_MAP_NEGATIVE_X))
            expectMeasure(texel, 173.205f, 0.01f);
        light->setActive(false);
    }
}

TEST_F(VarianceLightRender, MipmapsAreMadeForBothMipmapFilters) {
    for (const std::int32_t filter :
         {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR}) {
        SCOPED_TRACE(filter);
        const bool mipmapped = filter != GL_LINEAR;
        auto dir = std::make_unique<VarianceDirLightNode>();
        auto cube = point();
        for (Node* light : {static_cast<Node*>(dir.get()), static_cast<Node*>(cube.get())}) {
            SCOPED_TRACE(light->label());
            light->init();
            setStaticInt(*light, VarianceLightSlots::mapFilter, filter);
            setStaticInt(*light, VarianceLightSlots::mapSize, 16);
            light->setActive(true);
            RecordingScene nothing;
            KyTest::GlCallCounter calls;
            SceneState state;
            drawOver(*light, nothing, state);
            drawOver(*light, nothing, state);
            EXPECT_EQ(calls.count("glGenerateMipmapEXT") + calls.count("glGenerateMipmap"),
                      mipmapped ? 2u : 0u);
            if (mipmapped && light == dir.get()) {
                for (const auto& texel : texels(mapOf(*light), GL_TEXTURE_2D, 1))
                    expectMeasure(texel, 2, 0);
            }
            light->setActive(false);
        }
    }
}

TEST_F(VarianceLightRender, FourSamplesResolveAndWithoutMultisamplingNothingIsBlitted) {
    for (const bool multisample : {true, false}) {
        SCOPED_TRACE(multisample ? "multisampled" : "without the multisample extension");
        Ky::GlFeatureOverride features(KyTest::currentGlFeatures());
        features.features().extensions[Ky::GlExtension::ExtFramebufferMultisample] = multisample;
        auto light = std::make_unique<VarianceSpotLightNode>();
        light->init();
        setFloat(*light, Spot::cutoffAngle, 45);
        setStaticInt(*light, VarianceLightSlots::mapSize, 64);
        setStaticInt(*light, VarianceLightSlots::samples, 4);
        light->setActive(true);
        EXPECT_EQ(light->targets().multisampled(), multisample);
        KyTest::LitQuadScene quad(-4, 2);
        SceneState state;
        {
            KyTest::GlCallCounter calls;
            drawOver(*light, quad, state);
            EXPECT_EQ(calls.count("glBlitFramebufferEXT") + calls.count("glBlitFramebuffer"),
                      multisample ? 1u : 0u);
        }
        expectMeasure(centreTexel(mapOf(*light)), 5, 0.01f);
        light->setActive(false);
        // The point light: one multisampled buffer, resolved into each face.
        auto cube = point();
        cube->init();
        setStaticInt(*cube, Point::samples, 4);
        cube->setActive(true);
        EXPECT_EQ(cube->multisampledFrameBuffer() != nullptr, multisample);
        KyTest::GlCallCounter cubeCalls;
        drawOver(*cube, quad, state);
        EXPECT_EQ(cubeCalls.count("glBlitFramebufferEXT") + cubeCalls.count("glBlitFramebuffer"),
                  multisample ? 6u : 0u);
        cube->setActive(false);
    }
}

TEST_F(VarianceLightRender, EachLightShadowsTheFloorBehindTheOccluderWithABlurredEdge) {
    NodeTest::SolidTexture white({255, 255, 255, 255});
    std::vector<float> row;
    for (float x = -0.45f; x <= 0.6f; x += 1.0f / side)
        row.push_back(x);
    for (auto& light : allLights()) {
        SCOPED_TRACE(light->label());
        if (light->inputCount() == 2) {
            ASSERT_TRUE(white.connect(light->input(Projector::image)->sink(0)));
        }
        setFloat(*light, blurRadiusSlot(*light), 3);
        light->setActive(true);
        ASSERT_TRUE(mapOf(*light) != nullptr);
        const std::vector<KyTest::Rgba8> lit = picture(light.get(), row);
        const int shadowed = brightness(lit.front());
        const int bright = brightness(lit.back());
        EXPECT_LT(shadowed + 3 * 60, bright) << "shadowed " << lit.front() << " lit " << lit.back();
        EXPECT_GT(bright, 3 * 100) << lit.back();
        // The blurred edge: a pixel between, clearly brighter than the shadow and darker than
        // the light.
        int between = 0;
        for (const KyTest::Rgba8& p : lit) {
            if (brightness(p) > shadowed + 20 && brightness(p) < bright - 20)
                ++between;
        }
        EXPECT_GE(between, 1);
        // Energy 0: the picture without any light.
        setFloat(*light, energySlot(*light), 0);
        EXPECT_EQ(picture(light.get(), {-0.45f, 0.6f}), picture(nullptr, {-0.45f, 0.6f}));
        light->setActive(false);
    }
}

// The recording scene under an active light, drawn as the frame renderer draws.
struct Recorded {
    explicit Recorded(std::unique_ptr<Node> made) : light(std::move(made)) {
        light->init();
        feedScene(*light, scene);
        light->setActive(true);
    }
    ~Recorded() { light->setActive(false); }
    SceneSource& source() { return dynamic_cast<SceneSource&>(*light); }
    // The draws in the map's modes.
    int mapDraws() const {
        int count = 0;
        for (const SeenState& seen : scene.draws)
            count += (seen.mode == SceneState::PerspectiveVariancePass ||
                      seen.mode == SceneState::OrthographicVariancePass)
                         ? 1
                         : 0;
        return count;
    }

    RecordingScene scene; // outlives the light
    std::unique_ptr<Node> light;
};

TEST_F(VarianceLightRender, OneMapPassPerFrameInTheFirstColourPass) {
    Recorded spotLight(spot());
    SceneState state;
    spotLight.source().drawScene(state); // map pass, then colour
    spotLight.source().drawScene(state); // colour only
    const auto& draws = spotLight.scene.draws;
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].mode, SceneState::PerspectiveVariancePass);
    EXPECT_EQ(draws[1].mode, SceneState::NormalPass);
    EXPECT_EQ(draws[2].mode, SceneState::NormalPass);
    for (const SeenState& seen : draws)
        EXPECT_EQ(seen.setup[0], (ShaderBank::LightDesc{3, 2, 0}));
    // The directional map is orthographic; the projector's descriptor says variance and projector.
    Recorded dirLight(directional());
    dirLight.source().drawScene(state);
    EXPECT_EQ(dirLight.scene.draws.at(0).mode, SceneState::OrthographicVariancePass);
    EXPECT_EQ(dirLight.scene.draws.at(1).setup[0], (ShaderBank::LightDesc{1, 2, 0}));
    Recorded projectorLight(projector());
    projectorLight.source().drawScene(state);
    EXPECT_EQ(projectorLight.scene.draws.at(1).setup[0], (ShaderBank::LightDesc{2, 6, 0}));
    // Energy 0: the scene once, without the light, no pass.
    setFloat(*spotLight.light, Spot::energy, 0);
    spotLight.scene.draws.clear();
    drawFrame(*spotLight.light, state);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].lightCount(), 0);
}

TEST_F(VarianceLightRender, WithoutTargetsTheSceneIsDrawnWithoutTheLightAndNoPass) {
    for (auto& light : allLights()) {
        SCOPED_TRACE(light->label());
        RecordingScene scene;
        feedScene(*light, scene);
        SceneState state;
        dynamic_cast<SceneSource&>(*light).drawScene(state); // never activated: no targets
        ASSERT_EQ(scene.draws.size(), 1u);
        EXPECT_EQ(scene.draws[0].mode, SceneState::NormalPass);
        EXPECT_EQ(scene.draws[0].lightCount(), 0);
        light->input(light->inputCount() - 1)->sink(0)->detach();
    }
}

TEST_F(VarianceLightRender, FaceSwitchesFreezeFacesUntilTheyChange) {
    Recorded recorded(point());
    auto& light = dynamic_cast<VariancePointLightNode&>(*recorded.light);
    const auto facesDrawn = [&] {
        recorded.scene.draws.clear();
        SceneState state;
        drawFrame(light, state);
        return recorded.mapDraws();
    };
    setSwitch(light, Point::freezePositiveY, 5);
    light.notifyStaticPropChanged(light.staticProp(Point::mapSize)); // a rebuild
    EXPECT_EQ(facesDrawn(), 6);                                      // all faces after a rebuild
    EXPECT_EQ(facesDrawn(), 5);                                      // +Y frozen
    setSwitch(light, Point::freezePositiveY, 6);
    EXPECT_EQ(facesDrawn(), 6); // once more after a change
    EXPECT_EQ(facesDrawn(), 5);
    // A new blur source marks every face, so that frozen faces are blurred from their content.
    setFloat(light, Point::blurRadius, 1);
    EXPECT_EQ(facesDrawn(), 6);
    EXPECT_EQ(facesDrawn(), 5);
    setSwitch(light, Point::freezePositiveY, 0);
    EXPECT_EQ(facesDrawn(), 6); // every pass again
    EXPECT_EQ(facesDrawn(), 6);
    // The blur source's faces share the depth buffer of the map's faces.
    ASSERT_NE(light.blurSource(), nullptr);
    for (std::uint32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(
            light.blurFaceFrameBuffer(face)->attachment(Ky::FrameBuffer::depthIndex).renderBuffer,
            light.faceFrameBuffer(face)->attachment(Ky::FrameBuffer::depthIndex).renderBuffer);
    }
}

TEST_F(VarianceLightRender, TheStateIsAsFoundAfterwardsAlsoAfterAThrow) {
    glStateCache.setFrontFace(GL_CW);
    glStateCache.setColorMask(true, false, true, true);
    glStateCache.setDepthMask(false);
    glStateCache.setScissorTestEnabled(true);
    glStateCache.setBlendEnabled(true);
    glStateCache.setMatrixMode(GL_TEXTURE);
    NodeTest::SolidTexture white({255, 255, 255, 255});
    for (const bool throws : {false, true}) {
        for (auto& made : allLights()) {
            SCOPED_TRACE(std::string(made->label()) + (throws ? " throwing" : ""));
            if (made->inputCount() == 2) {
                ASSERT_TRUE(white.connect(made->input(Projector::image)->sink(0)));
            }
            setFloat(*made, blurRadiusSlot(*made), 2);
            Recorded recorded(std::move(made));
            recorded.scene.throws = throws;
            SceneState state;
            state.modelview[13] = 0.5f;
            state.projection[0] = 2;
            const AsFound before(state);
            if (throws)
                EXPECT_THROW(recorded.source().drawScene(state), std::runtime_error);
            else
                recorded.source().drawScene(state);
            before.expectAgain(state);
        }
    }
    glStateCache.setBlendEnabled(false);
    glStateCache.setDepthMask(true);
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Every pairing of the sample count (0, 1, 2) and the ending (deactivated or destroyed while
// active) twice: more activations only repeat them.
TEST_F(VarianceLightRender, GlObjectsAreMadeAndDeletedInPairsOver12Activations) {
    GlObjectCounts objects;
    for (int activation = 0; activation < 12; ++activation) {
        auto lights = allLights();
        KyTest::GlCallCounter calls;
        for (auto& light : lights) {
            setFloat(*light, blurRadiusSlot(*light), 2);
            setStaticInt(*light, VarianceLightSlots::samples, activation % 3);
            RecordingScene scene;
            feedScene(*light, scene);
            light->setActive(true);
            SceneState state;
            drawFrame(*light, state);
            setFloat(*light, blurRadiusSlot(*light), 0); // the blur source dropped
            drawFrame(*light, state);
            light->render();
            if (activation % 2 == 0)
                light->setActive(false);
            light.reset(); // destroyed while active every other time
        }
        objects.add(calls);
    }
    EXPECT_GE(objects.made, 120u);
    EXPECT_EQ(objects.deleted, objects.made);
}

TEST_F(VarianceLightRender, MapEdgesGoThroughTheCoreSizeClamp) {
    const KyTest::LimitOverride textures(&Ky::GlLimits::maxTextureSize, 64);
    const KyTest::LimitOverride cubes(&Ky::GlLimits::maxCubeMapTextureSize, 32);
    const KyTest::LimitOverride renderBuffers(&Ky::GlLimits::maxRenderbufferSize, 256);
    auto dir = std::make_unique<VarianceDirLightNode>();
    auto cube = point();
    for (Node* light : {static_cast<Node*>(dir.get()), static_cast<Node*>(cube.get())}) {
        SCOPED_TRACE(light->label());
        light->init();
        setStaticInt(*light, VarianceLightSlots::mapSize, 1); // the least: 2 texels
        light->setActive(true);
        EXPECT_EQ(mapOf(*light)->width(), 2);
        // A new size while active makes the map again at once, within the driver's limits.
        setStaticInt(*light, VarianceLightSlots::mapSize, 2048);
        light->notifyStaticPropChanged(light->staticProp(VarianceLightSlots::mapSize));
        EXPECT_EQ(mapOf(*light)->width(), light == dir.get() ? 64 : 32);
        light->setActive(false);
        EXPECT_EQ(mapOf(*light), nullptr);
    }
}

TEST_F(VarianceLightRender, TheProjectorTakesItsImageInColourPassesAndDropsItOnRelease) {
    auto light = projector();
    light->init();
    NodeTest::SolidTexture white({255, 255, 255, 255});
    ASSERT_TRUE(white.connect(light->input(Projector::image)->sink(0)));
    RecordingScene scene;
    feedScene(*light, scene);
    light->setActive(true);
    SceneState state;
    state.mode = SceneState::PerspectiveVariancePass; // another light's map pass
    light->drawScene(state);
    EXPECT_EQ(light->lightState().projectorImage(), nullptr);
    state.mode = SceneState::NormalPass;
    light->drawScene(state);
    EXPECT_EQ(light->lightState().projectorImage(), white.texture());
    light->setActive(false);
    EXPECT_EQ(light->lightState().projectorImage(), nullptr);
}

TEST_F(VarianceLightRender, PointRaysOverAVariancePointLightAreBrightestAtTheCentre) {
    // "ray.pt2" inside "lt.pt.variance" at the origin, nothing else in the light's scene: the
    // light's cube map holds the clear distance everywhere, so no shaft is shadowed.
    VariancePointRayNode rays;
    rays.init();
    rays.setActive(true);
    setFloat(rays, VariancePointRayNodeSlots::radius, 0.8f);
    setStaticInt(rays, VariancePointRayNodeSlots::falloff, 1); // linear
    rays.notifyStaticPropChanged(rays.staticProp(VariancePointRayNodeSlots::falloff));
    auto light = point();
    light->init();
    setVector(*light, Point::position, {0, 0, 0});
    light->setActive(true);
    SceneState state;
    const KyTest::TextureTarget target(side, side, true);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    feedScene(*light, rays);
    drawFrame(*light, state);
    const auto at = [](float x, float y) {
        return KyTest::readPixel(int((x + 1) / 2 * side), int((y + 1) / 2 * side));
    };
    EXPECT_GT(brightness(at(0, 0)), brightness(at(0.3f, 0))) << at(0, 0) << " " << at(0.3f, 0);
    EXPECT_GT(brightness(at(0.3f, 0)), brightness(at(0.6f, 0)));
    EXPECT_GT(brightness(at(0.6f, 0)), 0);
    EXPECT_EQ(brightness(at(0.95f, 0)), 0); // beyond the radius
    light->input(0)->sink(0)->detach();
    light->setActive(false);
    rays.setActive(false);
}

} // namespace

} // namespace variance_light_render_test
