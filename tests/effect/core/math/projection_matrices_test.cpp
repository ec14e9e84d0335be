// The orthographic and perspective projections against the matrices of glOrtho and
// gluPerspective.

#include "matrix_expectations.h"

#include "effect/core/math/projection_matrices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace projection_matrices_test {

using namespace Kyed::Effect;
using namespace MatrixTest;

namespace {

TEST(ProjectionMatrices, OrthoMapsItsBoxOntoTheUnitCube) {
    EXPECT_EQ(orthoMatrix(-1, 1, -1, 1, -1, 1), scaleMatrix(1, 1, -1));
    const Matrix4 m = orthoMatrix(0, 4, -2, 2, 1, 5);
    // The near plane lies at z = -near, the far plane at z = -far.
    EXPECT_EQ(transformPoint(m, 0, -2, -1), (std::array<float, 4>{-1, -1, -1, 1}));
    EXPECT_EQ(transformPoint(m, 4, 2, -5), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(transformPoint(m, 2, 0, -3), (std::array<float, 4>{0, 0, 0, 1}));
}

TEST(ProjectionMatrices, PerspectiveHasTheColumnsOfGluPerspective) {
    const float aspect = 1280.0f / 720.0f;
    const Matrix4 m = perspectiveMatrix(70, aspect, 0.1f, 10);
    const float e = 1 / std::tan(35 * degreesToRadians);
    // By columns.
    const Matrix4 expected = {e / aspect, 0, 0,           0,  //
                              0,          e, 0,           0,  //
                              0,          0, -1.020202f,  -1, //
                              0,          0, -0.2020202f, 0};
    EXPECT_TRUE(matricesNear(expected, m));
    // A field of view of 90 degrees gives e = 1.
    const Matrix4 square = perspectiveMatrix(90, 2, 1, 3);
    EXPECT_NEAR(square[0], 0.5f, 1e-6);
    EXPECT_NEAR(square[5], 1.0f, 1e-6);
}

TEST(ProjectionMatrices, DegenerateInputGivesInfiniteEntries) {
    EXPECT_TRUE(std::isinf(perspectiveMatrix(70, 1, 2, 2)[10]));
    EXPECT_TRUE(std::isinf(orthoMatrix(1, 1, -1, 1, -1, 1)[0]));
}

} // namespace

} // namespace projection_matrices_test
