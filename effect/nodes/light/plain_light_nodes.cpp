/*
 * Implements four scene filters that light the scene of their input: spot, directional, point and
 * ambient. The spot and directional nodes supply energy(), descriptor() and fill(), which the
 * inherited drawScene() and drawLit() call; the point and ambient nodes override drawScene()
 * themselves. The first three write their property values into light_ during a draw and pass it to
 * drawWithLight(), while the ambient node replaces values in the scene state around the draw.
 * Loading older records relies on agreement between the slot enums, the read order in readProps()
 * and, for the three slot-taking lights, the index lists in createBlock(); a new or moved property
 * has to be reflected in them together.
 */
#include "effect/nodes/light/plain_light_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/properties/read_each_prop.h"
#include "effect/core/scene/light_slot_guard.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/light/older_layouts.h"
#include "effect/nodes/light/saved_value.h"

#include <cfloat>
#include <cmath>

namespace Kyed::Effect {

namespace {

using Desc = ShaderBank::LightDesc;

constexpr Desc spotDescriptor{Desc::Spot, 0, 0};
constexpr Desc directionalDescriptor{Desc::Directional, 0, 0};
constexpr Desc pointDescriptor{Desc::Point, 0, 0};

// cos(degrees x pi / 180) in single precision, at least 0: the default angle 0 gives 1, 90
// degrees (whose cosine comes out just below 0) gives 0.
float cosCutoff(float degrees) {
    // An angle of 60 gives 0.5. fmax returns its other argument when one is a NaN, so a NaN angle
    // ends as 0 too.
    return std::fmax(0.0f, std::cos(degrees * degreesToRadians));
}

} // namespace

// ---- SpotLightNode ----

SpotLightNode::SpotLightNode() {
    using Slots = SpotLightNodeSlots;
    typedStaticProp<Slots::prepareBoth>()->init("", false);
    typedDynamicProp<Slots::color>()->init("", white);
    typedDynamicProp<Slots::position>()->init("", {0, 0, 1});
    typedDynamicProp<Slots::direction>()->init("", {0, 0, -1});
    // Bounded properties take the lower bound, the upper bound and then the starting value: here 0
    // to 128, starting at 0.
    typedDynamicProp<Slots::spotExponent>()->init("", 0, 128, 0);
    typedDynamicProp<Slots::cutoffAngle>()->init("", 0, 90, 0);
    typedDynamicProp<Slots::energy>()->init("", 0, FLT_MAX, 1);
    // The lower bound is 0.01 where energy and the attenuations have 0, which keeps a distance of
    // 0 out of the range.
    typedDynamicProp<Slots::distance>()->init("", 0.01f, FLT_MAX, 1);
    typedDynamicProp<Slots::linearAttenuation>()->init("", 0, FLT_MAX, 0);
    typedDynamicProp<Slots::quadraticAttenuation>()->init("", 0, FLT_MAX, 0);
}

// Values are read in stored order, so a list entry moved or left out would shift the values after
// it. A property the record lacks is not touched and keeps what the constructor gave it: a version
// 0 record leaves the colour white and the distance 1.
void SpotLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        SceneFilterNode::readProps(reader, version);
        return;
    }
    using Slots = SpotLightNodeSlots;
    if (version >= 2)
        readEachProp(reader, {typedDynamicProp<Slots::color>()});
    readEachProp(reader,
                 {typedDynamicProp<Slots::position>(), typedDynamicProp<Slots::direction>(),
                  typedDynamicProp<Slots::spotExponent>(), typedDynamicProp<Slots::cutoffAngle>(),
                  typedDynamicProp<Slots::energy>()});
    // Distance sits between energy and the attenuations in the stream, which is why the list is
    // split here and not extended at its end.
    if (version >= 1)
        readEachProp(reader, {typedDynamicProp<Slots::distance>()});
    readEachProp(reader, {typedDynamicProp<Slots::linearAttenuation>(),
                          typedDynamicProp<Slots::quadraticAttenuation>()});
}

