// The view matrix of a camera aimed at a point, with its side vector left unnormalised.

#include "matrix_expectations.h"

#include "effect/core/math/look_at_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace look_at_matrix_test {

using namespace Kyed::Effect;
using namespace MatrixTest;

namespace {

Matrix4 lookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    Matrix4 out{};
    EXPECT_EQ(lookAtMatrix(out.data(), eye.data(), target.data(), up.data()), out.data());
    return out;
}

TEST(LookAtMatrix, LookingDownNegativeZWithYUpIsTheIdentity) {
    EXPECT_TRUE(matricesNear(identityMatrix4, lookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0}), 0));
}

TEST(LookAtMatrix, TheEyeGoesToTheOriginAndTheTargetOntoNegativeZ) {
    const Matrix4 view = lookAt({1, 2, 3}, {4, 6, 3}, {0, 0, 1});
    const std::array<float, 4> eye = transformPoint(view, 1, 2, 3);
    const std::array<float, 4> target = transformPoint(view, 4, 6, 3);
    const float expectedEye[] = {0, 0, 0, 1};
    const float expectedTarget[] = {0, 0, -5, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(eye[i], expectedEye[i], 1e-5) << i;
        EXPECT_NEAR(target[i], expectedTarget[i], 1e-5) << i;
    }
    // Up (0, 0, 1) is perpendicular to the view: it becomes the view's y axis.
    const std::array<float, 4> above = transformPoint(view, 1, 2, 4);
    EXPECT_NEAR(above[1], 1, 1e-6);
}

TEST(LookAtMatrix, TheSideVectorKeepsTheSineOfTheAngleBetweenViewAndUp) {
    const Matrix4 view = lookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 1});
    const float side = std::sqrt(view[0] * view[0] + view[4] * view[4] + view[8] * view[8]);
    EXPECT_NEAR(side, 0.7071068f, 1e-6);
}

} // namespace

} // namespace look_at_matrix_test
