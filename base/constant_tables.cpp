/*
 * Samples std::sin and std::cos at 33 evenly spaced angles while static objects are initialised,
 * and lists the B-spline and vector constants as literals.
 */
#include "base/constant_tables.h"

#include <cmath>

namespace {

constexpr float turnStep = 0.19634955f; // pi / 16 in single precision

template <float (*F)(float)> std::array<float, 33> turnTable() {
    std::array<float, 33> table{};
    // Each angle is a single product rather than a running sum, so rounding errors do not
    // accumulate; i = 8 gives about pi / 2.
    for (int i = 0; i < 33; ++i)
        table[i] = F(float(i) * turnStep);
    return table;
}

float sine(float x) {
    return std::sin(x);
}
float cosine(float x) {
    return std::cos(x);
}

} // namespace

const std::array<float, 33> sineTable = turnTable<sine>();
const std::array<float, 33> cosineTable = turnTable<cosine>();

const std::array<std::array<float, 4>, 4> bsplineBasis = {{
    {-1.0f / 6.0f, 0.5f, -0.5f, 1.0f / 6.0f},
    {0.5f, -1.0f, 0.5f, 0.0f},
    {-0.5f, 0.0f, 0.5f, 0.0f},
    {1.0f / 6.0f, 2.0f / 3.0f, 1.0f / 6.0f, 0.0f},
}};

const std::array<Float4, 2> vectorConstants = {{
    {{1.0f, 1.0f, 1.0f, 1.0f}},
    {{-0.0f, -0.0f, -0.0f, -0.0f}},
}};
