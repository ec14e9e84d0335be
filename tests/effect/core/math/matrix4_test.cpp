// The column-major 4x4 arithmetic: layout, the order in which products compose, and how a
// non-finite value spreads through a product.

#include "matrix_expectations.h"

#include "effect/core/math/matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace matrix4_test {

using namespace Kyed::Effect;
using namespace MatrixTest;

namespace {

TEST(Matrix4, TranslationAndScaleSitWhereGlPutsThem) {
    const Matrix4 t = translationMatrix(1, 2, 3);
    EXPECT_EQ(t[12], 1);
    EXPECT_EQ(t[13], 2);
    EXPECT_EQ(t[14], 3);
    EXPECT_EQ(scaleMatrix(2, 3, 4), (Matrix4{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}));
    // Rows in, columns out: the element in row 0, column 1 goes to index 4.
    EXPECT_EQ(matrixFromRows({1, 2, 3, 4, 5, 6, 7, 8, 9}),
              (Matrix4{1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 0, 0, 0, 1}));
}

TEST(Matrix4, TheMatrixMultipliedOnTheRightReachesAVertexFirst) {
    // Translate, then scale in the same chain: the scale acts about the translated point.
    float m[16];
    std::copy(identityMatrix4.begin(), identityMatrix4.end(), m);
    multiplyRight(m, translationMatrix(1, 2, 3));
    multiplyRight(m, scaleMatrix(2, 2, 2));
    Matrix4 chain;
    std::copy(m, m + 16, chain.begin());
    EXPECT_EQ(transformPoint(chain, 1, 1, 1), (std::array<float, 4>{3, 4, 5, 1}));
    EXPECT_EQ(chain, product(translationMatrix(1, 2, 3), scaleMatrix(2, 2, 2)));
    EXPECT_NE(chain, product(scaleMatrix(2, 2, 2), translationMatrix(1, 2, 3)));
}

TEST(Matrix4, ANonFiniteValueReachesEveryColumnThatReadsItsColumn) {
    Matrix4 m = identityMatrix4;
    m[1] = std::numeric_limits<float>::infinity(); // column 0
    // Column 1 of the diagonal scale reads column 0 of m with the factor 0: inf x 0 is NaN.
    const Matrix4 result = product(m, scaleMatrix(2, 3, 4));
    EXPECT_TRUE(std::isinf(result[1]));
    for (int c = 1; c < 4; ++c)
        EXPECT_TRUE(std::isnan(result[4 * c + 1])) << "column " << c;
    EXPECT_FALSE(allFinite(result));
    EXPECT_TRUE(allFinite(identityMatrix4));
}

TEST(Matrix4, AxisVectorsPlaceOneValue) {
    EXPECT_EQ(axisVector(CoordinateAxis::y, 5, 1), (Vector3{1, 5, 1}));
    EXPECT_EQ(axisVector(CoordinateAxis::z, 1, 0), (Vector3{0, 0, 1}));
}

} // namespace

} // namespace matrix4_test
