#pragma once
// Mirror matrices for planar reflections, as plain column-major float[16] arrays.

#include "base/vector_types.h"

namespace Kyed::Effect::Util {

// The mirror across the plane through the three points: with u = normalize(p1 - p0),
// n = normalize(u x (p2 - p0)) and v = n x u, the rotation part is u u^T + v v^T - n n^T
// (= I - 2 n n^T), the translation p0 - R p0 and the last row (0, 0, 0, 1). Points on one line
// give a degenerate matrix without NaNs.
void reflectionMatrix(float out[16], const Kyen::Vec3& p0, const Kyen::Vec3& p1,
                      const Kyen::Vec3& p2);

// The mirror matrix only when the plane faces the eye: the points are transformed by the
// column-major modelview (w = 1) into q0, q1, q2; when (q1 - q0) x (q2 - q0) . q0 is not negative
// (NaN included) the plane does not face the eye at the origin, out is left untouched and the
// result is false. Otherwise out is the reflectionMatrix of the untransformed points.
bool visibleReflectionMatrix(const Kyen::Vec3& p0, const Kyen::Vec3& p1, const Kyen::Vec3& p2,
                             const float modelview[16], float out[16]);

} // namespace Kyed::Effect::Util
