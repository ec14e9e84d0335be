/*
 * Implements three lights that cast shadows from a depth map: a directional one, a spot one and
 * one that projects an image. The constructors set up the properties through LightFills, and the
 * other overrides supply what differs between the lights to the traversal in ShadowMapLightNode.
 * For a depth pass, aimLight builds the light's projection and view and keeps the resulting
 * matrix, which the shading later gets through lightMatrix; a non-finite result leaves the kept
 * matrices alone. readProps and createBlock both translate older records, one for property values
 * and one for animation indices, so their ideas of each version's property order must agree.
 */
#include "effect/nodes/light/shadow_map_light_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/math/matrix_inverses.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/read_each_prop.h"
#include "effect/nodes/light/light_fills.h"
#include "effect/nodes/light/older_layouts.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_savers.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

using Desc = ShaderBank::LightDesc;

// The values of the oldest records that no property holds any more: read as their kinds read
// themselves, then dropped.
struct DroppedValues {
    // Both flags come before mapSize in version 0 and 1 records. They have to be read although
    // nothing uses them, because the values after them are found only by reading in sequence.
    DynamicName<BoolPropBase> firstFlag;
    DynamicName<BoolPropBase> secondFlag;
    // Stored straight after mapSize, so it is read there and not together with the flags.
    BoundedIntProp count;
};

} // namespace

// ---- ShadowMapDirLightNode ----

ShadowMapDirLightNode::ShadowMapDirLightNode() {
    LightFills::initDirectionalProps<ShadowMapDirLightNodeSlots>(*this);
}

// Values are read strictly in stored order, so each list below is a file layout: moving an entry
// would put one property's value into another. A property that a version lacks isn't read and
// keeps the value it had.
void ShadowMapDirLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    // The test is >=, so a version number above the current one is also read with the current
    // layout.
    if (version >= currentFormatVersion) {
        ShadowMapLightNode::readProps(reader, version);
        return;
    }
    using Slots = ShadowMapDirLightNodeSlots;
    // The box has the same six values in the same order in each older layout, so one list serves
    // both branches. The array behind a named initializer_list lives as long as the list itself,
    // which makes passing it on further down valid.
    const std::initializer_list<StaticProperty*> boxProps = {
        typedDynamicProp<Slots::left>(),      typedDynamicProp<Slots::right>(),
        typedDynamicProp<Slots::bottom>(),    typedDynamicProp<Slots::top>(),
        typedDynamicProp<Slots::nearPlane>(), typedDynamicProp<Slots::farPlane>()};
    if (version >= 2) {
        readEachProp(reader, {typedStaticProp<Slots::mapSize>(),
                              typedStaticProp<Slots::polygonOffsetFactor>()});
        if (version >= 3)
            readEachProp(reader, {typedStaticProp<Slots::depthBlur>()});
        // Within this branch only version 4 holds a colour; versions 2 and 3 leave the property as
        // it was.
        if (version >= 4)
            readEachProp(reader, {typedDynamicProp<Slots::color>()});
        readEachProp(reader,
                     {typedDynamicProp<Slots::direction>(), typedDynamicProp<Slots::energy>()});
        readEachProp(reader, boxProps);
        return;
    }
    // Versions 0 and 1 only. The object exists to move the reader past the old values and goes
    // away on return.
    DroppedValues dropped;
    readEachProp(reader,
                 {&dropped.firstFlag, &dropped.secondFlag, typedStaticProp<Slots::mapSize>(),
                  &dropped.count, typedDynamicProp<Slots::direction>()});
    // Energy sits between direction and the box, so it needs its own conditional read here;
    // version 0 goes straight on to the box.
    if (version >= 1)
        readEachProp(reader, {typedDynamicProp<Slots::energy>()});
    readEachProp(reader, boxProps);
    // In these two versions the offset factor ends the record, whereas from version 2 on it
    // follows mapSize.
    readEachProp(reader, {typedStaticProp<Slots::polygonOffsetFactor>()});
}

