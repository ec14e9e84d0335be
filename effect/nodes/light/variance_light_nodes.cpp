/*
 * Sets up, loads and aims three lights that cast shadows from a 2D variance map. The constructors
 * fix property ranges and defaults, while the loading methods bring older records into the current
 * property order. In a map pass aimLight builds the frustum, refuses one that is not finite, and
 * keeps matrices in light_ or mapMatrix_ for later. When the scene is drawn, fill passes the
 * light's properties to light_ and, for the directional and projector lights, rebuilds the
 * eye-to-map matrix from what aimLight kept. A refused aimLight therefore leaves the earlier
 * matrices in use.
 */
#include "effect/nodes/light/variance_light_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/math/matrix_inverses.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/properties/read_each_prop.h"
#include "effect/core/scene/light_frames.h"
#include "effect/core/util/light_frustum.h"
#include "effect/nodes/light/light_fills.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

using Desc = ShaderBank::LightDesc;

// The records before prepareBoth: the first eight static properties, then the dynamic properties
// from `firstDynamic` on.
void readWithoutPrepareBoth(Node& node, DemoReader& reader, std::uint32_t firstDynamic) {
    // The reader is sequential, so these loops must follow the stored order exactly. prepareBoth
    // has no value in such a record and is left as it was.
    for (std::uint32_t i = 0; i < VarianceLightSlots::prepareBoth; ++i)
        readEachProp(reader, {node.staticProp(i)});
    // With firstDynamic 1, property 0 is skipped without consuming data and keeps its present
    // value.
    for (std::uint32_t i = firstDynamic; i < node.dynamicPropCount(); ++i)
        readEachProp(reader, {node.dynamicProp(i)});
}

// The blocks of a version 0 record of a light whose colour came first in version 1: each one
// property further on.
std::uint32_t afterColour(std::uint32_t storedIndex, std::uint16_t version, std::uint32_t count) {
    // From version 1 on, stored indexes already count colour as property 0.
    if (version != 0)
        return storedIndex;
    // For the directional light, with 11 dynamic properties, stored index 0 (direction) becomes 1
    // and 9 (blurInterval) becomes 10. Index 10 gives 11, the count itself, which names no
    // property.
    return storedIndex + 1 < count ? storedIndex + 1 : count;
}

} // namespace

// ---- VarianceDirLightNode ----

VarianceDirLightNode::VarianceDirLightNode() {
    using Slots = VarianceDirLightNodeSlots;
    LightFills::initDirectionalProps<Slots>(*this);
    // The numbers are lowest value, highest value and default, so a new light starts unblurred.
    typedDynamicProp<Slots::blurRadius>()->init("", 0, 16, 0);
    typedDynamicProp<Slots::blurInterval>()->init("", 1, 1023, 1);
}

void VarianceDirLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        VarianceLightNode::readProps(reader, version);
        return;
    }
    // Versions 0 and 1 both lack prepareBoth, but only version 0 also lacks colour, so only it
    // starts at dynamic property 1.
    readWithoutPrepareBoth(*this, reader, version == 0 ? 1 : 0);
}

std::int32_t VarianceDirLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                               std::unique_ptr<TimeBlock>& block) {
    // Blocks need the same shift as the values in readProps; without it a version 0 direction
    // animation would land on colour. Changing one of the two methods means checking the other.
    return VarianceLightNode::createBlock(afterColour(storedIndex, version, dynamicPropCount()),
                                          version, block);
}

float VarianceDirLightNode::energy() const {
    return typedDynamicProp<VarianceDirLightNodeSlots::energy>()->value();
}

float VarianceDirLightNode::blurRadius() const {
    return typedDynamicProp<VarianceDirLightNodeSlots::blurRadius>()->value();
}

float VarianceDirLightNode::blurInterval() const {
    return typedDynamicProp<VarianceDirLightNodeSlots::blurInterval>()->value();
}

ShaderBank::LightDesc VarianceDirLightNode::descriptor() const {
    return {Desc::Directional, Desc::Variance, 0};
}

void VarianceDirLightNode::fill(const SceneState& state) {
    LightFills::fillDirectional<VarianceDirLightNodeSlots>(*this, light_, state);
    // mapMatrix_ starts from node space, while lookups start from eye space, so the model-view of
    // the current draw has to be undone first. Reusing a matrix from a draw with another
    // model-view would shift the shadow.
    if ((state.mode & SceneState::NormalPass) != 0)
        light_.setShadowMatrix(eyeToLight(mapMatrix_, state.modelview));
}

