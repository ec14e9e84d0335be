#pragma once
// Points and directions through a 4x4 matrix (column-major, matrix4.h), in single precision.

#include "effect/core/math/matrix4.h"

namespace Kyed::Effect {

// The first three components of m x (p, 1); no division by the fourth.
Vector3 transformPoint(const float m[16], const Vector3& p);

// The upper-left 3x3 block of m times d: the translation does not reach a direction.
Vector3 transformDirection(const float m[16], const Vector3& d);

// a x b.
inline Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// a . b.
inline float dot(const Vector3& a, const Vector3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// v times the reciprocal of its length; fallback when that length is zero or not finite (a zero
// vector, or one with an infinite or NaN component) or so small that its reciprocal overflows,
// so that no NaN comes out.
Vector3 unitVectorOr(const Vector3& v, const Vector3& fallback);

} // namespace Kyed::Effect
