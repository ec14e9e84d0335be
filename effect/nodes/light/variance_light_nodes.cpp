#include "effect/nodes/light/variance_light_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/math/matrix_inverses.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/properties/read_each_prop.h"
#include "effect/core/scene/light_frames.h"
#include "effect/core/util/light_frustum.h"

#include <cfloat>
#include <cmath>

namespace Kyed::Effect {

namespace {

using Desc = ShaderBank::LightDesc;

constexpr Hsv white{0, 0, 1};

Vector3 negated(const Vector3& v) {
    return {-v[0], -v[1], -v[2]};
}

bool finite(const Matrix4& a, const Matrix4& b, const Matrix4& c) {
    return allFinite(a) && allFinite(b) && allFinite(c);
}

// The records before prepareBoth: the first eight static properties, then the dynamic properties
// from `firstDynamic` on.
void readWithoutPrepareBoth(Node& node, DemoReader& reader, std::uint32_t firstDynamic) {
    for (std::uint32_t i = 0; i < VarianceLightSlots::prepareBoth; ++i)
        readEachProp(reader, {node.staticProp(i)});
    for (std::uint32_t i = firstDynamic; i < node.dynamicPropCount(); ++i)
        readEachProp(reader, {node.dynamicProp(i)});
}

// The blocks of a version 0 record of a light whose colour came first in version 1: each one
// property further on.
std::uint32_t afterColour(std::uint32_t storedIndex, std::uint16_t version, std::uint32_t count) {
    if (version != 0)
        return storedIndex;
    return storedIndex + 1 < count ? storedIndex + 1 : count;
}

} // namespace

// ---- VarianceDirLightNode ----

VarianceDirLightNode::VarianceDirLightNode() {
    using Slots = VarianceDirLightNodeSlots;
    typedDynamicProp<Slots::color>()->init("", white);
    typedDynamicProp<Slots::direction>()->init("", {0, 0, 1});
    typedDynamicProp<Slots::energy>()->init("", 0, FLT_MAX, 1);
    typedDynamicProp<Slots::left>()->init("", -10.0f);
    typedDynamicProp<Slots::right>()->init("", 10.0f);
    typedDynamicProp<Slots::bottom>()->init("", -10.0f);
    typedDynamicProp<Slots::top>()->init("", 10.0f);
    typedDynamicProp<Slots::nearPlane>()->init("", -100.0f);
    typedDynamicProp<Slots::farPlane>()->init("", 100.0f);
    typedDynamicProp<Slots::blurRadius>()->init("", 0, 16, 0);
    typedDynamicProp<Slots::blurInterval>()->init("", 1, 1023, 1);
}

void VarianceDirLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        VarianceLightNode::readProps(reader, version);
        return;
    }
    readWithoutPrepareBoth(*this, reader, version == 0 ? 1 : 0);
}

std::int32_t VarianceDirLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                               std::unique_ptr<TimeBlock>& block) {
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
    using Slots = VarianceDirLightNodeSlots;
    const Vector3 d = lightDirection(typedDynamicProp<Slots::direction>()->value(), {0, 0, 1});
    light_.setColor(typedDynamicProp<Slots::color>()->outputRgba());
    light_.setPosition(eyeSpaceDirection(state.modelview, d));
    light_.setEnergy(typedDynamicProp<Slots::energy>()->value());
    if ((state.mode & SceneState::NormalPass) != 0)
        light_.setShadowMatrix(eyeToLight(mapMatrix_, state.modelview));
}

bool VarianceDirLightNode::aimLight(const SceneState&, Matrix4& projection, Matrix4& view) {
    using Slots = VarianceDirLightNodeSlots;
    view = directionalLightView(
        lightDirection(typedDynamicProp<Slots::direction>()->value(), {0, 0, 1}));
    projection = orthoMatrix(
        typedDynamicProp<Slots::left>()->value(), typedDynamicProp<Slots::right>()->value(),
        typedDynamicProp<Slots::bottom>()->value(), typedDynamicProp<Slots::top>()->value(),
        typedDynamicProp<Slots::nearPlane>()->value(),
        typedDynamicProp<Slots::farPlane>()->value());
    const Matrix4 map = product(varianceDirBiasMatrix, product(projection, view));
    if (!finite(projection, view, map))
        return false;
    mapMatrix_ = map;
    return true;
}

