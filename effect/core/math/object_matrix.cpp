/*
 * Computes an object's placement by turning its three angles into a rotation matrix and handing
 * that to placementMatrix with the location and scale.
 */
#include "effect/core/math/object_matrix.h"

#include <cmath>

namespace Kyed::Effect {

// For (0, 0, 90), cz is about 0 and sz is 1, so the first column is about (0, 1, 0): the x axis
// turns onto the y axis.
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

Matrix4 objectMatrix(const Vector3& location, const Vector3& rotationDegrees,
                     const Vector3& scale) {
    return placementMatrix(location, eulerRotationMatrix(rotationDegrees), scale);
}

} // namespace Kyed::Effect
