// The light and scene-state nodes on a GL context, over a white quad that the shader bank lights
// for the scene state it is drawn with: the centre of the quad under each light, and the colour
// mask of "color-mask.scene" during the draw and exactly as before afterwards.

#include "tests/effect/nodes/light/light_test_support.h"

#include "effect/core/properties/abstract_color_property.h"
#include "effect/nodes/light/plain_light_nodes.h"
#include "effect/nodes/light/scene_state_filter_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/lit_quad_scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace light_render_test {

using namespace LightTest;

namespace {

// Each test builds a few nodes, has them drawn over the quad and judges one pixel, mostly against
// a second picture taken the same way. Every call gets nodes that no earlier call has used,
// because a call links them to a quad that lives only until it returns.
class LightRender : public KyTest::GlRenderTest {
protected:
    // The centre pixel of the quad drawn through the chain (the quad last), on black.
    KyTest::Rgba8 centre(const std::vector<Node*>& lights) {
        KyTest::LitQuadScene quad;
        std::vector<Node*> nodes = lights;
        nodes.push_back(&quad);
        chain(nodes);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        SceneState state;
        // Drawing starts at the front node and has to travel down the chain to the quad. The
        // reference cast throws std::bad_cast if the front node is no scene source, and the draw
        // count catches a node that drops the scene or draws it twice.
        dynamic_cast<SceneSource&>(*nodes[0]).drawScene(state);
        EXPECT_EQ(quad.draws, 1);
        const GlStateCache::Box& view = glStateCache.viewport;
        // The viewport's origin is added because glReadPixels-style coordinates count from the
        // window's corner: a 64 wide view starting at 10 is read at column 42.
        return KyTest::readPixels(view.x + view.width / 2, view.y + view.height / 2, 1, 1)[0];
    }
};

// An index that is not a colour property throws std::bad_cast here, so a wrong slot fails the
// test.
void setRgb(Node& node, std::uint32_t index, Rgb rgb) {
    auto& colour = dynamic_cast<AbstractColorProp&>(*node.dynamicProp(index));
    colour.setColorModel(0);
    colour.setRgb(rgb);
}

// Ranges from 0 to 765, so a bound written as 3 * 200 asks for an average of 200 per channel.
int brightness(const KyTest::Rgba8& p) {
    return p.r + p.g + p.b;
}

// Sum of the three channel differences, alpha left out: white is 510 away from pure red.
int distance(const KyTest::Rgba8& p, int r, int g, int b) {
    return std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b);
}

TEST_F(LightRender, ADirectionalLightHeadOnLightsTheQuad) {
    DirectionalLightNode lit;
    DirectionalLightNode dark;
    setFloat(dark, DirectionalLightNodeSlots::energy, 0);
    const KyTest::Rgba8 headOn = centre({&lit});
    const KyTest::Rgba8 unlit = centre({&dark});
    EXPECT_GT(brightness(headOn), 3 * 200) << headOn;
    EXPECT_LT(brightness(unlit), 3 * 10) << unlit;
}

TEST_F(LightRender, APointLightIsDimmerWithAttenuation) {
    PointLightNode plain;
    PointLightNode attenuated;
    setFloat(attenuated, PointLightNodeSlots::linearAttenuation, 4);
    const KyTest::Rgba8 near = centre({&plain});
    const KyTest::Rgba8 dimmed = centre({&attenuated});
    EXPECT_GT(brightness(near), 3 * 100) << near;
    EXPECT_LT(brightness(dimmed), brightness(near) - 30) << dimmed;
    EXPECT_GT(brightness(dimmed), 0) << dimmed;
}

TEST_F(LightRender, ASpotLightsItsAxisAndLeavesTheAmbientOutsideItsCone) {
    // Seen from x = 2, a point at the origin lies about 76 degrees off the beam (atan of 2 / 0.5),
    // far beyond the 30 degree cutoff; from x = 0 it lies on the axis.
    const auto spot = [](float x) {
        auto node = std::make_unique<SpotLightNode>();
        setVector(*node, SpotLightNodeSlots::position, {x, 0, 0.5f});
        setVector(*node, SpotLightNodeSlots::direction, {0, 0, -1}); // the beam: down the z axis
        setFloat(*node, SpotLightNodeSlots::cutoffAngle, 30);
        return node;
    };
    const Rgb grey{0.2f, 0.2f, 0.2f};
    AmbientLightNode ambientOnAxis;
    setRgb(ambientOnAxis, AmbientLightNodeSlots::color, grey);
    AmbientLightNode ambientAside;
    setRgb(ambientAside, AmbientLightNodeSlots::color, grey);
    AmbientLightNode ambientAlone;
    setRgb(ambientAlone, AmbientLightNodeSlots::color, grey);
    const auto onAxis = spot(0);
    const auto aside = spot(2);
    const KyTest::Rgba8 lit = centre({&ambientOnAxis, onAxis.get()});
    const KyTest::Rgba8 outside = centre({&ambientAside, aside.get()});
    const KyTest::Rgba8 ambient = centre({&ambientAlone});
    EXPECT_GT(brightness(lit), brightness(ambient) + 3 * 100) << lit;
    // A total of 3 leaves room for one rounding step per channel.
    EXPECT_LE(distance(outside, ambient.r, ambient.g, ambient.b), 3) << outside << " " << ambient;
}

