#include "effect/shader/scene_matrices.h"

#include "effect/core/math/matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scene_matrices_test {

namespace {

using namespace Kyed::Effect::Util;

// The estimates behind the normal transform carry about 12 bits.
constexpr float estimateTolerance = 1e-3f;

void expectNear(const float* actual, const float* expected, int count, float tolerance) {
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

TEST(SceneMatrices, NormalTransformOfTheIdentityIsTheIdentity) {
    const NormalTransform normal = normalTransform(Kyed::Effect::identityMatrix4.data());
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

} // namespace

} // namespace scene_matrices_test
