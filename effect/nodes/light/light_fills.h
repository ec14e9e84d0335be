#pragma once
// What the shadow-casting lights of one kind share whatever their maps: how a directional, spot
// or projector light fills its light state from its properties and the scene state's model-view,
// and how a spot or projector frames its frustum. Slots names the node's dynamic properties (the
// depth-shadow and variance lights of a kind name them alike). Colours are the colour properties'
// output colours; a zero direction counts as the property's default; frames are built around the
// up axis (effect/core/scene/light_frames.h).

#include "effect/core/graph/node.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/math/matrix_inverses.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/light_frames.h"
#include "effect/core/scene/plain_light_states.h"
#include "effect/core/scene/scene_state.h"

#include <cmath>
#include <cstdint>

namespace Kyed::Effect::LightFills {

inline float bounded(Node& node, std::uint32_t index) {
    return static_cast<BoundedFloatPropBase&>(*node.dynamicProp(index)).value();
}

inline float plain(Node& node, std::uint32_t index) {
    return static_cast<FloatPropBase&>(*node.dynamicProp(index)).value();
}

inline Vector3 vector(Node& node, std::uint32_t index) {
    return static_cast<VectorPropBase<3>&>(*node.dynamicProp(index)).value();
}

inline Kyen::Rgba colour(Node& node, std::uint32_t index) {
    return dynamic_cast<AbstractColorProp&>(*node.dynamicProp(index)).outputRgba();
}

inline Vector3 negated(const Vector3& v) {
    return {-v[0], -v[1], -v[2]};
}

// Colour, the eye-space direction towards the light (in the state's position), energy.
template <class Slots>
void fillDirectional(Node& node, DirLightState& light, const SceneState& state) {
    light.setColor(colour(node, Slots::color));
    light.setPosition(eyeSpaceDirection(state.modelview,
                                        lightDirection(vector(node, Slots::direction), {0, 0, 1})));
    light.setEnergy(bounded(node, Slots::energy));
}

// Colour, eye-space position, the beam's eye-space direction reversed, energy, attenuation,
// exponent and the cosine of the cut-off (at least 0).
template <class Slots> void fillSpot(Node& node, SpotLightState& light, const SceneState& state) {
    const Vector3 d = lightDirection(vector(node, Slots::direction), {0, 0, -1});
    light.setColor(colour(node, Slots::color));
    light.setPosition(eyeSpacePosition(state.modelview, vector(node, Slots::position)));
    light.setSpotDirection(eyeSpaceDirection(state.modelview, negated(d)));
    light.setEnergy(bounded(node, Slots::energy));
    light.setDistance(bounded(node, Slots::distance));
    light.setLinearAttenuation(bounded(node, Slots::linearAttenuation));
    light.setQuadraticAttenuation(bounded(node, Slots::quadraticAttenuation));
    light.setSpotExponent(bounded(node, Slots::spotExponent));
    light.setSpotCosCutoff(
        std::fmax(0.0f, std::cos(bounded(node, Slots::cutoffAngle) * degreesToRadians)));
}

// Eye-space position, the axis's eye-space direction reversed, energy, attenuation, field of
// view (radians) and aspect.
template <class Slots>
void fillProjector(Node& node, ProjectorLightState& light, const SceneState& state) {
    const Vector3 d = lightDirection(vector(node, Slots::direction), {0, 0, -1});
    light.setPosition(eyeSpacePosition(state.modelview, vector(node, Slots::position)));
    light.setDirection(eyeSpaceDirection(state.modelview, negated(d)));
    light.setEnergy(bounded(node, Slots::energy));
    light.setDistance(bounded(node, Slots::distance));
    light.setLinearAttenuation(bounded(node, Slots::linearAttenuation));
    light.setQuadraticAttenuation(bounded(node, Slots::quadraticAttenuation));
    light.setFieldOfView(bounded(node, Slots::fieldOfView) * degreesToRadians);
    light.setAspect(bounded(node, Slots::aspect));
}

// A light's frustum: its frame in node space, the view (its rigid inverse) and the projection.
struct Frustum {
    Matrix4 lightToNode;
    Matrix4 view;
    Matrix4 projection;

    bool finite() const { return allFinite(view) && allFinite(projection); }
};

// The spot's: from its position along its beam, twice the cut-off angle wide, aspect 1.
template <class Slots> Frustum spotFrustum(Node& node) {
    Frustum f;
    f.lightToNode = aimedLightToNode(vector(node, Slots::position),
                                     lightDirection(vector(node, Slots::direction), {0, 0, -1}));
    f.view = rigidInverse(f.lightToNode);
    f.projection = perspectiveMatrix(2 * bounded(node, Slots::cutoffAngle), 1,
                                     plain(node, Slots::nearPlane), plain(node, Slots::farPlane));
    return f;
}

// The projector's: from its position along its axis, turned by its roll, of its field of view
// and aspect.
template <class Slots> Frustum projectorFrustum(Node& node) {
    Frustum f;
    f.lightToNode = aimedLightToNode(vector(node, Slots::position),
                                     lightDirection(vector(node, Slots::direction), {0, 0, -1}),
                                     plain(node, Slots::roll));
    f.view = rigidInverse(f.lightToNode);
    f.projection =
        perspectiveMatrix(bounded(node, Slots::fieldOfView), bounded(node, Slots::aspect),
                          plain(node, Slots::nearPlane), plain(node, Slots::farPlane));
    return f;
}

// The directional light's box: the view along its direction and the orthographic box.
template <class Slots> Frustum directionalBox(Node& node) {
    Frustum f;
    f.view = directionalLightView(lightDirection(vector(node, Slots::direction), {0, 0, 1}));
    f.lightToNode = rigidInverse(f.view);
    f.projection = orthoMatrix(plain(node, Slots::left), plain(node, Slots::right),
                               plain(node, Slots::bottom), plain(node, Slots::top),
                               plain(node, Slots::nearPlane), plain(node, Slots::farPlane));
    return f;
}

} // namespace Kyed::Effect::LightFills
