// The scene-state filters without GL, with a recording scene: shapes, what each changes for its
// scene and that it all comes back, also when the scene throws; the barriers per pass.

#include "tests/effect/nodes/light/light_test_support.h"

#include "effect/core/properties/abstract_color_property.h"
#include "effect/nodes/light/plain_light_nodes.h"
#include "effect/nodes/light/scene_state_filter_nodes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace scene_state_filter_nodes_test {

using namespace LightTest;

namespace {

using Desc = ShaderBank::LightDesc;

// Copies the four values into a vector so that EXPECT_EQ can compare them with an expected
// std::vector<float>; the comparison is exact, element by element.
std::vector<float> values(const std::array<float, 4>& v) {
    return {v[0], v[1], v[2], v[3]};
}

// The colour property at index, set to an RGB colour; its shading colour.
Kyen::Rgba setColour(Node& node, std::uint32_t index, Rgb rgb) {
    // The cast to a reference throws std::bad_cast when the index belongs to a property that is no
    // colour, so a wrong slot fails the test at once.
    auto& colour = dynamic_cast<AbstractColorProp&>(*node.dynamicProp(index));
    colour.setColorModel(0);
    colour.setRgb(rgb);
    // The tests build their expected values from this output and not from the RGB they passed in,
    // so they hold whatever conversion the property applies.
    return colour.outputRgba();
}

TEST(SceneStateFilterNodes, ShapesAndLabels) {
    AmbientMapScaleNode ambientMapScale;
    CubeMapBarrierNode envBarrier;
    ReflectionBarrierNode reflBarrier;
    SceneColorMaskNode mask;
    DisableLightsNode off;
    FogNode fog;
    // Holds a reference to one of the nodes above, so the table must not outlive them.
    struct Shape {
        Node& node;
        const char* key;
        const char* label;
        std::uint32_t dynamics;
        std::uint16_t version;
    };
    // Only the colour mask has a label that differs from its key, and only the fog has a format
    // version above 0.
    const Shape shapes[] = {{ambientMapScale, "amb-map-scale", "amb-map-scale", 2, 0},
                            {envBarrier, "bar.envmap", "bar.envmap", 0, 0},
                            {reflBarrier, "bar.refl", "bar.refl", 0, 0},
                            {mask, "color-mask.scene", "color-mask", 4, 0},
                            {off, "lt.off", "lt.off", 0, 0},
                            {fog, "fog", "fog", 4, 1}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.key);
        EXPECT_STREQ(shape.node.typeKey(), shape.key);
        EXPECT_STREQ(shape.node.label(), shape.label);
        EXPECT_EQ(shape.node.inputCount(), 1u);
        EXPECT_EQ(shape.node.input(0)->sinkCount(), 1u);
        EXPECT_EQ(shape.node.input(0)->maxSinks(), 1);
        EXPECT_EQ(shape.node.staticPropCount(), 0u);
        EXPECT_EQ(shape.node.dynamicPropCount(), shape.dynamics);
        EXPECT_EQ(shape.node.formatVersion(), shape.version);
    }
}

// One scene state and how often each barrier's scene is drawn in it: 1 when the draw passes
// through, 0 when the barrier hides its scene.
struct BarrierCase {
    const char* name;
    std::uint32_t mode;
    bool environmentPass;
    bool reflectionPass;
    int envDraws;
    int reflDraws;
};

// The two barriers follow different rules: in an environment pass only the colour pass is hidden,
// while depth and preparation still reach the scene; in a reflection pass the colour, depth and
// variance modes are all hidden. Each barrier ignores the other's flag.
TEST(SceneStateFilterNodes, BarriersHideTheirSceneInTheirPasses) {
    const BarrierCase cases[] = {
        {"colour pass", SceneState::NormalPass, false, false, 1, 1},
        {"environment colour pass", SceneState::NormalPass, true, false, 0, 1},
        {"environment depth pass", SceneState::DepthPass, true, false, 1, 1},
        {"environment preparation", SceneState::InitPass, true, false, 1, 1},
        {"environment colour pass among other bits", SceneState::NormalPass | 1, true, false, 0,
         1},
        {"reflection colour pass", SceneState::NormalPass, false, true, 1, 0},
        {"reflection depth pass", SceneState::DepthPass, false, true, 1, 0},
        {"reflection variance pass", SceneState::OrthographicVariancePass, false, true, 1, 0},
    };
    for (const BarrierCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New nodes and scenes for each case, so the draw counts start from 0.
        CubeMapBarrierNode envBarrier;
        ReflectionBarrierNode reflBarrier;
        RecordingScene envScene;
        RecordingScene reflScene;
        feed(envBarrier, envScene);
        feed(reflBarrier, reflScene);
        SceneState state;
        state.mode = c.mode;
        state.environmentPass = c.environmentPass;
        state.reflectionPass = c.reflectionPass;
        // Both barriers get the same state, so each row also checks the barrier that the row's
        // flag does not concern.
        envBarrier.drawScene(state);
        reflBarrier.drawScene(state);
        EXPECT_EQ(int(envScene.draws.size()), c.envDraws);
        EXPECT_EQ(int(reflScene.draws.size()), c.reflDraws);
    }
}

