/*
 * Builds a camera's view matrix by deriving an orthogonal basis from the view and up directions
 * with two cross products, then moving the eye to the origin.
 */
#include "effect/core/math/look_at_matrix.h"

#include "effect/core/math/matrix4.h"
#include "effect/core/math/vector_transforms.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

// Needs a non-zero vector, as the length is a divisor.
Vector3 normalised(const Vector3& v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

Vector3 vector(const float v[3]) {
    return {v[0], v[1], v[2]};
}

} // namespace

float* lookAtMatrix(float out[16], const float eye[3], const float target[3], const float up[3]) {
    const Vector3 f = normalised({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
    const Vector3 u = normalised({up[0], up[1], up[2]});
    const Vector3 s = cross(f, u);
    const Vector3 v = cross(s, f);
    for (int c = 0; c < 3; ++c) {
        out[4 * c] = s[c];
        out[4 * c + 1] = v[c];
        out[4 * c + 2] = -f[c];
        out[4 * c + 3] = 0;
    }
    // Eye (0, 0, 5), target at the origin and up +y give f = (0, 0, -1) and out[14] = -5, so the
    // target lies 5 units ahead.
    out[12] = -dot(s, vector(eye));
    out[13] = -dot(v, vector(eye));
    out[14] = dot(f, vector(eye));
    out[15] = 1;
    return out;
}

} // namespace Kyed::Effect
