#pragma once
// The placement of a model object or bone: a translation, a rotation and a scale, composed as
// T x R x S, so that a vertex is scaled first, then turned, then moved. The object form takes its
// rotation as three angles in degrees about x, y and z and turns about x first: R = Rz x Ry x Rx.

#include "effect/core/math/matrix4.h"

#include <array>

namespace Kyed::Effect {

using Quaternion = std::array<float, 4>; // x, y, z, w

// Rz x Ry x Rx for angles in degrees (0.017453292 radians a degree).
Matrix4 eulerRotationMatrix(const Vector3& degrees);

// The rotation of a unit quaternion (x, y, z, w): its columns are
// (1 - 2(y² + z²), 2(xy + zw), 2(xz - yw)), (2(xy - zw), 1 - 2(x² + z²), 2(yz + xw)) and
// (2(xz + yw), 2(yz - xw), 1 - 2(x² + y²)).
inline Matrix4 quaternionRotationMatrix(const Quaternion& q) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // clang-format off
    return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
            2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
            2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
            0,                       0,                       0,                       1};
    // clang-format on
}

// T(location) x rotation x S(scale): the first three columns of rotation scaled by the scale's
// components, (location, 1) as the fourth column. A scale of exactly (1, 1, 1) leaves the columns
// untouched; rotation's fourth row and column are not read.
inline Matrix4 placementMatrix(const Vector3& location, const Matrix4& rotation,
                               const Vector3& scale) {
    Matrix4 result = rotation;
    if (!(scale[0] == 1 && scale[1] == 1 && scale[2] == 1)) {
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r)
                result[4 * c + r] *= scale[c];
        }
    }
    for (int r = 0; r < 3; ++r)
        result[12 + r] = location[r];
    result[3] = result[7] = result[11] = 0;
    result[15] = 1;
    return result;
}

// T(location) x Rz x Ry x Rx x S(scale) of an object at rest or as animated.
Matrix4 objectMatrix(const Vector3& location, const Vector3& rotationDegrees, const Vector3& scale);

// Whether the fourth row is exactly 0, 0, 0, 1.
inline bool isAffine(const Matrix4& m) {
    return m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
}

// a x b for two affine matrices (fourth row 0, 0, 0, 1 in both, which is not read): the product's
// fourth row is 0, 0, 0, 1. Its first three rows are those of the full product whenever b is
// affine, whatever a's fourth row holds. Inline: skeletons multiply several per bone and frame.
inline Matrix4 affineProduct(const Matrix4& a, const Matrix4& b) {
    Matrix4 result;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r)
            result[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2];
        result[4 * c + 3] = 0;
    }
    for (int r = 0; r < 3; ++r)
        result[12 + r] += a[12 + r];
    result[15] = 1;
    return result;
}

} // namespace Kyed::Effect
