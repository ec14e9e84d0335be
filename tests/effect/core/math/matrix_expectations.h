#pragma once
// Comparing 4x4 matrices (column-major) in tests of the matrix arithmetic and of the nodes that
// build matrices.

#include "effect/core/math/matrix4.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>

namespace MatrixTest {

using Kyed::Effect::Matrix4;

inline std::string describe(const float* m) {
    std::ostringstream out;
    for (int r = 0; r < 4; ++r) {
        out << "\n  (";
        for (int c = 0; c < 4; ++c)
            out << (c ? ", " : "") << m[4 * c + r];
        out << ")";
    }
    return out.str();
}

// Success when every element of actual lies within tolerance of expected's; the failure shows
// both matrices by rows.
inline ::testing::AssertionResult matricesNear(const float* expected, const float* actual,
                                               float tolerance) {
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "element " << i << " (row " << i % 4 << ", column " << i / 4
                   << ") differs by more than " << tolerance << "; expected" << describe(expected)
                   << "\nactual" << describe(actual);
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult matricesNear(const Matrix4& expected, const Matrix4& actual,
                                               float tolerance = 1e-6f) {
    return matricesNear(expected.data(), actual.data(), tolerance);
}

// The point (x, y, z, 1) transformed by m, as (x', y', z', w').
inline std::array<float, 4> transformPoint(const Matrix4& m, float x, float y, float z,
                                           float w = 1) {
    std::array<float, 4> result{};
    for (int r = 0; r < 4; ++r)
        result[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
    return result;
}

} // namespace MatrixTest