TEST(SceneStateFilterNodes, TheLightSwitchInsideThreeLightsHidesThemAll) {
    SpotLightNode spot;
    DirectionalLightNode dir;
    PointLightNode point;
    DisableLightsNode off;
    PointLightNode inner;
    RecordingScene underSwitch;
    RecordingScene afterInner;
    // The switch is drawn inside all three lights, so their slots are taken when it runs and have
    // to be hidden from underSwitch.
    chain({&spot, &dir, &point, &off, &underSwitch});
    feed(inner, afterInner);
    // The probe runs after underSwitch has recorded its state, so draws[0] shows the switch alone,
    // without the inner light.
    underSwitch.probe = [&](SceneState& state) {
        // A light inside the switch starts again from slot 0.
        inner.drawScene(state);
    };
    SceneState state;
    state.lightSetup[5] = {Desc::Spot, 6, 7}; // flags and blur of a free slot stay
    spot.drawScene(state);
    ASSERT_EQ(underSwitch.draws.size(), 1u);
    const SeenState& inside = underSwitch.draws[0];
    EXPECT_EQ(inside.lightCount(), 0);
    for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i)
        EXPECT_EQ(inside.setup[i].type, Desc::None) << i;
    // The switch clears only the type: {Spot, 6, 7} is seen as {None, 6, 7}.
    EXPECT_EQ(inside.setup[5], (Desc{Desc::None, 6, 7}));
    ASSERT_EQ(afterInner.draws.size(), 1u);
    // The inner light lands in slot 0 although the spot, directional and point lights outside have
    // not returned yet; hidden slots count as free.
    EXPECT_EQ(afterInner.draws[0].lights[0], &inner.lightState());
    EXPECT_EQ(afterInner.draws[0].lightCount(), 1);
    // Afterwards: no lights, the free slot's descriptor as it was.
    EXPECT_EQ(acquireLightSlot(state), 0);
    EXPECT_EQ(state.lightSetup[5], (Desc{Desc::Spot, 6, 7}));
}

// Sixteen values are eight light pointers and eight descriptors. They must come back while the
// exception passes through the node, not just on a normal return.
TEST(SceneStateFilterNodes, TheLightSwitchPutsAllSixteenValuesBackWhenTheSceneThrows) {
    DisableLightsNode off;
    RecordingScene scene;
    scene.throws = true;
    feed(off, scene);
    FullSlots full;
    // A second set filled by the same constructor serves as the expected descriptors, for example
    // {2, 4, 3} in slot 4. Its light pointers are those of its own lights, so the pointers below
    // are compared with full.lights instead.
    const FullSlots before;
    EXPECT_THROW(off.drawScene(full.state), std::runtime_error);
    // The scene records before it throws, so the hidden lights can still be checked.
    ASSERT_EQ(scene.draws.size(), 1u);
    EXPECT_EQ(scene.draws[0].lightCount(), 0);
    for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i) {
        EXPECT_EQ(full.state.lights[i], &full.lights[i]);
        EXPECT_EQ(full.state.lightSetup[i], before.state.lightSetup[i]);
    }
}

