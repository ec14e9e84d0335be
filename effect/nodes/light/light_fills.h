#pragma once
// What the shadow-casting lights of one kind share whatever their maps: the defaults of their
// light's properties, how a directional, spot or projector light fills its light state from its
// properties and the scene state's model-view, and how it frames its map's box or frustum. Slots names the node's dynamic properties (the
// depth-shadow and variance lights of a kind name them alike). Colours are the colour properties'
// output colours; a zero direction counts as the property's default; frames are built around the
// up axis (effect/core/scene/light_frames.h).

#include "effect/core/graph/node.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/math/matrix_inverses.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/light_frames.h"
#include "effect/core/scene/plain_light_states.h"
#include "effect/core/scene/scene_state.h"

#include <cfloat>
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

// White, direction (0, 0, 1), energy 1 (0 to FLT_MAX), box -10..10 across and -100..100 along the
// light.
template <class Slots> void initDirectionalProps(Node& node) {
    static_cast<ColorPropBase&>(*node.dynamicProp(Slots::color)).init("", Hsv{0, 0, 1});
    static_cast<VectorPropBase<3>&>(*node.dynamicProp(Slots::direction)).init("", {0, 0, 1});
    static_cast<BoundedFloatPropBase&>(*node.dynamicProp(Slots::energy)).init("", 0, FLT_MAX, 1);
    const float box[] = {-10, 10, -10, 10, -100, 100};
    const std::uint32_t sides[] = {Slots::left, Slots::right,     Slots::bottom,
                                   Slots::top,  Slots::nearPlane, Slots::farPlane};
    for (int i = 0; i < 6; ++i)
        static_cast<FloatPropBase&>(*node.dynamicProp(sides[i])).init("", box[i]);
}

// White, position (0, 0, 1), direction (0, 0, -1), exponent 0 (to 128), cut-off angle 0 (to 90),
// energy 1, distance 1 (0.01 up), attenuations 0, near 0.5, far 100.
template <class Slots> void initSpotProps(Node& node) {
    const auto range = [&](std::uint32_t i, float least, float most, float value) {
        static_cast<BoundedFloatPropBase&>(*node.dynamicProp(i)).init("", least, most, value);
    };
    static_cast<ColorPropBase&>(*node.dynamicProp(Slots::color)).init("", Hsv{0, 0, 1});
    static_cast<VectorPropBase<3>&>(*node.dynamicProp(Slots::position)).init("", {0, 0, 1});
    static_cast<VectorPropBase<3>&>(*node.dynamicProp(Slots::direction)).init("", {0, 0, -1});
    range(Slots::spotExponent, 0, 128, 0);
    range(Slots::cutoffAngle, 0, 90, 0);
    range(Slots::energy, 0, FLT_MAX, 1);
    range(Slots::distance, 0.01f, FLT_MAX, 1);
    range(Slots::linearAttenuation, 0, FLT_MAX, 0);
    range(Slots::quadraticAttenuation, 0, FLT_MAX, 0);
    static_cast<FloatPropBase&>(*node.dynamicProp(Slots::nearPlane)).init("", 0.5f);
    static_cast<FloatPropBase&>(*node.dynamicProp(Slots::farPlane)).init("", 100.0f);
}

// Position (0, 0, 1), direction (0, 0, -1), energy 1, distance 1, attenuations 0, field of view 70
// (0.001 to 180), aspect 1 (0.001 to 8), near 0.5, far 100, roll 0; the image input unnamed with
// one sink.
template <class Slots> void initProjectorProps(Node& node) {
    const auto range = [&](std::uint32_t i, float least, float most, float value) {
        static_cast<BoundedFloatPropBase&>(*node.dynamicProp(i)).init("", least, most, value);
    };
    static_cast<VectorPropBase<3>&>(*node.dynamicProp(Slots::position)).init("", {0, 0, 1});
    static_cast<VectorPropBase<3>&>(*node.dynamicProp(Slots::direction)).init("", {0, 0, -1});
    range(Slots::energy, 0, FLT_MAX, 1);
    range(Slots::distance, 0.01f, FLT_MAX, 1);
    range(Slots::linearAttenuation, 0, FLT_MAX, 0);
    range(Slots::quadraticAttenuation, 0, FLT_MAX, 0);
    range(Slots::fieldOfView, 0.001f, 180, 70);
    range(Slots::aspect, 0.001f, 8, 1);
    static_cast<FloatPropBase&>(*node.dynamicProp(Slots::nearPlane)).init("", 0.5f);
    static_cast<FloatPropBase&>(*node.dynamicProp(Slots::farPlane)).init("", 100.0f);
    static_cast<FloatPropBase&>(*node.dynamicProp(Slots::roll)).init("", 0.0f);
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
