#pragma once
// The visibility test of the scene drawers: a box against the clip volume of a matrix.

namespace Kyed::Effect::Util {

// Whether the box [low, high] may be visible through the column-major matrix m (clip = m x
// corner). The eight corners take x and y from low or high, and z and w together from low or
// high (w is 1 in both for ordinary boxes). The answer is false only when all eight transformed
// corners lie outside one of the six planes -w <= x, y, z <= w; a box outside the volume but
// across one of its corners counts as visible. Four-wide single precision; stops at the first
// corner after which every plane has a corner inside it.
bool boxInClipVolume(const float low[4], const float high[4], const float m[16]);

// The same test for count points (x, y, z) with w = 1, such as the corners of a light's frustum:
// false only when every point lies outside one of the six planes.
bool pointsInClipVolume(const float* points, int count, const float m[16]);

} // namespace Kyed::Effect::Util
