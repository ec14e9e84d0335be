/*
 * Prepares a rotation axis and builds the matrix that turns about it; unitAxis must succeed before
 * its result is passed to rotationMatrix, which expects unit length.
 */
#include "effect/core/math/rotation_matrix.h"

#include <algorithm>
#include <cmath>

namespace Kyed::Effect {

namespace {

Vector3 dividedBy(const Vector3& v, float d) {
    return {v[0] / d, v[1] / d, v[2] / d};
}

float squaredLength(const Vector3& v) {
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

} // namespace

// Returns false for a zero or non-finite axis and then leaves unit unwritten.
bool unitAxis(const Vector3& axis, Vector3& unit) {
    if (!allFinite(axis))
        return false;
    const float largest = std::max({std::fabs(axis[0]), std::fabs(axis[1]), std::fabs(axis[2])});
    if (largest == 0)
        return false;
    const float squared = squaredLength(axis);
    // The squares can overflow or underflow although the axis is valid. For (1e30, 0, 0) the sum
    // is infinite, so the axis is first divided by its largest component, giving (1, 0, 0).
    if (std::isnormal(squared)) {
        unit = dividedBy(axis, std::sqrt(squared));
        return true;
    }
    const Vector3 scaled = dividedBy(axis, largest);
    unit = dividedBy(scaled, std::sqrt(squaredLength(scaled)));
    return true;
}

Matrix4 rotationMatrix(float degrees, const Vector3& u) {
    const float radians = degrees * degreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float t = 1 - c;
    const float x = u[0];
    const float y = u[1];
    const float z = u[2];
    Matrix4 result = matrixFromRows({x * x * t + c, x * y * t - z * s, x * z * t + y * s,
                                     x * y * t + z * s, y * y * t + c, y * z * t - x * s,
                                     x * z * t - y * s, y * z * t + x * s, z * z * t + c});
    // About a coordinate axis, that axis's diagonal entry is (1 - c) + c, which may round away
    // from 1; it is set to exactly 1.
    for (int i = 0; i < 3; ++i) {
        if (u[(i + 1) % 3] == 0 && u[(i + 2) % 3] == 0)
            result[5 * i] = 1;
    }
    return result;
}

} // namespace Kyed::Effect
