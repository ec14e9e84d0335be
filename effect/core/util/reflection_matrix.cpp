/*
 * Builds a matrix that mirrors points across the plane through three given points, optionally only
 * if that plane faces the eye. The small vector helpers produce an orthonormal frame, from which
 * the rotation part and then the translation follow. The visibility test works in eye space, while
 * the matrix is built from the original points and so applies in their space.
 */
#include "effect/core/util/reflection_matrix.h"

#include <cmath>

namespace Kyed::Effect::Util {

namespace {

using Kyen::Vec3;

Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The zero vector stays zero.
Vec3 normalize(const Vec3& v) {
    const float length = std::sqrt(dot(v, v));
    // Written as a negation so that a NaN length also yields the zero vector.
    if (!(length > 0.0f))
        return {};
    return {v.x / length, v.y / length, v.z / length};
}

Vec3 transformPoint(const float m[16], const Vec3& p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

} // namespace

void reflectionMatrix(float out[16], const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const Vec3 u = normalize(p1 - p0);
    const Vec3 n = normalize(cross(u, p2 - p0));
    // n and u are perpendicular unit vectors, so v needs no normalizing.
    const Vec3 v = cross(n, u);
    const float uc[3] = {u.x, u.y, u.z};
    const float vc[3] = {v.x, v.y, v.z};
    const float nc[3] = {n.x, n.y, n.z};
    const float pc[3] = {p0.x, p0.y, p0.z};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            out[column * 4 + row] =
                uc[row] * uc[column] + vc[row] * vc[column] - nc[row] * nc[column];
        }
        out[column * 4 + 3] = 0.0f;
    }
    for (int row = 0; row < 3; ++row) {
        // Chosen so that p0 maps to itself. For the plane z = 2 the rotation part negates z and
        // the translation is 4, so z = 5 goes to -1.
        out[12 + row] = pc[row] - (out[row] * pc[0] + out[4 + row] * pc[1] + out[8 + row] * pc[2]);
    }
    out[15] = 1.0f;
}

bool visibleReflectionMatrix(const Vec3& p0, const Vec3& p1, const Vec3& p2,
                             const float modelview[16], float out[16]) {
    const Vec3 q0 = transformPoint(modelview, p0);
    const Vec3 q1 = transformPoint(modelview, p1);
    const Vec3 q2 = transformPoint(modelview, p2);
    // Negative when the points run counter-clockwise as seen from the eye, so swapping two of them
    // flips the answer.
    if (!(dot(cross(q1 - q0, q2 - q0), q0) < 0.0f))
        return false;
    reflectionMatrix(out, p0, p1, p2);
    return true;
}

} // namespace Kyed::Effect::Util
