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
Matrix4 quaternionRotationMatrix(const Quaternion& q);

// T(location) x rotation x S(scale): the first three columns of rotation scaled by the scale's
// components, (location, 1) as the fourth column. A scale of exactly (1, 1, 1) leaves the columns
// untouched; rotation's fourth row and column are not read.
Matrix4 placementMatrix(const Vector3& location, const Matrix4& rotation, const Vector3& scale);

// T(location) x Rz x Ry x Rx x S(scale) of an object at rest or as animated.
Matrix4 objectMatrix(const Vector3& location, const Vector3& rotationDegrees, const Vector3& scale);

// a x b for two affine matrices (fourth row 0, 0, 0, 1 in both, which is not read): the product's
// fourth row is 0, 0, 0, 1.
Matrix4 affineProduct(const Matrix4& a, const Matrix4& b);

} // namespace Kyed::Effect
