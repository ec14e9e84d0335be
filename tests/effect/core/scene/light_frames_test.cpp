// The light frames of the shadow-casting lights: where the default directional box, a spot cone
// and a projector frustum (rolled, wider than high) put points of node space in the light's
// shadow space; frames for directions along the up axis and for zero directions; the shadow
// matrix of a moved camera; and the shadow state's values before its light writes them.

#include "tests/effect/core/math/matrix_expectations.h"

#include "effect/core/math/matrix_inverses.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/math/rotation_matrix.h"
#include "effect/core/math/vector_transforms.h"
#include "effect/core/scene/light_frames.h"
#include "effect/core/scene/shadow_map_light_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace light_frames_test {

using namespace Kyed::Effect;

namespace {

// m x (p, 1), divided by w.
std::array<float, 3> project(const Matrix4& m, const Vector3& p) {
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

void expectNear(const std::array<float, 3>& actual, const std::array<float, 3>& expected) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
}

bool orthonormalRotation(const Matrix4& m) {
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += m[4 * k + a] * m[4 * k + b];
            if (std::fabs(sum - (a == b ? 1.0f : 0.0f)) > 1e-5f)
                return false;
        }
    }
    return allFinite(m);
}

TEST(LightFrames, TheDefaultDirectionalBoxMapsItsDepthAndSidesToTheUnitRange) {
    // Direction (0, 0, 1): the light looks down -z; the box runs -10..10 across and -100..100
    // along the light, around the node-space origin.
    const Matrix4 light = product(
        depthBiasMatrix, product(orthoMatrix(-10, 10, -10, 10, -100, 100),
                                 directionalLightView(lightDirection({0, 0, 1}, {0, 0, 1}))));
    struct Case {
        Vector3 point;
        std::array<float, 3> mapped;
    };
    const Case cases[] = {
        {{0, 0, 100}, {0.5f, 0.5f, 0}},  // nearest the light
        {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, // the origin: the middle
        {{0, 0, -100}, {0.5f, 0.5f, 1}}, // farthest
        {{-10, -10, 0}, {0, 0, 0.5f}},   // the box's corner
        {{10, 10, -50}, {1, 1, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point[0] << " " << c.point[1] << " " << c.point[2]);
        expectNear(project(light, c.point), c.mapped);
    }
}

TEST(LightFrames, DirectionalFramesLookAgainstTheirDirection) {
    // The frame's third row is the direction towards the light; points towards it come nearer.
    const Vector3 directions[] = {{1, 0, 1}, {0, 1, 0}, {0, -3, 0}, {0.2f, 5, -1}, {-1, 0, 0}};
    for (const Vector3& raw : directions) {
        SCOPED_TRACE(testing::Message() << raw[0] << " " << raw[1] << " " << raw[2]);
        const Vector3 d = lightDirection(raw, {0, 0, 1});
        const Matrix4 view = directionalLightView(d);
        EXPECT_TRUE(orthonormalRotation(view)) << MatrixTest::describe(view.data());
        const Vector3 towards = transformDirection(view.data(), d);
        expectNear(towards, {0, 0, 1});
    }
}

TEST(LightFrames, ZeroAndUnusableDirectionsFallBack) {
    expectNear(lightDirection({0, 0, 0}, {0, 0, -1}), {0, 0, -1});
    expectNear(lightDirection({0, 0, INFINITY}, {0, 0, 1}), {0, 0, 1});
    expectNear(lightDirection({NAN, 0, 1}, {0, 1, 0}), {0, 1, 0});
    expectNear(lightDirection({0, 3, 4}, {0, 0, 1}), {0, 0.6f, 0.8f});
}

TEST(LightFrames, AimedFramesAlongTheUpAxisTakeTheirSideFromMinusZ) {
    for (const Vector3 d : {Vector3{0, 1, 0}, Vector3{0, -1, 0}}) {
        const Matrix4 toNode = aimedLightToNode({1, 2, 3}, d);
        EXPECT_TRUE(orthonormalRotation(toNode)) << MatrixTest::describe(toNode.data());
        // The third column is -d, the fourth the position.
        expectNear({toNode[8], toNode[9], toNode[10]}, {-d[0], -d[1], -d[2]});
        expectNear({toNode[12], toNode[13], toNode[14]}, {1, 2, 3});
    }
}

TEST(LightFrames, ASpotConeSpansItsCutOffFromNearToFar) {
    // A spot at (0, 0, 5) shining down -z with a 45-degree cut-off, near 1, far 9.
    const Matrix4 toNode = aimedLightToNode({0, 0, 5}, {0, 0, -1});
    const Matrix4 light = product(perspectiveMatrix(2 * 45.0f, 1, 1, 9), rigidInverse(toNode));
    expectNear(project(light, {0, 0, 4}), {0, 0, -1});
    expectNear(project(light, {0, 0, -4}), {0, 0, 1});
    // At distance 2 the cone's edge lies 2 aside.
    const std::array<float, 3> edge = project(light, {2, 0, 3});
    EXPECT_NEAR(edge[0], 1, 1e-5f);
    EXPECT_NEAR(edge[1], 0, 1e-5f);
    // The view is the rigid inverse written out: rows (s, -s.p), (u, -u.p), (-d, d.p).
    const Matrix4 view = rigidInverse(toNode);
    EXPECT_TRUE(MatrixTest::matricesNear(
        std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}.data(), view.data(),
        1e-6f));
}

TEST(LightFrames, AProjectorRolledAQuarterTurnWithAspectTwo) {
    // A projector at the origin looking down -z: unrolled, light x is node x and light y node y.
    const Matrix4 projection = perspectiveMatrix(90, 2, 1, 10);
    const Matrix4 plain =
        product(projection, rigidInverse(aimedLightToNode({0, 0, 0}, {0, 0, -1})));
    // The field of view is the vertical one: at distance 1 the frustum reaches 1 up and 2 across.
    expectNear(project(plain, {2, 0, -1}), {1, 0, -1});
    expectNear(project(plain, {0, 1, -1}), {0, 1, -1});
    // Rolled by 90 degrees, the picture's x axis is node y and its y axis node -x.
    const Matrix4 toNode = aimedLightToNode({0, 0, 0}, {0, 0, -1}, 90);
    expectNear({toNode[0], toNode[1], toNode[2]}, {0, 1, 0});
    expectNear({toNode[4], toNode[5], toNode[6]}, {-1, 0, 0});
    const Matrix4 rolled = product(projection, rigidInverse(toNode));
    expectNear(project(rolled, {0, 2, -1}), {1, 0, -1});
    expectNear(project(rolled, {-1, 0, -1}), {0, 1, -1});
}

TEST(LightFrames, TheShadowMatrixUndoesTheModelviewOfThePass) {
    // A camera turned and moved: eye coordinates of a node-space point reach the same light
    // coordinates as the point itself.
    const Matrix4 light = product(depthBiasMatrix, orthoMatrix(-2, 2, -2, 2, -3, 3));
    Matrix4 modelview = rotationMatrix(30, {0, 1, 0});
    modelview[12] = 1;
    modelview[13] = -2;
    modelview[14] = -7;
    const Matrix4 shadow = eyeToLight(light, modelview.data());
    const Vector3 point = {0.5f, -1, 2};
    const Vector3 eye = transformPoint(modelview.data(), point);
    expectNear(project(shadow, eye), project(light, point));
}

TEST(LightFrames, TheBiasMapsClipSpaceToTheUnitCube) {
    expectNear(project(depthBiasMatrix, {-1, -1, -1}), {0, 0, 0});
    expectNear(project(depthBiasMatrix, {1, 1, 1}), {1, 1, 1});
    expectNear(project(depthBiasMatrix, {0, 0.5f, -0.5f}), {0.5f, 0.75f, 0.25f});
}

TEST(ShadowMapLightStates, AFreshStateCastsAShadowWithoutAMapYet) {
    const ShadowMapLightState<SpotLightState> spot;
    EXPECT_TRUE(spot.hasDepthMap());
    EXPECT_EQ(spot.depthMap(), nullptr);
    EXPECT_EQ(spot.depthBlur(), 0u);
    EXPECT_EQ(spot.depthInterval(), 0.0f);
    EXPECT_TRUE(MatrixTest::matricesNear(identityMatrix4.data(), spot.shadowPreMatrix(), 0));
    // The spot's own values stay those of a plain spot state.
    EXPECT_EQ(spot.lightType(), 2);
    EXPECT_EQ(spot.spotCosCutoff(), SpotLightState::defaultCosCutoff);
    const ShadowMapLightState<ProjectorLightState> projector;
    EXPECT_TRUE(projector.hasProjectorImage());
    EXPECT_EQ(projector.lightType(), 1);
    ShadowMapLightState<DirLightState> directional;
    directional.setDepthBlur(2);
    Matrix4 shadow = identityMatrix4;
    shadow[12] = 3;
    directional.setShadowMatrix(shadow);
    EXPECT_EQ(directional.depthBlur(), 2u);
    EXPECT_EQ(directional.shadowPreMatrix()[12], 3.0f);
    EXPECT_EQ(directional.depthInterval(), 0.0f); // no map: no interval
}

} // namespace

} // namespace light_frames_test