TEST(SceneStateFilterNodes, NestedFogTheInnerWinsAndTheOuterComesBack) {
    FogNode outer;
    FogNode inner;
    RecordingScene outerScene;
    RecordingScene innerScene;
    feed(outer, outerScene);
    feed(inner, innerScene);
    std::vector<SeenState> draws; // the outer scene's, after the inner fog returned
    // outerScene has already recorded its first view when this runs; the extra record, taken after
    // the inner fog returned, shows whether the outer values were put back.
    outerScene.probe = [&](SceneState& state) {
        inner.drawScene(state);
        draws.push_back(seen(state));
    };
    const Kyen::Rgba outerColour = setColour(outer, FogNodeSlots::color, {0.5f, 0.5f, 0.5f});
    setFloat(outer, FogNodeSlots::colorScale, -2); // counts as 2
    setFloat(outer, FogNodeSlots::density, -0.25f);
    setFloat(outer, FogNodeSlots::offset, -3); // used as it is
    const Kyen::Rgba innerColour = setColour(inner, FogNodeSlots::color, {0, 1, 0});
    // Colour scale and offset of the inner fog keep their defaults, so any value taken over from
    // the outer fog would show.
    setFloat(inner, FogNodeSlots::density, 4);
    SceneState state;
    outer.drawScene(state);

    // The scale of -2 multiplies the colour by 2, and the fourth value is expected to be that 2
    // itself.
    const std::vector<float> outerFog = {2 * outerColour.r, 2 * outerColour.g, 2 * outerColour.b,
                                         2};
    ASSERT_EQ(outerScene.draws.size(), 1u);
    EXPECT_EQ(outerScene.draws[0].fogEnabled, 1);
    EXPECT_EQ(values(outerScene.draws[0].fogColor), outerFog);
    EXPECT_EQ(outerScene.draws[0].fogDensity, 0.25f);
    EXPECT_EQ(outerScene.draws[0].fogOffset, -3.0f);
    ASSERT_EQ(innerScene.draws.size(), 1u);
    EXPECT_EQ(values(innerScene.draws[0].fogColor),
              std::vector<float>({innerColour.r, innerColour.g, innerColour.b, 1}));
    // The inner fog replaces the outer one and does not combine with it: density 4 and offset 0,
    // with nothing left of 0.25 and -3.
    EXPECT_EQ(innerScene.draws[0].fogDensity, 4.0f);
    EXPECT_EQ(innerScene.draws[0].fogOffset, 0.0f);
    ASSERT_EQ(draws.size(), 1u); // back in the outer fog after the inner returned
    EXPECT_EQ(values(draws[0].fogColor), outerFog);
    EXPECT_EQ(draws[0].fogDensity, 0.25f);
    EXPECT_EQ(draws[0].fogOffset, -3.0f);
    EXPECT_EQ(draws[0].fogEnabled, 1);
    // Once the outer fog has returned too, the state holds its initial values again.
    EXPECT_EQ(state.fogEnabled, 0);
    EXPECT_EQ(values(four(state.fogColor)), std::vector<float>({1, 1, 1, 1}));
    EXPECT_EQ(state.fogDensity, 1.0f);
    EXPECT_EQ(state.fogOffset, 0.0f);
}

TEST(SceneStateFilterNodes, FogAndAmbientMapScaleComeBackWhenTheSceneThrows) {
    FogNode fog;
    AmbientMapScaleNode scale;
    RecordingScene scene;
    scene.throws = true;
    // The exception passes through both nodes, so each has to restore its own part of the state on
    // the way out.
    chain({&fog, &scale, &scene});
    setFloat(fog, FogNodeSlots::offset, 2);
    const Kyen::Rgba colour = setColour(scale, AmbientMapScaleNodeSlots::color, {0.25f, 1, 0.5f});
    setFloat(scale, AmbientMapScaleNodeSlots::intensity, -0.5f); // counts as 0.5
    SceneState state;
    EXPECT_THROW(fog.drawScene(state), std::runtime_error);
    ASSERT_EQ(scene.draws.size(), 1u);
    EXPECT_EQ(values(scene.draws[0].ambientMapScale),
              std::vector<float>({0.5f * colour.r, 0.5f * colour.g, 0.5f * colour.b, 0.5f}));
    EXPECT_EQ(scene.draws[0].fogEnabled, 1);
    EXPECT_EQ(scene.draws[0].fogOffset, 2.0f);
    // An untouched state supplies the expected ambient scale, so the test does not repeat the
    // default.
    const SceneState fresh;
    EXPECT_EQ(values(four(state.ambientMapScale)), values(four(fresh.ambientMapScale)));
    EXPECT_EQ(state.fogEnabled, 0);
    EXPECT_EQ(state.fogOffset, 0.0f);
}

// With no scene connected a node has nothing to draw, and it must leave the state alone. All eight
// slots are taken beforehand, so a light switch that cleared them would be noticed.
TEST(SceneStateFilterNodes, WithoutASceneNothingIsTouched) {
    FogNode fog;
    AmbientMapScaleNode scale;
    DisableLightsNode off;
    FullSlots full;
    // The nodes share one state, so a change left behind by one would also show in the checks
    // after the next.
    for (SceneSource* node : std::vector<SceneSource*>{&fog, &scale, &off}) {
        node->drawScene(full.state);
        EXPECT_EQ(full.state.fogEnabled, 0);
        EXPECT_EQ(full.state.ambientMapScale[0], 1.0f);
        // -1 means that no slot is free: all eight lights are still in place.
        EXPECT_EQ(acquireLightSlot(full.state), -1);
    }
}

} // namespace

} // namespace scene_state_filter_nodes_test
