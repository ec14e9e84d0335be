#include "effect/core/math/object_matrix.h"

#include <cmath>

namespace Kyed::Effect {

Matrix4 eulerRotationMatrix(const Vector3& degrees) {
    const float x = degrees[0] * degreesToRadians;
    const float y = degrees[1] * degreesToRadians;
    const float z = degrees[2] * degreesToRadians;
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    // Rz x Ry x Rx written out, column by column.
    // clang-format off
    return {cy * cz,                cy * sz,                -sy,     0,
            sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0,
            cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0,
            0,                      0,                      0,       1};
    // clang-format on
}

Matrix4 quaternionRotationMatrix(const Quaternion& q) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // clang-format off
    return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
            2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
            2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
            0,                       0,                       0,                       1};
    // clang-format on
}

Matrix4 placementMatrix(const Vector3& location, const Matrix4& rotation, const Vector3& scale) {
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

Matrix4 objectMatrix(const Vector3& location, const Vector3& rotationDegrees,
                     const Vector3& scale) {
    return placementMatrix(location, eulerRotationMatrix(rotationDegrees), scale);
}

Matrix4 affineProduct(const Matrix4& a, const Matrix4& b) {
    Matrix4 result;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            result[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2];
        }
        result[4 * c + 3] = 0;
    }
    for (int r = 0; r < 3; ++r)
        result[12 + r] += a[12 + r];
    result[15] = 1;
    return result;
}

} // namespace Kyed::Effect
