#pragma once
// Inverses of transformation matrices for the two cases a chain of matrix operations meets. Both
// take the bottom row as (0, 0, 0, 1), whatever it holds, and test nothing.

#include "effect/core/math/matrix4.h"

namespace Kyed::Effect {

// The inverse of a rotation followed by a translation: the upper-left 3x3 block transposed, the
// translation t carried back as -(t.x c0 + t.y c1 + t.z c2) over the columns c of the transposed
// block. Scale and shear are not undone (the inverse of a scale is the scale itself).
Matrix4 rigidInverse(const Matrix4& x);

// The inverse of any affine matrix: the adjugate of the upper-left block over its determinant,
// and the translation carried back through it. A singular block gives non-finite values.
Matrix4 affineInverse(const Matrix4& x);

} // namespace Kyed::Effect
