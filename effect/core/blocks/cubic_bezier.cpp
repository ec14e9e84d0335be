/*
 * Evaluates a cubic Bezier in one coordinate and inverts it, so that a curve can turn a time into
 * a parameter and that into a value.
 */
#include "effect/core/blocks/cubic_bezier.h"

namespace Kyed::Effect::Util {

float evaluateCubicBezier(float p0, float p1, float p2, float p3, float s) {
    const float c1 = 3.0f * (p1 - p0);
    const float c2 = 3.0f * (p2 - p1) - c1;
    const float c3 = p3 - p0 - c1 - c2;
    return p0 + ((c3 * s + c2) * s + c1) * s;
}

float solveCubicBezier(float x0, float x1, float x2, float x3, float x) {
    const float d = x3 - x0;
    const float c1 = 3.0f * (x1 - x0);
    const float c2 = 3.0f * (x2 - x1) - c1;
    const float c3 = d - c1 - c2;
    float s = (x - x0) / d;
    // Two rounds of Halley's method, starting from the straight-line guess; x3 must differ from
    // x0.
    for (int step = 0; step < 2; ++step) {
        const float f = ((c3 * s + c2) * s + c1) * s + x0 - x;
        const float f1 = (3.0f * c3 * s + 2.0f * c2) * s + c1;
        const float f2 = 6.0f * c3 * s + 2.0f * c2;
        s = s - f / (f1 - f2 * f / (2.0f * f1));
    }
    return s;
}

} // namespace Kyed::Effect::Util