// An animation block is stored with the index its property had when the record was written. Each
// list gives the current slot at the old position: stored index 1 means left (slot 3) in version
// 0, but energy (slot 2) in versions 1 to 3. From version 4 on colour is slot 0 and the indices
// already match.
std::int32_t ShadowMapDirLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                                std::unique_ptr<TimeBlock>& block) {
    using S = ShadowMapDirLightNodeSlots;
    std::uint32_t index = storedIndex;
    if (version == 0)
        index = currentPropIndex(
            storedIndex,
            {S::direction, S::left, S::right, S::bottom, S::top, S::nearPlane, S::farPlane},
            dynamicPropCount());
    else if (version < 4)
        index = currentPropIndex(storedIndex,
                                 {S::direction, S::energy, S::left, S::right, S::bottom, S::top,
                                  S::nearPlane, S::farPlane},
                                 dynamicPropCount());
    // The base gets the translated index but the original version, so the index must not be mapped
    // a second time.
    return ShadowMapLightNode::createBlock(index, version, block);
}

float ShadowMapDirLightNode::energy() const {
    return typedDynamicProp<ShadowMapDirLightNodeSlots::energy>()->value();
}

ShaderBank::LightDesc ShadowMapDirLightNode::descriptor() const {
    return {Desc::Directional, Desc::Shadow, 0};
}

void ShadowMapDirLightNode::fill(const SceneState& state) {
    LightFills::fillDirectional<ShadowMapDirLightNodeSlots>(*this, light_, state);
}

// The scene state goes unused because this light records nothing in eye space; its matrices start
// from node space.
bool ShadowMapDirLightNode::aimLight(const SceneState&, Matrix4& projection, Matrix4& view) {
    const LightFills::Frustum box = LightFills::directionalBox<ShadowMapDirLightNodeSlots>(*this);
    // Products apply from right to left: view first, then projection, then the bias into map
    // space.
    const Matrix4 light = product(depthBiasMatrix, product(box.projection, box.view));
    // The product is tested as well as its factors, since finite factors can still overflow when
    // multiplied. The outputs and lightMatrix_ are written only after this test, so a failed pass
    // keeps the last usable matrix.
    if (!box.finite() || !allFinite(light))
        return false;
    projection = box.projection;
    view = box.view;
    lightMatrix_ = light;
    return true;
}

// ---- ShadowMapSpotLightNode ----

ShadowMapSpotLightNode::ShadowMapSpotLightNode() {
    LightFills::initSpotProps<ShadowMapSpotLightNodeSlots>(*this);
}

// Follows the same scheme as the directional light's reader, with the distance as the property
// that version 0 lacks.
void ShadowMapSpotLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        ShadowMapLightNode::readProps(reader, version);
        return;
    }
    using Slots = ShadowMapSpotLightNodeSlots;
    const std::initializer_list<StaticProperty*> beam = {
        typedDynamicProp<Slots::position>(), typedDynamicProp<Slots::direction>(),
        typedDynamicProp<Slots::spotExponent>(), typedDynamicProp<Slots::cutoffAngle>(),
        typedDynamicProp<Slots::energy>()};
    // Kept apart from beam because distance belongs between energy and linearAttenuation, and
    // version 0 records don't have it.
    const std::initializer_list<StaticProperty*> reach = {
        typedDynamicProp<Slots::linearAttenuation>(),
        typedDynamicProp<Slots::quadraticAttenuation>(), typedDynamicProp<Slots::nearPlane>(),
        typedDynamicProp<Slots::farPlane>()};
    if (version >= 2) {
        readEachProp(reader, {typedStaticProp<Slots::mapSize>(),
                              typedStaticProp<Slots::polygonOffsetFactor>()});
        if (version >= 3)
            readEachProp(reader, {typedStaticProp<Slots::depthBlur>()});
        if (version >= 4)
            readEachProp(reader, {typedDynamicProp<Slots::color>()});
        readEachProp(reader, beam);
        readEachProp(reader, {typedDynamicProp<Slots::distance>()});
        readEachProp(reader, reach);
        return;
    }
    DroppedValues dropped;
    readEachProp(reader, {&dropped.firstFlag, &dropped.secondFlag,
                          typedStaticProp<Slots::mapSize>(), &dropped.count});
    readEachProp(reader, beam);
    if (version >= 1)
        readEachProp(reader, {typedDynamicProp<Slots::distance>()});
    readEachProp(reader, reach);
    readEachProp(reader, {typedStaticProp<Slots::polygonOffsetFactor>()});
}

