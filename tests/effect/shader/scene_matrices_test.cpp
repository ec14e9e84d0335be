#include "effect/shader/scene_matrices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Kyed::Effect::Util;

// The estimates behind the normal transform carry about 12 bits.
constexpr float estimateTolerance = 1e-3f;

void expectNear(const float* actual, const float* expected, int count, float tolerance) {
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

TEST(SceneMatrices, NormalTransformOfTheIdentityIsTheIdentity) {
    const NormalTransform normal = normalTransform(identityMatrix4);
    expectNear(normal.matrix, identityMatrix3, 9, estimateTolerance);
    EXPECT_NEAR(normal.scale, 1.0f, estimateTolerance);
}

TEST(SceneMatrices, NormalTransformUndoesScaleAndKeepsRotation) {
    // Scale by 2, then rotate a quarter turn about z, then translate (translation is ignored).
    const float modelview[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    const NormalTransform normal = normalTransform(modelview);
    // (A^-1)^T = A / 4 for A = 2R.
    const float expected[9] = {0, 0.5f, 0, -0.5f, 0, 0, 0, 0, 0.5f};
    expectNear(normal.matrix, expected, 9, estimateTolerance);
    EXPECT_NEAR(normal.scale, 2.0f, 2 * estimateTolerance);
}

TEST(SceneMatrices, AffineInverseTimesTheMatrixIsTheIdentity) {
    const float matrix[16] = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    float inverse[16];
    affineInverse(matrix, inverse);
    float product[16];
    multiplyMatrices(inverse, matrix, product);
    expectNear(product, identityMatrix4, 16, 1e-6f);
    multiplyMatrices(matrix, inverse, product);
    expectNear(product, identityMatrix4, 16, 1e-6f);
}

TEST(SceneMatrices, ProductAppliesTheRightFactorFirst) {
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    float product[16];
    multiplyMatrices(scale, translate, product);
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1};
    expectNear(product, expected, 16, 0);
}

} // namespace
