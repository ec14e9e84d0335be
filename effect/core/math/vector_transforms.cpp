/*
 * Multiplies points and directions by a matrix whose element at row r, column c is m[4 * c + r],
 * and normalises vectors with a fallback.
 */
#include "effect/core/math/vector_transforms.h"

#include <cmath>

namespace Kyed::Effect {

Vector3 transformPoint(const float m[16], const Vector3& p) {
    Vector3 result;
    for (int r = 0; r < 3; ++r)
        result[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return result;
}

Vector3 transformDirection(const float m[16], const Vector3& d) {
    Vector3 result;
    for (int r = 0; r < 3; ++r)
        result[r] = m[r] * d[0] + m[4 + r] * d[1] + m[8 + r] * d[2];
    return result;
}

Vector3 unitVectorOr(const Vector3& v, const Vector3& fallback) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negation so that a NaN length, for which length > 0 is false, also takes the
    // fallback.
    if (!(length > 0) || !std::isfinite(length))
        return fallback;
    // The reciprocal of a subnormal length overflows: such a vector has no usable direction.
    const float reciprocal = 1.0f / length;
    const Vector3 unit = {v[0] * reciprocal, v[1] * reciprocal, v[2] * reciprocal};
    return allFinite(unit) ? unit : fallback;
}

} // namespace Kyed::Effect