// ---- VarianceSpotLightNode ----

VarianceSpotLightNode::VarianceSpotLightNode() {
    using Slots = VarianceSpotLightNodeSlots;
    typedDynamicProp<Slots::color>()->init("", white);
    typedDynamicProp<Slots::position>()->init("", {0, 0, 1});
    typedDynamicProp<Slots::direction>()->init("", {0, 0, -1});
    typedDynamicProp<Slots::spotExponent>()->init("", 0, 128, 0);
    typedDynamicProp<Slots::cutoffAngle>()->init("", 0, 90, 0);
    typedDynamicProp<Slots::energy>()->init("", 0, FLT_MAX, 1);
    typedDynamicProp<Slots::distance>()->init("", 0.01f, FLT_MAX, 1);
    typedDynamicProp<Slots::linearAttenuation>()->init("", 0, FLT_MAX, 0);
    typedDynamicProp<Slots::quadraticAttenuation>()->init("", 0, FLT_MAX, 0);
    typedDynamicProp<Slots::nearPlane>()->init("", 0.5f);
    typedDynamicProp<Slots::farPlane>()->init("", 100.0f);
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
    return Util::frustumCornerDistance(typedDynamicProp<Slots::farPlane>()->value(),
                                       typedDynamicProp<Slots::cutoffAngle>()->value(), 1);
}

void VarianceSpotLightNode::fill(const SceneState& state) {
    using Slots = VarianceSpotLightNodeSlots;
    const Vector3 d = lightDirection(typedDynamicProp<Slots::direction>()->value(), {0, 0, -1});
    light_.setColor(typedDynamicProp<Slots::color>()->outputRgba());
    light_.setPosition(
        eyeSpacePosition(state.modelview, typedDynamicProp<Slots::position>()->value()));
    light_.setSpotDirection(eyeSpaceDirection(state.modelview, negated(d)));
    light_.setEnergy(typedDynamicProp<Slots::energy>()->value());
    light_.setDistance(typedDynamicProp<Slots::distance>()->value());
    light_.setLinearAttenuation(typedDynamicProp<Slots::linearAttenuation>()->value());
    light_.setQuadraticAttenuation(typedDynamicProp<Slots::quadraticAttenuation>()->value());
    light_.setSpotExponent(typedDynamicProp<Slots::spotExponent>()->value());
    light_.setSpotCosCutoff(std::fmax(
        0.0f, std::cos(typedDynamicProp<Slots::cutoffAngle>()->value() * degreesToRadians)));
}

bool VarianceSpotLightNode::aimLight(const SceneState& state, Matrix4& projection, Matrix4& view) {
    using Slots = VarianceSpotLightNodeSlots;
    const Matrix4 lightToNode =
        aimedLightToNode(typedDynamicProp<Slots::position>()->value(),
                         lightDirection(typedDynamicProp<Slots::direction>()->value(), {0, 0, -1}));
    view = rigidInverse(lightToNode);
    projection = perspectiveMatrix(2 * typedDynamicProp<Slots::cutoffAngle>()->value(), 1,
                                   typedDynamicProp<Slots::nearPlane>()->value(),
                                   typedDynamicProp<Slots::farPlane>()->value());
    const Matrix4 light = product(projection, view);
    if (!finite(projection, view, light) || !std::isfinite(clearValue()))
        return false;
    light_.setShadowMatrix(eyeToLight(light, state.modelview));
    light_.setLightToEye(product(matrixFromArray(state.modelview), lightToNode));
    return true;
}

// ---- VarianceProjectorPointLightNode ----

