/*
 * Builds light frames from a direction by two cross products, and the matrix from a pass's eye
 * space to a light's space. sideAxis picks the side vector for both frame builders, which derive
 * the remaining axis from it. Both builders expect a unit direction, such as lightDirection
 * returns.
 */
#include "effect/core/scene/light_frames.h"

#include "effect/core/math/matrix_inverses.h"
#include "effect/core/math/vector_transforms.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

// normalise(first x second) for the up axis, or for its stand-in when d lies along the up axis.
template <class Cross> Vector3 sideAxis(Cross&& crossWithUp) {
    // The zero vector marks failure: a normalised result cannot equal it.
    const Vector3 none = {0, 0, 0};
    const Vector3 side = unitVectorOr(crossWithUp(lightFrameUp), none);
    if (side != none)
        return side;
    return unitVectorOr(crossWithUp(lightFrameUpAlongUp), {1, 0, 0});
}

} // namespace

Vector3 lightDirection(const Vector3& d, const Vector3& fallback) {
    return unitVectorOr(d, fallback);
}

Matrix4 directionalLightView(const Vector3& d) {
    // For d = (0, 0, 1) this gives s = (1, 0, 0) and u = (0, 1, 0), so the rotation is the
    // identity.
    const Vector3 s = sideAxis([&](const Vector3& up) { return cross(up, d); });
    const Vector3 u = cross(d, s);
    return matrixFromRows({s[0], s[1], s[2], u[0], u[1], u[2], d[0], d[1], d[2]});
}

Matrix4 aimedLightToNode(const Vector3& p, const Vector3& d, float rollDegrees) {
    // The operands are swapped against directionalLightView because d points away from the light
    // here: d = (0, 0, -1) gives s = (1, 0, 0) and u = (0, 1, 0).
    const Vector3 s = sideAxis([&](const Vector3& up) { return cross(d, up); });
    const Vector3 u = cross(s, d);
    const float angle = rollDegrees * degreesToRadians;
    const float c = std::cos(angle);
    const float si = std::sin(angle);
    // A roll of 90 degrees has c = 0 and si = 1, so x becomes u and y becomes -s.
    const Vector3 x = {c * s[0] + si * u[0], c * s[1] + si * u[1], c * s[2] + si * u[2]};
    const Vector3 y = {-si * s[0] + c * u[0], -si * s[1] + c * u[1], -si * s[2] + c * u[2]};
    return {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, -d[0], -d[1], -d[2], 0, p[0], p[1], p[2], 1};
}

Matrix4 eyeToLight(const Matrix4& light, const float modelview[16]) {
    return product(light, rigidInverse(matrixFromArray(modelview)));
}

} // namespace Kyed::Effect