TEST_F(LightRender, AnAmbientLightAloneGivesItsColour) {
    AmbientLightNode ambient;
    setRgb(ambient, AmbientLightNodeSlots::color, {0.2f, 0.4f, 0.6f});
    const KyTest::Rgba8 pixel = centre({&ambient});
    // The expected values are the colour times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153.
    EXPECT_LE(distance(pixel, 51, 102, 153), 6) << pixel;
}

TEST_F(LightRender, FogPullsTowardTheFogColour) {
    DirectionalLightNode clear;
    FogNode fog;
    DirectionalLightNode fogged;
    setRgb(fog, FogNodeSlots::color, {1, 0, 0});
    setFloat(fog, FogNodeSlots::density, 2);
    const KyTest::Rgba8 plain = centre({&clear});
    const KyTest::Rgba8 red = centre({&fog, &fogged});
    EXPECT_LT(distance(red, 255, 0, 0), distance(plain, 255, 0, 0) - 100) << red << " " << plain;
}

TEST_F(LightRender, TheLightSwitchGivesTheUnlitQuad) {
    DirectionalLightNode light;
    DisableLightsNode off;
    DirectionalLightNode dark;
    setFloat(dark, DirectionalLightNodeSlots::energy, 0);
    // The switch stands between the light and the quad, so it has to undo a light that is already
    // placed.
    const KyTest::Rgba8 switched = centre({&light, &off});
    const KyTest::Rgba8 unlit = centre({&dark});
    EXPECT_EQ(switched, unlit);
}

TEST_F(LightRender, TheColourMaskHoldsDuringTheSceneAndComesBackExactly) {
    glStateCache.setColorMask(false, true, true, true); // only red off before
    const std::uint8_t before = glStateCache.writeMasks;
    // The second round starts from whatever mask the first one left, and checks the restore when
    // an exception unwinds the draw.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throwing" : "drawing");
        SceneColorMaskNode mask;
        RecordingScene scene;
        feed(mask, scene);
        for (std::uint32_t i = 0; i < 4; ++i)
            dynamic_cast<BoolPropBase&>(*mask.dynamicProp(i)).setValue(i == 1); // green only
        // Starts as all zeros, so a scene that is never reached fails the comparison below.
        GLboolean inGl[4] = {};
        scene.probe = [&](SceneState&) { glGetBooleanv(GL_COLOR_WRITEMASK, inGl); };
        scene.throws = throws;
        SceneState state;
        if (throws)
            EXPECT_THROW(mask.drawScene(state), std::runtime_error);
        else
            mask.drawScene(state);
        EXPECT_EQ(std::vector<int>(inGl, inGl + 4), std::vector<int>({0, 1, 0, 0}));
        // The cache and GL are checked separately, since restoring only one would leave them
        // disagreeing.
        EXPECT_EQ(glStateCache.writeMasks, before);
        GLboolean after[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, after);
        EXPECT_EQ(std::vector<int>(after, after + 4), std::vector<int>({0, 1, 1, 1}));
    }
    // Red is still off here, and glClear obeys the colour mask.
    glStateCache.setColorMask(true, true, true, true);
}

TEST_F(LightRender, AMaskedChannelKeepsWhatWasThere) {
    SceneColorMaskNode mask;
    dynamic_cast<BoolPropBase&>(*mask.dynamicProp(SceneColorMaskNodeSlots::red)).setValue(false);
    DirectionalLightNode light;
    const KyTest::Rgba8 pixel = centre({&mask, &light});
    // Zero is the clear colour: centre() clears before the mask node is entered, so red holds
    // black while the lit quad writes green.
    EXPECT_EQ(pixel.r, 0) << pixel;
    EXPECT_GT(pixel.g, 200) << pixel;
}

} // namespace

} // namespace light_render_test