// Version 0 lacks both colour and distance, versions 1 to 3 only colour. Stored index 5 is
// therefore linearAttenuation (slot 7) in version 0 and distance (slot 6) in versions 1 to 3. A
// new dynamic property placed before the end would shift the slots and need another list here.
std::int32_t ShadowMapSpotLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                                 std::unique_ptr<TimeBlock>& block) {
    using S = ShadowMapSpotLightNodeSlots;
    std::uint32_t index = storedIndex;
    if (version == 0)
        index = currentPropIndex(storedIndex,
                                 {S::position, S::direction, S::spotExponent, S::cutoffAngle,
                                  S::energy, S::linearAttenuation, S::quadraticAttenuation,
                                  S::nearPlane, S::farPlane},
                                 dynamicPropCount());
    else if (version < 4)
        index = currentPropIndex(storedIndex,
                                 {S::position, S::direction, S::spotExponent, S::cutoffAngle,
                                  S::energy, S::distance, S::linearAttenuation,
                                  S::quadraticAttenuation, S::nearPlane, S::farPlane},
                                 dynamicPropCount());
    return ShadowMapLightNode::createBlock(index, version, block);
}

float ShadowMapSpotLightNode::energy() const {
    return typedDynamicProp<ShadowMapSpotLightNodeSlots::energy>()->value();
}

ShaderBank::LightDesc ShadowMapSpotLightNode::descriptor() const {
    return {Desc::Spot, Desc::Shadow, 0};
}

void ShadowMapSpotLightNode::fill(const SceneState& state) {
    LightFills::fillSpot<ShadowMapSpotLightNodeSlots>(*this, light_, state);
}

bool ShadowMapSpotLightNode::aimLight(const SceneState& state, Matrix4& projection, Matrix4& view) {
    const LightFills::Frustum frustum = LightFills::spotFrustum<ShadowMapSpotLightNodeSlots>(*this);
    // No bias here, unlike the directional light: the matrix stops in clip space, and whoever uses
    // it has to do the step into map space.
    const Matrix4 light = product(frustum.projection, frustum.view);
    // A cut-off angle of 0, the default, ends here. The previous light matrix and light-to-eye
    // matrix then both stay, so they still belong to the same pass.
    if (!frustum.finite() || !allFinite(light))
        return false;
    projection = frustum.projection;
    view = frustum.view;
    lightMatrix_ = light;
    // Goes from the light's frame to node space, then through the state's model-view to eye space.
    // It holds for the model-view this pass started from.
    light_.setLightToEye(product(matrixFromArray(state.modelview), frustum.lightToNode));
    return true;
}

// ---- ProjectorPointLightNode ----

ProjectorPointLightNode::ProjectorPointLightNode() {
    typedInput<ProjectorPointLightNodeSlots::image>()->configure("", 1, 1, 1);
    LightFills::initProjectorProps<ProjectorPointLightNodeSlots>(*this);
}

void ProjectorPointLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        ShadowMapLightNode::readProps(reader, version);
        return;
    }
    using Slots = ProjectorPointLightNodeSlots;
    const std::initializer_list<StaticProperty*> aim = {typedDynamicProp<Slots::position>(),
                                                        typedDynamicProp<Slots::direction>(),
                                                        typedDynamicProp<Slots::energy>()};
    // Roll is left out of this list because versions 0 and 1 store polygonOffsetFactor between
    // farPlane and roll.
    const std::initializer_list<StaticProperty*> frustum = {
        typedDynamicProp<Slots::linearAttenuation>(),
        typedDynamicProp<Slots::quadraticAttenuation>(),
        typedDynamicProp<Slots::fieldOfView>(),
        typedDynamicProp<Slots::aspect>(),
        typedDynamicProp<Slots::nearPlane>(),
        typedDynamicProp<Slots::farPlane>()};
    // There is no colour to read in this branch, as this light has no colour property; versions 2
    // and 3 differ only by depthBlur.
    if (version >= 2) {
        readEachProp(reader, {typedStaticProp<Slots::mapSize>(),
                              typedStaticProp<Slots::polygonOffsetFactor>()});
        if (version >= 3)
            readEachProp(reader, {typedStaticProp<Slots::depthBlur>()});
        readEachProp(reader, aim);
        readEachProp(reader, {typedDynamicProp<Slots::distance>()});
        readEachProp(reader, frustum);
        readEachProp(reader, {typedDynamicProp<Slots::roll>()});
        return;
    }
    DroppedValues dropped;
    readEachProp(reader, {&dropped.firstFlag, &dropped.secondFlag,
                          typedStaticProp<Slots::mapSize>(), &dropped.count});
    readEachProp(reader, aim);
    if (version >= 1)
        readEachProp(reader, {typedDynamicProp<Slots::distance>()});
    readEachProp(reader, frustum);
    readEachProp(reader,
                 {typedStaticProp<Slots::polygonOffsetFactor>(), typedDynamicProp<Slots::roll>()});
}

