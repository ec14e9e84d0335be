// Rotations about an axis: the matrix of glRotatef, exact forms about the coordinate axes, and the
// unit axis taken from any non-zero finite direction.

#include "matrix_expectations.h"

#include "effect/core/math/rotation_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rotation_matrix_test {

using namespace Kyed::Effect;
using namespace MatrixTest;

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Rodrigues' formula in double precision: v turned by degrees about the unit axis u.
std::array<double, 3> rotated(const Vector3& u, double degrees, const std::array<double, 3>& v) {
    // The reference works in double throughout, so its own rounding stays far below the 1e-6
    // allowed to the float matrix.
    const double a = degrees * M_PI / 180;
    const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const std::array<double, 3> cross = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                         u[0] * v[1] - u[1] * v[0]};
    std::array<double, 3> result{};
    for (int i = 0; i < 3; ++i)
        result[i] = v[i] * std::cos(a) + cross[i] * std::sin(a) + u[i] * dot * (1 - std::cos(a));
    return result;
}

TEST(RotationMatrix, AboutZBy90MapsXOntoY) {
    EXPECT_TRUE(
        matricesNear(matrixFromRows({0, -1, 0, 1, 0, 0, 0, 0, 1}), rotationMatrix(90, {0, 0, 1})));
}

TEST(RotationMatrix, TurnsAboutAnyAxisByTheRightHandRule) {
    Vector3 u;
    // Stops the test on failure, because both the matrix and the reference below need a filled u.
    ASSERT_TRUE(unitAxis({1, -2, 3}, u));
    for (float degrees : {40.0f, -75.0f, 200.0f}) {
        const Matrix4 r = rotationMatrix(degrees, u);
        for (int c = 0; c < 3; ++c) {
            // Turning basis vector c yields column c of the matrix, which is why the result is
            // compared with the elements from 4 * c on.
            std::array<double, 3> basis{};
            basis[c] = 1;
            const std::array<double, 3> expected = rotated(u, degrees, basis);
            for (int row = 0; row < 3; ++row)
                EXPECT_NEAR(r[4 * c + row], expected[row], 1e-6) << degrees << " column " << c;
        }
        EXPECT_EQ(r[15], 1);
    }
}

TEST(RotationMatrix, CoordinateAxesGiveTheExactPlainRotations) {
    const float c = std::cos(37 * degreesToRadians);
    const float s = std::sin(37 * degreesToRadians);
    // Exact equality means the zeros and the 1 on the axis must come out without any rounding
    // residue from a general formula.
    EXPECT_EQ(rotationMatrix(37, {1, 0, 0}), matrixFromRows({1, 0, 0, 0, c, -s, 0, s, c}));
    // About y the minus sign sits in the lower left: a positive turn carries z towards x, so row
    // 0, column 2 holds +s.
    EXPECT_EQ(rotationMatrix(37, {0, 1, 0}), matrixFromRows({c, 0, s, 0, 1, 0, -s, 0, c}));
    EXPECT_EQ(rotationMatrix(37, {0, 0, 1}), matrixFromRows({c, -s, 0, s, c, 0, 0, 0, 1}));
    // A negative axis turns the other way.
    EXPECT_TRUE(matricesNear(rotationMatrix(-37, {0, 0, 1}), rotationMatrix(37, {0, 0, -1})));
}

TEST(RotationMatrix, AFullTurnIsTheIdentity) {
    EXPECT_TRUE(matricesNear(identityMatrix4, rotationMatrix(360, {0.6f, 0, 0.8f})));
    // An angle's rounding error in radians grows with the angle and passes almost unchanged into
    // its sine, so two turns get a wider tolerance than one.
    EXPECT_TRUE(matricesNear(identityMatrix4, rotationMatrix(-720, {0, 1, 0}), 2e-6f));
}

TEST(RotationMatrix, UnitAxisKeepsTheDirectionOfAnyNonZeroFiniteAxis) {
    struct Case {
        Vector3 axis;
        bool valid;
        Vector3 unit;
    };
    // In float, 1e-30 squared would be 1e-60 and vanish to 0, and 1e30 squared would be 1e60 and
    // become infinite; a plain sum of squares therefore cannot give the length of these two axes.
    const Case cases[] = {
        {{0, 0, 5}, true, {0, 0, 1}},
        {{3, 4, 0}, true, {0.6f, 0.8f, 0}},
        {{-2, 0, 0}, true, {-1, 0, 0}},
        {{1e-30f, 0, 0}, true, {1, 0, 0}},                          // squared length underflows
        {{1e30f, -1e30f, 0}, true, {0.70710677f, -0.70710677f, 0}}, // squared length overflows
        {{0, 0, 0}, false, {}},
        {{nan, 0, 1}, false, {}},
        {{inf, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        // The nines mark an untouched output: a refused axis must return false and leave the
        // caller's vector as it was.
        Vector3 unit = {9, 9, 9};
        EXPECT_EQ(unitAxis(c.axis, unit), c.valid) << c.axis[0];
        const Vector3 expected = c.valid ? c.unit : Vector3{9, 9, 9};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(unit[i], expected[i], 1e-7) << c.axis[0] << " component " << i;
    }
}

} // namespace

} // namespace rotation_matrix_test
