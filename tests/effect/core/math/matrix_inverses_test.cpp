// The rigid and the affine inverse: what each undoes, the bottom row they ignore, and the
// singular case.

#include "matrix_expectations.h"

#include "effect/core/math/matrix_inverses.h"
#include "effect/core/math/rotation_matrix.h"

#include <gtest/gtest.h>

namespace matrix_inverses_test {

using namespace Kyed::Effect;
using namespace MatrixTest;

namespace {

// Both orders of the product are checked, so the result has to be an inverse from the left and
// from the right.
TEST(MatrixInverses, RigidInverseUndoesRotationAndTranslation) {
    const Matrix4 m = product(translationMatrix(1, 2, 3), rotationMatrix(90, {0, 0, 1}));
    EXPECT_TRUE(matricesNear(identityMatrix4, product(rigidInverse(m), m)));
    EXPECT_TRUE(matricesNear(identityMatrix4, product(m, rigidInverse(m))));
}

TEST(MatrixInverses, AffineInverseUndoesScaleAndShearTooWhereRigidDoesNot) {
    // The factors are powers of two, whose reciprocals are exact in floating point, so plain
    // equality can be asked for.
    EXPECT_EQ(affineInverse(scaleMatrix(2, 4, 8)), scaleMatrix(0.5f, 0.25f, 0.125f));
    // Transposing a diagonal block leaves it as it is, so a scale comes back unchanged instead of
    // as 1/2, 1/4, 1/8.
    EXPECT_EQ(rigidInverse(scaleMatrix(2, 4, 8)), scaleMatrix(2, 4, 8));
    Matrix4 sheared = product(translationMatrix(1, -2, 3), rotationMatrix(33, {0.6f, 0.8f, 0}));
    sheared = product(sheared, scaleMatrix(2, 3, 0.5f));
    // Index 4 is row 0, column 1: the output x gains 0.7 times the input y.
    sheared[4] += 0.7f; // x grows with y
    EXPECT_TRUE(matricesNear(identityMatrix4, product(affineInverse(sheared), sheared), 1e-5f));
    EXPECT_TRUE(matricesNear(identityMatrix4, product(sheared, affineInverse(sheared)), 1e-5f));
}

TEST(MatrixInverses, BothTakeTheBottomRowAsAffine) {
    const Matrix4 affine = product(translationMatrix(4, 5, 6), rotationMatrix(20, {1, 0, 0}));
    // Indices 3, 7, 11 and 15 form the bottom row; the upper three rows stay equal to those of
    // affine.
    Matrix4 projective = affine;
    projective[3] = 0.1f;
    projective[7] = 0.2f;
    projective[11] = 0.3f;
    projective[15] = 2;
    EXPECT_EQ(rigidInverse(projective), rigidInverse(affine));
    EXPECT_EQ(affineInverse(projective), affineInverse(affine));
    EXPECT_EQ(affineInverse(projective)[15], 1);
}

TEST(MatrixInverses, ASingularBlockGivesNonFiniteValues) {
    const Matrix4 zero{};
    EXPECT_FALSE(allFinite(affineInverse(zero)));
    // One zero factor is enough: the determinant is 1 x 0 x 1 = 0.
    EXPECT_FALSE(allFinite(affineInverse(scaleMatrix(1, 0, 1))));
}

} // namespace

} // namespace matrix_inverses_test
