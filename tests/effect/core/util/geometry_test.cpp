// The geometry aids: a box against the clip volume, mirror matrices, the reach of a light frustum
// and slices through a light volume.

#include "effect/core/util/clip_volume.h"
#include "effect/core/util/light_frustum.h"
#include "effect/core/util/reflection_matrix.h"
#include "effect/core/util/volume_slices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace geometry_test {

namespace {

using namespace Kyed::Effect::Util;
using Kyen::Vec3;

const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Vec3 transform(const float m[16], const Vec3& p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

void expectNear(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(BoxInClipVolume, IsFalseOnlyWhenAllCornersLieOutsideOnePlane) {
    const struct {
        const char* what;
        float low[4];
        float high[4];
        bool visible;
    } cases[] = {
        {"unit cube at the origin", {-0.5f, -0.5f, -0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, true},
        {"moved by 5 along x", {4.5f, -0.5f, -0.5f, 1}, {5.5f, 0.5f, 0.5f, 1}, false},
        {"side 10 around the origin", {-5, -5, -5, 1}, {5, 5, 5, 1}, true},
        {"behind the far plane", {-0.5f, -0.5f, 2, 1}, {0.5f, 0.5f, 3, 1}, false},
        {"below the volume", {-0.5f, -9, -0.5f, 1}, {0.5f, -2, 0.5f, 1}, false},
        {"across the near plane", {-0.5f, -0.5f, -3, 1}, {0.5f, 0.5f, 0, 1}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boxInClipVolume(c.low, c.high, identity), c.visible) << c.what;
}

TEST(BoxInClipVolume, TransformsTheCornersByTheMatrix) {
    // A translation by 5 along x brings the moved cube back into the volume.
    const float back[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 0, 0, 1};
    const float low[4] = {4.5f, -0.5f, -0.5f, 1};
    const float high[4] = {5.5f, 0.5f, 0.5f, 1};
    EXPECT_TRUE(boxInClipVolume(low, high, back));
}

TEST(BoxInClipVolume, CountsABoxAcrossACornerOfTheVolumeAsVisible) {
    // Turned by 45 degrees about z, the volume has a corner at x = sqrt(2) on the x axis. The box
    // beyond it has, for every plane, a corner inside, but no point inside the volume.
    const float c = 0.70710678f;
    const float turned[16] = {c, c, 0, 0, -c, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float low[4] = {1.45f, -0.5f, -0.5f, 1};
    const float high[4] = {3, 0.5f, 0.5f, 1};
    EXPECT_TRUE(boxInClipVolume(low, high, turned));
    const float farLow[4] = {2.5f, -0.5f, -0.5f, 1};
    EXPECT_FALSE(boxInClipVolume(farLow, high, turned));
}

TEST(PointsInClipVolume, AgreeWithTheBoxOfTheSameCorners) {
    const float c = 0.70710678f;
    const float turned[16] = {c, c, 0, 0, -c, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float boxes[][2][3] = {{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                                 {{4.5f, -0.5f, -0.5f}, {5.5f, 0.5f, 0.5f}},
                                 {{-0.5f, -0.5f, 2}, {0.5f, 0.5f, 3}},
                                 {{1.45f, -0.5f, -0.5f}, {3, 0.5f, 0.5f}},
                                 {{2.5f, -0.5f, -0.5f}, {3, 0.5f, 0.5f}}};
    for (const float* m : {identity, turned}) {
        for (const auto& box : boxes) {
            float points[24];
            for (int i = 0; i < 8; ++i) {
                for (int axis = 0; axis < 3; ++axis)
                    points[3 * i + axis] = box[(i >> axis) & 1][axis];
            }
            const float low[4] = {box[0][0], box[0][1], box[0][2], 1};
            const float high[4] = {box[1][0], box[1][1], box[1][2], 1};
            EXPECT_EQ(pointsInClipVolume(points, 8, m), boxInClipVolume(low, high, m))
                << box[0][0] << " " << box[1][0];
        }
    }
    EXPECT_FALSE(pointsInClipVolume(nullptr, 0, identity));
}

TEST(ReflectionMatrix, MirrorsAcrossThePlaneOfThreePoints) {
    float m[16];
    reflectionMatrix(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    expectNear(transform(m, {1, 2, 3}), {1, 2, -3});
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[15], 1.0f);

    // The plane z = 2: points on it stay, others go to the other side.
    reflectionMatrix(m, {0, 0, 2}, {1, 0, 2}, {0, 1, 2});
    expectNear(transform(m, {5, 6, 2}), {5, 6, 2});
    expectNear(transform(m, {1, 1, 5}), {1, 1, -1});
}

TEST(ReflectionMatrix, PointsOnALineGiveNoNaN) {
    float m[16];
    reflectionMatrix(m, {0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    for (float value : m)
        EXPECT_FALSE(std::isnan(value));
}

TEST(VisibleReflectionMatrix, OnlyWhenThePlaneFacesTheEye) {
    // The plane z = -5 in front of the eye at the origin, wound towards it.
    const Vec3 p0{0, 0, -5}, p1{1, 0, -5}, p2{0, 1, -5};
    float out[16] = {};
    ASSERT_TRUE(visibleReflectionMatrix(p0, p1, p2, identity, out));
    expectNear(transform(out, {0, 0, 0}), {0, 0, -10});

    // Wound the other way it faces away: out stays untouched.
    float untouched[16];
    std::fill(untouched, untouched + 16, 7.0f);
    EXPECT_FALSE(visibleReflectionMatrix(p0, p2, p1, identity, untouched));
    EXPECT_EQ(untouched[0], 7.0f);

    // The eye in the plane, and a NaN point, face nothing.
    EXPECT_FALSE(visibleReflectionMatrix({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, identity, untouched));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(visibleReflectionMatrix({nan, 0, -5}, p1, p2, identity, untouched));

    // The modelview decides where the eye is: with the plane moved behind it, it sees the other
    // side.
    const float behind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    EXPECT_TRUE(visibleReflectionMatrix(p0, p2, p1, behind, untouched));
}

TEST(FrustumCornerDistance, ReachesTheCornerOfTheFarPlane) {
    EXPECT_FLOAT_EQ(frustumCornerDistance(10, 45, 1), 10 * std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(frustumCornerDistance(4, 0, 2), 4);
}

// An axis-aligned box from (0, 0, 0) to (2, 1, 4): face 0-3 at z 0, face 4-7 at z 4.
const float box[24] = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0, 0, 0, 4, 2, 0, 4, 2, 1, 4, 0, 1, 4};

TEST(VolumeSlices, AnAxisAlignedBoxIsCutIntoRectanglesCounterClockwise) {
    float points[36];
    ASSERT_EQ(sliceHexahedron(box, 1, points), 4);
    // Counter-clockwise from the corner right of and above the centre.
    const float expected[4][3] = {{2, 1, 1}, {0, 1, 1}, {0, 0, 1}, {2, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(points[3 * i + axis], expected[i][axis]) << i << " " << axis;
    }
}

TEST(VolumeSlices, APlaneThroughAFaceTakesTheMiddlesOfItsEdges) {
    float points[36];
    // z = 0 holds face 0-3 (its four edges give their middles) and touches the four side edges at
    // their ends.
    EXPECT_EQ(sliceHexahedron(box, 0, points), 8);
    EXPECT_EQ(sliceHexahedron(box, 5, points), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(sliceHexahedron(box, nan, points), 0);
}

TEST(VolumeSlices, ClippingKeepsTheInsideInOrderAndCutsTheCrossingEdges) {
    // The unit square at z 3, counter-clockwise, cut by x <= 0.25 (x - 0.25 <= 0).
    const float square[12] = {0, 0, 3, 1, 0, 3, 1, 1, 3, 0, 1, 3};
    const float cut[4] = {1, 0, 0, -0.25f};
    float out[24];
    ASSERT_EQ(clipPolygonToPlane(square, 4, cut, out), 4);
    const float expected[4][3] = {{0, 0, 3}, {0.25f, 0, 3}, {0.25f, 1, 3}, {0, 1, 3}};
    for (int i = 0; i < 4; ++i) {
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(out[3 * i + axis], expected[i][axis]) << i << " " << axis;
    }
    // A plane that keeps all of it, and one that keeps none.
    const float around[4] = {0, 0, 1, -5};
    EXPECT_EQ(clipPolygonToPlane(square, 4, around, out), 4);
    EXPECT_TRUE(std::equal(square, square + 12, out));
    const float beyond[4] = {0, 0, 1, -2};
    EXPECT_EQ(clipPolygonToPlane(square, 4, beyond, out), 0);
}

} // namespace

} // namespace geometry_test
