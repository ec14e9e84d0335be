/*
 * Draws a scene input under a SceneState, or a GL colour mask, that differs only for the length of
 * that draw. Each drawScene asks for its input first and leaves when there is none, so the state
 * is touched only if something will be drawn. The filters that change values put them in place
 * through guard objects on the stack and then call the input's drawScene with the same state; the
 * guards undo the change on the way out. The two barriers change nothing and only decide whether
 * the call goes on. New values replace those found, so of two nested filters of one kind the inner
 * one wins for its own scene.
 */
#include "effect/nodes/light/scene_state_filter_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/properties/read_each_prop.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/light/saved_value.h"
#include "gfx/state/color_mask_guard.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>

namespace Kyed::Effect {

namespace {

// The eight light slots and their descriptors as found, put back when it goes.
class SavedLightSlots {
public:
    explicit SavedLightSlots(SceneState& state) : state_(state), setup_(state.lightSetup) {
        // Copies the pointers, not the light states they lead to, so a change made to a light
        // itself during the draw is not undone.
        std::copy(std::begin(state.lights), std::end(state.lights), lights_);
    }
    ~SavedLightSlots() {
        // Both halves go back whole, which also drops whatever the scene inside left in the slots
        // or descriptors.
        std::copy(std::begin(lights_), std::end(lights_), state_.lights);
        state_.lightSetup = setup_;
    }
    SavedLightSlots(const SavedLightSlots&) = delete;
    SavedLightSlots& operator=(const SavedLightSlots&) = delete;

private:
    // A reference, so the state has to outlive the guard.
    SceneState& state_;
    const SceneSource::LightState* lights_[SceneState::lightSlotCount];
    ShaderBank::LightSetup setup_;
};

// s x the colour, all four components.
void scaledColour(const AbstractColorProp& colour, float s, float (&out)[4]) {
    const Kyen::Rgba c = colour.outputRgba();
    out[0] = s * c.r;
    out[1] = s * c.g;
    out[2] = s * c.b;
    // Alpha is scaled too: with s = 0.5 the colour (1, 0.5, 0, 1) becomes (0.5, 0.25, 0, 0.5).
    out[3] = s * c.a;
}

} // namespace

// ---- AmbientMapScaleNode ----

AmbientMapScaleNode::AmbientMapScaleNode() {
    typedDynamicProp<AmbientMapScaleNodeSlots::color>()->init("", white);
    typedDynamicProp<AmbientMapScaleNodeSlots::intensity>()->init("", 1.0f);
}

void AmbientMapScaleNode::drawScene(SceneState& state) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    float scale[4];
    scaledColour(*typedDynamicProp<AmbientMapScaleNodeSlots::color>(),
                 typedDynamicProp<AmbientMapScaleNodeSlots::intensity>()->value(), scale);
    // The guard needs a name: an unnamed temporary would put the old scale back before the input
    // draws.
    const SavedValue<float[4]> saved(state.ambientMapScale, scale);
    input->drawScene(state);
}

// ---- The barriers ----

void CubeMapBarrierNode::drawScene(SceneState& state) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    // Only bit 1 of the mode is tested, so with the flag set a preparation traversal (mode 1)
    // still reaches the scene, while mode 2 stops here.
    if ((state.mode & SceneState::NormalPass) != 0 && state.environmentPass != 0)
        return;
    input->drawScene(state);
}

void ReflectionBarrierNode::drawScene(SceneState& state) {
    SceneSource* input = scene();
    // With no test of the mode, preparation traversals are held back as well while the flag is
    // set.
    if (input == nullptr || state.reflectionPass != 0)
        return;
    input->drawScene(state);
}

// ---- SceneColorMaskNode ----

SceneColorMaskNode::SceneColorMaskNode() {
    typedDynamicProp<SceneColorMaskNodeSlots::red>()->init("", true);
    typedDynamicProp<SceneColorMaskNodeSlots::green>()->init("", true);
    typedDynamicProp<SceneColorMaskNodeSlots::blue>()->init("", true);
    typedDynamicProp<SceneColorMaskNodeSlots::alpha>()->init("", true);
}

void SceneColorMaskNode::drawScene(SceneState& state) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    using Slots = SceneColorMaskNodeSlots;
    // Made before the mask changes, so that the mask found is the one put back.
    const ColorMaskGuard saved;
    glStateCache.setColorMask(
        typedDynamicProp<Slots::red>()->value(), typedDynamicProp<Slots::green>()->value(),
        typedDynamicProp<Slots::blue>()->value(), typedDynamicProp<Slots::alpha>()->value());
    input->drawScene(state);
}

// ---- DisableLightsNode ----

void DisableLightsNode::drawScene(SceneState& state) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    const SavedLightSlots saved(state);
    // Slots and descriptors describe the same lights, so both are emptied; clearing one alone
    // would leave them in disagreement.
    std::fill(std::begin(state.lights), std::end(state.lights), nullptr);
    for (ShaderBank::LightDesc& descriptor : state.lightSetup.lights)
        descriptor.type = ShaderBank::LightDesc::None;
    input->drawScene(state);
}

// ---- FogNode ----

FogNode::FogNode() {
    typedDynamicProp<FogNodeSlots::color>()->init("", white);
    typedDynamicProp<FogNodeSlots::colorScale>()->init("", 1.0f);
    typedDynamicProp<FogNodeSlots::density>()->init("", 1.0f);
    typedDynamicProp<FogNodeSlots::offset>()->init("", 0.0f);
}

void FogNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        SceneFilterNode::readProps(reader, version);
        return;
    }
    // Three of the four properties: reading the offset here would take data that a version 0
    // record does not hold for it.
    readEachProp(reader, {typedDynamicProp<FogNodeSlots::color>(),
                          typedDynamicProp<FogNodeSlots::colorScale>(),
                          typedDynamicProp<FogNodeSlots::density>()});
}

void FogNode::drawScene(SceneState& state) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    float colour[4];
    scaledColour(*typedDynamicProp<FogNodeSlots::color>(),
                 typedDynamicProp<FogNodeSlots::colorScale>()->value(), colour);
    // Put back in the opposite order: offset, density, colour, the flag.
    const SavedValue<std::uint8_t> enabled(state.fogEnabled, 1);
    const SavedValue<float[4]> fogColour(state.fogColor, colour);
    // The density is copied into the state once, before the draw; the guard keeps no link to the
    // property.
    const SavedValue<float> density(state.fogDensity,
                                    typedDynamicProp<FogNodeSlots::density>()->value());
    const SavedValue<float> offset(state.fogOffset,
                                   typedDynamicProp<FogNodeSlots::offset>()->value());
    input->drawScene(state);
}

void registerFogNode(NodeRegistry& registry) {
    registerNodeClass<FogNode>(registry);
}

// The call passes the type alone, so the older dotted key comes from the class's static olderKeys.
void registerAmbientMapScaleNode(NodeRegistry& registry) {
    registerNodeClass<AmbientMapScaleNode>(registry);
}

void registerReflectionBarrierNode(NodeRegistry& registry) {
    registerNodeClass<ReflectionBarrierNode>(registry);
}

void registerCubeMapBarrierNode(NodeRegistry& registry) {
    registerNodeClass<CubeMapBarrierNode>(registry);
}

void registerDisableLightsNode(NodeRegistry& registry) {
    registerNodeClass<DisableLightsNode>(registry);
}

void registerSceneColorMaskNode(NodeRegistry& registry) {
    registerNodeClass<SceneColorMaskNode>(registry);
}

} // namespace Kyed::Effect
