/*
 * Writes the default values of the light states and carries node-space positions and directions
 * into eye space. Each derived reset runs its base's first, then sets its own fields.
 */
#include "effect/core/scene/plain_light_states.h"

#include "effect/core/math/vector_transforms.h"
#include "gfx/objects/texture.h"

namespace Kyed::Effect {

namespace {

Kyen::Vec3 vec3(const Vector3& v) {
    return {v[0], v[1], v[2]};
}

} // namespace

void DirLightState::reset() {
    color_ = {1, 1, 1, 1};
    position_ = {0, 0, 1};
    energy_ = 1.0f;
}

void PointLightState::reset() {
    DirLightState::reset();
    linearAttenuation_ = 0.0f;
    quadraticAttenuation_ = 0.0f;
    distance_ = 1.0f;
}

void SpotLightState::reset() {
    PointLightState::reset();
    spotDirection_ = {0, 0, 1};
    spotCosCutoff_ = defaultCosCutoff;
    spotExponent_ = 1.0f;
}

void ProjectorLightState::reset() {
    PointLightState::reset();
    direction_ = {0, 0, 1};
    // Gives up this state's share of the texture, which other holders may keep alive.
    image_.reset();
    fieldOfView_ = 1.5707964f;
    aspect_ = 1.0f;
    view_ = identityMatrix4;
    projection_ = identityMatrix4;
    lightToEye_ = identityMatrix4;
}

// The translation counts here but not for a direction: with a model-view that only moves by (0, 0,
// -5), position (1, 2, 3) becomes (1, 2, -2), while direction (0, 0, 2) becomes (0, 0, 1).
Kyen::Vec3 eyeSpacePosition(const float modelview[16], const Vector3& p) {
    return vec3(transformPoint(modelview, p));
}

Kyen::Vec3 eyeSpaceDirection(const float modelview[16], const Vector3& d) {
    return vec3(unitVectorOr(transformDirection(modelview, d), {0, 0, 1}));
}

} // namespace Kyed::Effect
