#pragma once
// Read-only tables filled before main runs and shared by several node families.

#include <array>

// sin(i * pi/16) and cos(i * pi/16) for i = 0..32, one full turn with both ends present, computed
// in single precision from the single-precision step 0.19634955.
extern const std::array<float, 33> sineTable;
extern const std::array<float, 33> cosineTable;

// The uniform cubic B-spline basis, row by row; the last row holds the weights at the start of a
// segment.
extern const std::array<std::array<float, 4>, 4> bsplineBasis;

// Four-float vectors: [0] = (1, 1, 1, 1); [1] = (-0, -0, -0, -0), the sign-bit mask used to flip or
// clear signs with bit operations.
struct alignas(16) Float4 {
    float v[4];
};
extern const std::array<Float4, 2> vectorConstants;
