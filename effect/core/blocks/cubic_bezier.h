#pragma once
// One cubic Bezier segment, in single precision. The order of the operations is part of the result:
// curves are evaluated and split with exactly these steps.

namespace Kyed::Effect::Util {

// The cubic Bezier with control values p0..p3 at parameter s.
float evaluateCubicBezier(float p0, float p1, float p2, float p3, float s);

// The parameter at which the cubic Bezier with control abscissas x0..x3 reaches x: the linear
// estimate followed by exactly two Halley steps, neither tested for convergence nor clamped.
float solveCubicBezier(float x0, float x1, float x2, float x3, float x);

} // namespace Kyed::Effect::Util