std::int32_t ProjectorPointLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                                  std::unique_ptr<TimeBlock>& block) {
    std::uint32_t index = storedIndex;
    // Distance, slot 3, is the one property missing from version 0, so later indices move up by
    // one: stored 3 becomes 4 (linearAttenuation) and stored 9 becomes 10 (roll). Later versions
    // already match the current order.
    if (version == 0)
        index = currentPropIndex(storedIndex, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10}, dynamicPropCount());
    return ShadowMapLightNode::createBlock(index, version, block);
}

// After this the light has no image until the next colour pass takes it from the input again.
void ProjectorPointLightNode::releaseResources() {
    ShadowMapLightNode::releaseResources();
    light_.setImage(nullptr);
}

float ProjectorPointLightNode::energy() const {
    return typedDynamicProp<ProjectorPointLightNodeSlots::energy>()->value();
}

// Described as a point light with two feature bits combined, although its map covers a single
// frustum and not all directions.
ShaderBank::LightDesc ProjectorPointLightNode::descriptor() const {
    return {Desc::Point, Desc::Shadow | Desc::Projector, 0};
}

void ProjectorPointLightNode::fill(const SceneState& state) {
    LightFills::fillProjector<ProjectorPointLightNodeSlots>(*this, light_, state);
}

bool ProjectorPointLightNode::aimLight(const SceneState& state, Matrix4& projection,
                                       Matrix4& view) {
    const LightFills::Frustum frustum =
        LightFills::projectorFrustum<ProjectorPointLightNodeSlots>(*this);
    if (!frustum.finite() || !allFinite(product(frustum.projection, frustum.view)))
        return false;
    projection = frustum.projection;
    view = frustum.view;
    // This class has no matrix member of its own: lightMatrix() rebuilds the product from these
    // two values. Both must be set together, or it would combine matrices from different passes.
    light_.setViewMatrix(view);
    light_.setProjection(projection);
    light_.setLightToEye(product(matrixFromArray(state.modelview), frustum.lightToNode));
    return true;
}

Matrix4 ProjectorPointLightNode::lightMatrix() const {
    return product(matrixFromArray(light_.projectorMatrix2()),
                   matrixFromArray(light_.projectorMatrix1()));
}

// The texture is fetched anew in each colour pass, so a changed connection or a replaced texture
// shows up there. Other passes return early and leave the image as it is.
void ProjectorPointLightNode::prepareLitTraversal(const SceneState& state) {
    if ((state.mode & SceneState::NormalPass) == 0)
        return;
    auto& input = *typedInput<ProjectorPointLightNodeSlots::image>();
    // The sink count is checked first because an input without a sink has no sink 0 to ask; no
    // sink and no source both end as no image.
    Texture2dSource* image = input.sinkCount() > 0 ? input.typedSink(0).kindSource() : nullptr;
    light_.setImage(image != nullptr ? image->texture() : nullptr);
}

// Wrap mode and border colour belong to the texture object, so a newly made map needs them set
// again. The calls act on the bound texture, hence the guard around them.
void ProjectorPointLightNode::mapMade() {
    const ActiveTextureBindingGuard bound(light_.map());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    // For a depth texture the first component serves as the border depth. It is read only with the
    // GL_CLAMP_TO_BORDER wrap modes set above.
    const float border[4] = {0, 0, 0, 0};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

void registerShadowMapDirLightNode(NodeRegistry& registry) {
    registerNodeClass<ShadowMapDirLightNode>(registry);
}

void registerShadowMapSpotLightNode(NodeRegistry& registry) {
    registerNodeClass<ShadowMapSpotLightNode>(registry);
}

void registerProjectorPointLightNode(NodeRegistry& registry) {
    registerNodeClass<ProjectorPointLightNode>(registry);
}

} // namespace Kyed::Effect