VarianceProjectorPointLightNode::VarianceProjectorPointLightNode() {
    using Slots = VarianceProjectorPointLightNodeSlots;
    typedInput<Slots::image>()->configure("", 1, 1, 1);
    typedDynamicProp<Slots::position>()->init("", {0, 0, 1});
    typedDynamicProp<Slots::direction>()->init("", {0, 0, -1});
    typedDynamicProp<Slots::energy>()->init("", 0, FLT_MAX, 1);
    typedDynamicProp<Slots::distance>()->init("", 0.01f, FLT_MAX, 1);
    typedDynamicProp<Slots::linearAttenuation>()->init("", 0, FLT_MAX, 0);
    typedDynamicProp<Slots::quadraticAttenuation>()->init("", 0, FLT_MAX, 0);
    typedDynamicProp<Slots::fieldOfView>()->init("", 0.001f, 180, 70);
    typedDynamicProp<Slots::aspect>()->init("", 0.001f, 8, 1);
    typedDynamicProp<Slots::nearPlane>()->init("", 0.5f);
    typedDynamicProp<Slots::farPlane>()->init("", 100.0f);
    typedDynamicProp<Slots::roll>()->init("", 0.0f);
    typedDynamicProp<Slots::blurRadius>()->init("", 0, 16, 0);
    typedDynamicProp<Slots::blurInterval>()->init("", 1, 1023, 1);
}

void VarianceProjectorPointLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        VarianceLightNode::readProps(reader, version);
        return;
    }
    readWithoutPrepareBoth(*this, reader, 0);
}

void VarianceProjectorPointLightNode::releaseResources() {
    VarianceLightNode::releaseResources();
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
    return Util::frustumCornerDistance(typedDynamicProp<Slots::farPlane>()->value(),
                                       typedDynamicProp<Slots::fieldOfView>()->value() * 0.5f,
                                       typedDynamicProp<Slots::aspect>()->value());
}

void VarianceProjectorPointLightNode::fill(const SceneState& state) {
    using Slots = VarianceProjectorPointLightNodeSlots;
    const Vector3 d = lightDirection(typedDynamicProp<Slots::direction>()->value(), {0, 0, -1});
    light_.setPosition(
        eyeSpacePosition(state.modelview, typedDynamicProp<Slots::position>()->value()));
    light_.setDirection(eyeSpaceDirection(state.modelview, negated(d)));
    light_.setEnergy(typedDynamicProp<Slots::energy>()->value());
    light_.setDistance(typedDynamicProp<Slots::distance>()->value());
    light_.setLinearAttenuation(typedDynamicProp<Slots::linearAttenuation>()->value());
    light_.setQuadraticAttenuation(typedDynamicProp<Slots::quadraticAttenuation>()->value());
    light_.setFieldOfView(typedDynamicProp<Slots::fieldOfView>()->value() * degreesToRadians);
    light_.setAspect(typedDynamicProp<Slots::aspect>()->value());
    if ((state.mode & SceneState::NormalPass) != 0) {
        const Matrix4 light = product(matrixFromArray(light_.projectorMatrix2()),
                                      matrixFromArray(light_.projectorMatrix1()));
        light_.setShadowMatrix(eyeToLight(light, state.modelview));
    }
}

bool VarianceProjectorPointLightNode::aimLight(const SceneState& state, Matrix4& projection,
                                               Matrix4& view) {
    using Slots = VarianceProjectorPointLightNodeSlots;
    const Matrix4 lightToNode =
        aimedLightToNode(typedDynamicProp<Slots::position>()->value(),
                         lightDirection(typedDynamicProp<Slots::direction>()->value(), {0, 0, -1}),
                         typedDynamicProp<Slots::roll>()->value());
    view = rigidInverse(lightToNode);
    projection = perspectiveMatrix(typedDynamicProp<Slots::fieldOfView>()->value(),
                                   typedDynamicProp<Slots::aspect>()->value(),
                                   typedDynamicProp<Slots::nearPlane>()->value(),
                                   typedDynamicProp<Slots::farPlane>()->value());
    if (!finite(projection, view, product(projection, view)) || !std::isfinite(clearValue()))
        return false;
    light_.setViewMatrix(view);
    light_.setProjection(projection);
    light_.setLightToEye(product(matrixFromArray(state.modelview), lightToNode));
    return true;
}

void VarianceProjectorPointLightNode::prepareLitTraversal(const SceneState& state) {
    if ((state.mode & SceneState::NormalPass) == 0)
        return;
    auto& input = *typedInput<VarianceProjectorPointLightNodeSlots::image>();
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
