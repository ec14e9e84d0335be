#pragma once
// The view matrix of a camera at an eye point aimed at a target point.

namespace Kyed::Effect {

// Fills out (column-major) and returns it. With F = (target - eye) normalised, U = up normalised,
// S = F x U (not normalised again: its length is the sine of the angle between F and U) and
// U' = S x F, the rows of the rotation block are S, U' and -F and the fourth column is
// (-S.eye, -U'.eye, F.eye, 1): the target lies on the negative z axis of the view. Degenerate
// input (eye equal to target, a zero up vector, up along the view direction) is not detected.
float* lookAtMatrix(float out[16], const float eye[3], const float target[3], const float up[3]);

} // namespace Kyed::Effect
