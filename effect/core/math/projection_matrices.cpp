/*
 * Fills in orthographic and perspective projection matrices directly from their closed formulas.
 */
#include "effect/core/math/projection_matrices.h"

#include <cmath>

namespace Kyed::Effect {

Matrix4 orthoMatrix(float left, float right, float bottom, float top, float nearPlane,
                    float farPlane) {
    Matrix4 result = identityMatrix4;
    result[0] = 2 / (right - left);
    result[5] = 2 / (top - bottom);
    result[10] = -2 / (farPlane - nearPlane);
    result[12] = -(right + left) / (right - left);
    result[13] = -(top + bottom) / (top - bottom);
    // With planes at 1 and 3, entries 10 and 14 are -1 and -2, so z = -1 maps to -1 and z = -3 to
    // 1.
    result[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return result;
}

Matrix4 perspectiveMatrix(float fovy, float aspect, float nearPlane, float farPlane) {
    const float e = 1 / std::tan(fovy * degreesToRadians * 0.5f);
    // Starts from zeros, not the identity, because entry 15 must be 0 for w to become -z.
    Matrix4 result{};
    result[0] = e / aspect;
    result[5] = e;
    result[10] = (nearPlane + farPlane) / (nearPlane - farPlane);
    result[11] = -1;
    result[14] = 2 * farPlane * nearPlane / (nearPlane - farPlane);
    return result;
}

} // namespace Kyed::Effect
