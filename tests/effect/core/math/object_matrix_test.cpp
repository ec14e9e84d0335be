// The placement of model objects and bones: T x Rz x Ry x Rx x S, rotations from Euler angles and
// from quaternions, and the product of affine matrices.

#include "matrix_expectations.h"

#include "effect/core/math/object_matrix.h"
#include "effect/core/math/rotation_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace object_matrix_test {

using namespace Kyed::Effect;
using namespace MatrixTest;

namespace {

TEST(ObjectMatrix, ComposesTranslationRotationsAndScaleInOrder) {
    const Vector3 location{1, -2, 3};
    const Vector3 degrees{30, -45, 120};
    const Vector3 scale{2, 0.5f, -3};
    // Each multiplyRight appends a factor that reaches the point earlier, so a point is scaled
    // first, then turned about x, y and z, and moved last. The degrees are stored by axis as x, y,
    // z but appended as z, y, x.
    Matrix4 expected = translationMatrix(1, -2, 3);
    multiplyRight(expected.data(), rotationMatrix(120, {0, 0, 1}));
    multiplyRight(expected.data(), rotationMatrix(-45, {0, 1, 0}));
    multiplyRight(expected.data(), rotationMatrix(30, {1, 0, 0}));
    multiplyRight(expected.data(), scaleMatrix(2, 0.5f, -3));
    EXPECT_TRUE(matricesNear(expected, objectMatrix(location, degrees, scale)));
}

TEST(ObjectMatrix, AtRestIsTheTranslation) {
    // The sine of 0 is exactly 0 and the cosine exactly 1, so no tolerance is needed.
    EXPECT_EQ(objectMatrix({4, 5, 6}, {0, 0, 0}, {1, 1, 1}), translationMatrix(4, 5, 6));
}

TEST(ObjectMatrix, QuaternionsTurnAsTheirAxisAndAngle) {
    const float angle = 70 * degreesToRadians;
    const Vector3 axis{0.267261f, 0.534522f, 0.801784f}; // (1, 2, 3) normalised
    // A unit quaternion holds half the turn: 70 degrees give the axis times sin 35 and, as the
    // last component, cos 35.
    const float s = std::sin(angle / 2);
    const Quaternion q{axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)};
    EXPECT_TRUE(matricesNear(rotationMatrix(70, axis), quaternionRotationMatrix(q), 1e-5f));
}

TEST(ObjectMatrix, PlacementScalesTheRotationsColumns) {
    const Matrix4 rotation = eulerRotationMatrix({0, 0, 90});
    const Matrix4 placed = placementMatrix({7, 8, 9}, rotation, {2, 3, 4});
    // Listed by columns. The turn sends x to y, so column 0 is (0, 1, 0) x 2; column 1 is (-1, 0,
    // 0) x 3. The location stays unscaled.
    const Matrix4 expected = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 7, 8, 9, 1};
    EXPECT_TRUE(matricesNear(expected, placed, 1e-6f));
}

TEST(ObjectMatrix, AffineProductEqualsTheFullProduct) {
    const Matrix4 a = objectMatrix({1, 2, 3}, {10, 20, 30}, {1, 2, 3});
    const Matrix4 b = objectMatrix({-4, 0.5f, 2}, {-60, 5, 90}, {0.5f, 1, 1});
    EXPECT_TRUE(matricesNear(product(a, b), affineProduct(a, b), 1e-5f));
}

} // namespace

} // namespace object_matrix_test