// Translates the stored property index before the base class sees it. In version 0, index 5 meant
// linearAttenuation and becomes 7; in version 1, the same 5 meant distance and becomes 6. Index 7
// lies past the seven entries of version 0 and becomes dynamicPropCount(), which no property has.
std::int32_t SpotLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                        std::unique_ptr<TimeBlock>& block) {
    using S = SpotLightNodeSlots;
    // From version 2 on, colour comes first and distance is present, so stored indices already
    // match the enum and pass unchanged.
    std::uint32_t index = storedIndex;
    if (version == 0)
        index = currentPropIndex(storedIndex,
                                 {S::position, S::direction, S::spotExponent, S::cutoffAngle,
                                  S::energy, S::linearAttenuation, S::quadraticAttenuation},
                                 dynamicPropCount());
    else if (version == 1)
        index =
            currentPropIndex(storedIndex,
                             {S::position, S::direction, S::spotExponent, S::cutoffAngle, S::energy,
                              S::distance, S::linearAttenuation, S::quadraticAttenuation},
                             dynamicPropCount());
    return SceneFilterNode::createBlock(index, version, block);
}

// Decides in the inherited drawScene() whether the light is lit: exactly 0 means unlit, and a tiny
// value still takes the lit path.
float SpotLightNode::energy() const {
    return typedDynamicProp<SpotLightNodeSlots::energy>()->value();
}

ShaderBank::LightDesc SpotLightNode::descriptor() const {
    return spotDescriptor;
}

// Runs as the callback of drawWithLight(), so it uses the model-view and the property values of
// the current draw. It rewrites the same fields on every call, leaving nothing of an earlier draw
// in them. It can run with energy 0: a preparation traversal with prepareBoth also draws the
// variant that does not match the energy.
void SpotLightNode::fill(const SceneState& state) {
    using Slots = SpotLightNodeSlots;
    light_.setColor(typedDynamicProp<Slots::color>()->outputRgba());
    light_.setPosition(
        eyeSpacePosition(state.modelview, typedDynamicProp<Slots::position>()->value()));
    // The negated eye-space direction; (0, 0, 1) when the direction has no usable length.
    const Vector3& direction = typedDynamicProp<Slots::direction>()->value();
    // The negation comes before the transform, so the default direction (0, 0, -1) goes in as (0,
    // 0, 1).
    light_.setSpotDirection(
        eyeSpaceDirection(state.modelview, {-direction[0], -direction[1], -direction[2]}));
    light_.setEnergy(typedDynamicProp<Slots::energy>()->value());
    light_.setDistance(typedDynamicProp<Slots::distance>()->value());
    light_.setLinearAttenuation(typedDynamicProp<Slots::linearAttenuation>()->value());
    light_.setQuadraticAttenuation(typedDynamicProp<Slots::quadraticAttenuation>()->value());
    light_.setSpotExponent(typedDynamicProp<Slots::spotExponent>()->value());
    light_.setSpotCosCutoff(cosCutoff(typedDynamicProp<Slots::cutoffAngle>()->value()));
}

// ---- DirectionalLightNode ----

DirectionalLightNode::DirectionalLightNode() {
    using Slots = DirectionalLightNodeSlots;
    typedStaticProp<Slots::prepareBoth>()->init("", false);
    typedDynamicProp<Slots::color>()->init("", white);
    // Used without negation, this is the same vector that a default spot light passes on after
    // negating its own.
    typedDynamicProp<Slots::direction>()->init("", {0, 0, 1});
    typedDynamicProp<Slots::energy>()->init("", 0, FLT_MAX, 1);
}

void DirectionalLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        SceneFilterNode::readProps(reader, version);
        return;
    }
    using Slots = DirectionalLightNodeSlots;
    if (version >= 2)
        readEachProp(reader, {typedDynamicProp<Slots::color>()});
    // Direction is the one value common to the three older layouts; colour goes before it from
    // version 2, energy after it from version 1. A version 0 record therefore keeps energy 1 and
    // stays lit.
    readEachProp(reader, {typedDynamicProp<Slots::direction>()});
    if (version >= 1)
        readEachProp(reader, {typedDynamicProp<Slots::energy>()});
}

// Colour now holds index 0, so older blocks move up by one: direction from 0 to 1 and, in version
// 1, energy from 1 to 2. Index 1 in a version 0 record has no property and becomes 3, the property
// count, to be refused.
std::int32_t DirectionalLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                               std::unique_ptr<TimeBlock>& block) {
    using S = DirectionalLightNodeSlots;
    std::uint32_t index = storedIndex;
    if (version == 0)
        index = currentPropIndex(storedIndex, {S::direction}, dynamicPropCount());
    else if (version == 1)
        index = currentPropIndex(storedIndex, {S::direction, S::energy}, dynamicPropCount());
    return SceneFilterNode::createBlock(index, version, block);
}

float DirectionalLightNode::energy() const {
    return typedDynamicProp<DirectionalLightNodeSlots::energy>()->value();
}

ShaderBank::LightDesc DirectionalLightNode::descriptor() const {
    return directionalDescriptor;
}

void DirectionalLightNode::fill(const SceneState& state) {
    using Slots = DirectionalLightNodeSlots;
    light_.setColor(typedDynamicProp<Slots::color>()->outputRgba());
    // The value lands in the position field but is a direction, hence eyeSpaceDirection() and not
    // the eyeSpacePosition() of the spot and point lights.
    light_.setPosition(
        eyeSpaceDirection(state.modelview, typedDynamicProp<Slots::direction>()->value()));
    light_.setEnergy(typedDynamicProp<Slots::energy>()->value());
}

// ---- PointLightNode ----

PointLightNode::PointLightNode() {
    using Slots = PointLightNodeSlots;
    typedDynamicProp<Slots::color>()->init("", white);
    typedDynamicProp<Slots::position>()->init("", 0.0f);
    typedDynamicProp<Slots::energy>()->init("", 0, FLT_MAX, 1);
    typedDynamicProp<Slots::distance>()->init("", 0.01f, FLT_MAX, 1);
    typedDynamicProp<Slots::linearAttenuation>()->init("", 0, FLT_MAX, 0);
    typedDynamicProp<Slots::quadraticAttenuation>()->init("", 0, FLT_MAX, 0);
}

// Neither older layout holds a colour, so such lights stay white.
void PointLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        SceneFilterNode::readProps(reader, version);
        return;
    }
    using Slots = PointLightNodeSlots;
    readEachProp(reader, {typedDynamicProp<Slots::position>(), typedDynamicProp<Slots::energy>()});
    if (version >= 1)
        readEachProp(reader, {typedDynamicProp<Slots::distance>()});
    readEachProp(reader, {typedDynamicProp<Slots::linearAttenuation>(),
                          typedDynamicProp<Slots::quadraticAttenuation>()});
}

// Both older layouts lack colour, and version 0 lacks distance as well. Stored index 2 is
// therefore linearAttenuation (now 4) in version 0 but distance (now 3) in version 1.
std::int32_t PointLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                         std::unique_ptr<TimeBlock>& block) {
    using S = PointLightNodeSlots;
    std::uint32_t index = storedIndex;
    if (version == 0)
        index = currentPropIndex(
            storedIndex, {S::position, S::energy, S::linearAttenuation, S::quadraticAttenuation},
            dynamicPropCount());
    else if (version == 1)
        index = currentPropIndex(
            storedIndex,
            {S::position, S::energy, S::distance, S::linearAttenuation, S::quadraticAttenuation},
            dynamicPropCount());
    return SceneFilterNode::createBlock(index, version, block);
}

