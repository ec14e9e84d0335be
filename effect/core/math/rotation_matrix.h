#pragma once
// Rotations by an angle in degrees about an axis through the origin, as glRotatef makes them.

#include "effect/core/math/matrix4.h"

namespace Kyed::Effect {

// The direction of axis as a unit vector: each component divided by the axis's length. False
// (unit untouched) when the axis is zero or not finite; an axis too small or too large for its
// squared length to be a normal float is scaled to its largest component first.
bool unitAxis(const Vector3& axis, Vector3& unit);

// The rotation by degrees about a unit axis u = (x, y, z), the matrix glRotatef defines: with c,
// s the single-precision cosine and sine of the angle in radians and t = 1 - c, its rows are
// (x x t + c, x y t - z s, x z t + y s), (x y t + z s, y y t + c, y z t - x s),
// (x z t - y s, y z t + x s, z z t + c). About a coordinate axis (the others' components 0) the
// diagonal element of that axis is exactly 1, as in the plain rotations about x, y and z.
Matrix4 rotationMatrix(float degrees, const Vector3& u);

} // namespace Kyed::Effect