bool VarianceDirLightNode::aimLight(const SceneState&, Matrix4& projection, Matrix4& view) {
    const LightFills::Frustum box = LightFills::directionalBox<VarianceDirLightNodeSlots>(*this);
    // The bias is applied last. A point on the near plane has device z -1 and gets 0; one on the
    // far plane has 1 and gets 2, which equals clearValue.
    const Matrix4 map = product(varianceDirBiasMatrix, product(box.projection, box.view));
    // The product is tested as well as its factors, since finite matrices can overflow when
    // multiplied. Nothing is written before this test, so a refusal leaves the outputs and
    // mapMatrix_ untouched.
    if (!box.finite() || !allFinite(map))
        return false;
    projection = box.projection;
    view = box.view;
    mapMatrix_ = map;
    return true;
}

// ---- VarianceSpotLightNode ----

VarianceSpotLightNode::VarianceSpotLightNode() {
    using Slots = VarianceSpotLightNodeSlots;
    LightFills::initSpotProps<Slots>(*this);
    typedDynamicProp<Slots::blurRadius>()->init("", 0, 16, 0);
    typedDynamicProp<Slots::blurInterval>()->init("", 1, 1023, 1);
}

void VarianceSpotLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        VarianceLightNode::readProps(reader, version);
        return;
    }
    readWithoutPrepareBoth(*this, reader, version == 0 ? 1 : 0);
}

std::int32_t VarianceSpotLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                                std::unique_ptr<TimeBlock>& block) {
    // In a version 0 record energy is stored as 4 and becomes 5, its place once colour is counted.
    return VarianceLightNode::createBlock(afterColour(storedIndex, version, dynamicPropCount()),
                                          version, block);
}

float VarianceSpotLightNode::energy() const {
    return typedDynamicProp<VarianceSpotLightNodeSlots::energy>()->value();
}

float VarianceSpotLightNode::blurRadius() const {
    return typedDynamicProp<VarianceSpotLightNodeSlots::blurRadius>()->value();
}

float VarianceSpotLightNode::blurInterval() const {
    return typedDynamicProp<VarianceSpotLightNodeSlots::blurInterval>()->value();
}

ShaderBank::LightDesc VarianceSpotLightNode::descriptor() const {
    return {Desc::Spot, Desc::Variance, 0};
}

float VarianceSpotLightNode::clearValue() const {
    using Slots = VarianceSpotLightNodeSlots;
    // The cut-off is already the half angle of the cone, so it goes in unhalved, and the map is
    // square, hence aspect 1. With far 100 and cut-off 45 the corner lies at (100, 100) across and
    // 100 along the beam, about 173.2 away.
    return Util::frustumCornerDistance(typedDynamicProp<Slots::farPlane>()->value(),
                                       typedDynamicProp<Slots::cutoffAngle>()->value(), 1);
}

void VarianceSpotLightNode::fill(const SceneState& state) {
    // The eye-to-map matrix is not set here, because aimLight has already written it with the map
    // pass's model-view.
    LightFills::fillSpot<VarianceSpotLightNodeSlots>(*this, light_, state);
}

bool VarianceSpotLightNode::aimLight(const SceneState& state, Matrix4& projection, Matrix4& view) {
    const LightFills::Frustum frustum = LightFills::spotFrustum<VarianceSpotLightNodeSlots>(*this);
    const Matrix4 light = product(frustum.projection, frustum.view);
    // The clear distance is worked out separately from the matrices, so it needs its own test.
    if (!frustum.finite() || !allFinite(light) || !std::isfinite(clearValue()))
        return false;
    projection = frustum.projection;
    view = frustum.view;
    // No bias is applied, unlike the directional map, so the result stays in clip space.
    light_.setShadowMatrix(eyeToLight(light, state.modelview));
    light_.setLightToEye(product(matrixFromArray(state.modelview), frustum.lightToNode));
    return true;
}

// ---- VarianceProjectorPointLightNode ----

VarianceProjectorPointLightNode::VarianceProjectorPointLightNode() {
    using Slots = VarianceProjectorPointLightNodeSlots;
    typedInput<Slots::image>()->configure("", 1, 1, 1);
    LightFills::initProjectorProps<Slots>(*this);
    typedDynamicProp<Slots::blurRadius>()->init("", 0, 16, 0);
    typedDynamicProp<Slots::blurInterval>()->init("", 1, 1023, 1);
}

void VarianceProjectorPointLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        VarianceLightNode::readProps(reader, version);
        return;
    }
    // This light has no colour property, so older records start at dynamic property 0 and block
    // indexes need no shift.
    readWithoutPrepareBoth(*this, reader, 0);
}

void VarianceProjectorPointLightNode::releaseResources() {
    VarianceLightNode::releaseResources();
    // The image is held by light_ rather than by the base class's resources, so it is dropped
    // separately; the next colour pass sets it again through prepareLitTraversal.
    light_.setImage(nullptr);
}

float VarianceProjectorPointLightNode::energy() const {
    return typedDynamicProp<VarianceProjectorPointLightNodeSlots::energy>()->value();
}

float VarianceProjectorPointLightNode::blurRadius() const {
    return typedDynamicProp<VarianceProjectorPointLightNodeSlots::blurRadius>()->value();
}

float VarianceProjectorPointLightNode::blurInterval() const {
    return typedDynamicProp<VarianceProjectorPointLightNodeSlots::blurInterval>()->value();
}

ShaderBank::LightDesc VarianceProjectorPointLightNode::descriptor() const {
    return {Desc::Point, Desc::Variance | Desc::Projector, 0};
}

float VarianceProjectorPointLightNode::clearValue() const {
    using Slots = VarianceProjectorPointLightNodeSlots;
    // fieldOfView is the full vertical angle, so it is halved here. The defaults, 70 degrees,
    // aspect 1 and far 100, give about 140.7.
    return Util::frustumCornerDistance(typedDynamicProp<Slots::farPlane>()->value(),
                                       typedDynamicProp<Slots::fieldOfView>()->value() * 0.5f,
                                       typedDynamicProp<Slots::aspect>()->value());
}

void VarianceProjectorPointLightNode::fill(const SceneState& state) {
    LightFills::fillProjector<VarianceProjectorPointLightNodeSlots>(*this, light_, state);
    if ((state.mode & SceneState::NormalPass) != 0) {
        // The factors stand in the same order as projection and view in aimLight, so matrix 1 acts
        // on a point first.
        const Matrix4 light = product(matrixFromArray(light_.projectorMatrix2()),
                                      matrixFromArray(light_.projectorMatrix1()));
        light_.setShadowMatrix(eyeToLight(light, state.modelview));
    }
}

bool VarianceProjectorPointLightNode::aimLight(const SceneState& state, Matrix4& projection,
                                               Matrix4& view) {
    const LightFills::Frustum frustum =
        LightFills::projectorFrustum<VarianceProjectorPointLightNodeSlots>(*this);
    if (!frustum.finite() || !allFinite(product(frustum.projection, frustum.view)) ||
        !std::isfinite(clearValue()))
        return false;
    projection = frustum.projection;
    view = frustum.view;
    // These are recorded only after the checks pass, so view, projection and frame in light_
    // always come from the same accepted frustum.
    light_.setViewMatrix(view);
    light_.setProjection(projection);
    light_.setLightToEye(product(matrixFromArray(state.modelview), frustum.lightToNode));
    return true;
}

void VarianceProjectorPointLightNode::prepareLitTraversal(const SceneState& state) {
    // Other passes leave the image chosen earlier in place.
    if ((state.mode & SceneState::NormalPass) == 0)
        return;
    auto& input = *typedInput<VarianceProjectorPointLightNodeSlots::image>();
    // The count is checked before sink 0 is touched, and a sink without a source also ends in no
    // image.
    Texture2dSource* image = input.sinkCount() > 0 ? input.typedSink(0).kindSource() : nullptr;
    light_.setImage(image != nullptr ? image->texture() : nullptr);
}

void registerVarianceDirLightNode(NodeRegistry& registry) {
    registerNodeClass<VarianceDirLightNode>(registry);
    listInEmptyCategory<VarianceDirLightNode>(registry);
}

void registerVarianceSpotLightNode(NodeRegistry& registry) {
    registerNodeClass<VarianceSpotLightNode>(registry);
    listInEmptyCategory<VarianceSpotLightNode>(registry);
}

void registerVarianceProjectorPointLightNode(NodeRegistry& registry) {
    registerOlderKeysFirst<VarianceProjectorPointLightNode>(registry);
    listInEmptyCategory<VarianceProjectorPointLightNode>(registry);
}

} // namespace Kyed::Effect