void PointLightNode::drawScene(SceneState& state) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    // There is no energy test before this call, unlike in the switchable lights, so a light of
    // energy 0 goes the same way as a bright one. The callback captures by reference and fills
    // light_, the same object that is handed over as the light.
    drawWithLight(*input, state, light_, pointDescriptor, [&] {
        using Slots = PointLightNodeSlots;
        light_.setColor(typedDynamicProp<Slots::color>()->outputRgba());
        light_.setPosition(
            eyeSpacePosition(state.modelview, typedDynamicProp<Slots::position>()->value()));
        light_.setEnergy(typedDynamicProp<Slots::energy>()->value());
        light_.setDistance(typedDynamicProp<Slots::distance>()->value());
        light_.setLinearAttenuation(typedDynamicProp<Slots::linearAttenuation>()->value());
        light_.setQuadraticAttenuation(typedDynamicProp<Slots::quadraticAttenuation>()->value());
    });
}

// ---- AmbientLightNode ----

AmbientLightNode::AmbientLightNode() {
    using Slots = AmbientLightNodeSlots;
    typedStaticProp<Slots::scaleAmbientMap>()->init("", true);
    // With intensity 1 this makes a fresh node set the ambient colour to black, replacing what
    // came from above and not leaving it as it was.
    typedDynamicProp<Slots::color>()->init("", Hsv{0, 0, 0});
    typedDynamicProp<Slots::intensity>()->init("", 1.0f);
}

void AmbientLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        SceneFilterNode::readProps(reader, version);
        return;
    }
    using Slots = AmbientLightNodeSlots;
    // The constructor turns this on, so it has to be turned off explicitly for records that do not
    // store it.
    typedStaticProp<Slots::scaleAmbientMap>()->setValue(false);
    // Colour and intensity have kept indices 0 and 1 since they were added, so this node needs no
    // createBlock() to translate older blocks.
    if (version >= 1)
        readEachProp(reader, {typedDynamicProp<Slots::color>()});
    if (version >= 2)
        readEachProp(reader, {typedDynamicProp<Slots::intensity>()});
}

void AmbientLightNode::drawScene(SceneState& state) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    using Slots = AmbientLightNodeSlots;
    const float intensity = typedDynamicProp<Slots::intensity>()->value();
    const Kyen::Rgba colour = typedDynamicProp<Slots::color>()->outputRgba();
    // Alpha is scaled too: intensity 2 with colour (0.5, 0.25, 0, 1) gives (1, 0.5, 0, 2). Nothing
    // here limits the result to 1.
    const float ambient[4] = {intensity * colour.r, intensity * colour.g, intensity * colour.b,
                              intensity * colour.a};
    // With the option off, the scale already in the state is taken, so the scene draws with the
    // value set further up.
    const float* scale =
        typedStaticProp<Slots::scaleAmbientMap>()->value() ? ambient : state.ambientMapScale;
    // A separate copy is needed because scale can point at state.ambientMapScale itself, the array
    // that savedScale is about to manage.
    const float mapScale[4] = {scale[0], scale[1], scale[2], scale[3]};
    // Both guards are named locals so that they live until the scene below has been drawn; as
    // temporaries they would end before it.
    const SavedValue<float[4]> savedColour(state.ambientColor, ambient);
    const SavedValue<float[4]> savedScale(state.ambientMapScale, mapScale);
    input->drawScene(state);
}

void registerPointLightNode(NodeRegistry& registry) {
    registerNodeClass<PointLightNode>(registry);
}

void registerDirectionalLightNode(NodeRegistry& registry) {
    registerNodeClass<DirectionalLightNode>(registry);
}

void registerSpotLightNode(NodeRegistry& registry) {
    registerNodeClass<SpotLightNode>(registry);
}

void registerAmbientLightNode(NodeRegistry& registry) {
    registerNodeClass<AmbientLightNode>(registry);
}

} // namespace Kyed::Effect
