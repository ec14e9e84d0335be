#pragma once
// The orthographic and perspective projections of the fixed-function pipeline, built without GL.
// Nothing is validated: equal planes, a zero extent or a field of view of 0 or 180 degrees give
// infinite or non-finite entries.

#include "effect/core/math/matrix4.h"

namespace Kyed::Effect {

// The matrix glOrtho defines, by columns: (2 / (r - l), 0, 0, 0), (0, 2 / (t - b), 0, 0),
// (0, 0, -2 / (f - n), 0), (-(r + l) / (r - l), -(t + b) / (t - b), -(f + n) / (f - n), 1).
Matrix4 orthoMatrix(float left, float right, float bottom, float top, float nearPlane,
                    float farPlane);

// The matrix gluPerspective defines for a vertical field of view in degrees and an aspect ratio
// (width over height), by columns, with e = 1 / tan(fovy / 2): (e / aspect, 0, 0, 0),
// (0, e, 0, 0), (0, 0, (n + f) / (n - f), -1), (0, 0, 2 f n / (n - f), 0).
Matrix4 perspectiveMatrix(float fovy, float aspect, float nearPlane, float farPlane);

} // namespace Kyed::Effect
