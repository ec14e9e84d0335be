// The rotation nodes' matrices: axis, Euler and pivot rotations, axis normalisation, and the
// identity that damaged values give.

#include "matrix_node_support.h"

#include "effect/core/math/rotation_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rotation_nodes_test {

using namespace MatrixNodeTest;

namespace {

// Turns the rotation nodes by chosen angles and compares their matrices with rotationMatrix, with
// products written out by hand, or with a pivot that must stay put. The helpers turned and euler
// make a node by key and set its angles; a test that needs an axis or a pivot sets it afterwards
// by slot. Up to the last test the matrices are read from the identity through matrixOf. The last
// one hands over a matrix of its own, to see that unusable values leave it untouched.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// A node of the key with its angle property (index 0 in every rotation node) set.
std::unique_ptr<Node> turned(const char* key, float degrees) {
    auto node = makeNode(key);
    setFloat(*node, 0, degrees);
    return node;
}

// All three angles sit in one vector property as x, y, z, whichever order the node multiplies them
// in.
std::unique_ptr<Node> euler(const char* key, const Vector3& degrees) {
    auto node = makeNode(key);
    setVector(*node, EulerRotateOpNodeSlots::angles, degrees);
    return node;
}

TEST(RotationNodes, RotateZBy90MapsXOntoY) {
    // The first column, (0, 1, 0), is where x goes. The comparison allows a tolerance because the
    // cosine of 90 degrees in float radians is not exactly 0.
    EXPECT_TRUE(matricesNear(matrixFromRows({0, -1, 0, 1, 0, 0, 0, 0, 1}),
                             matrixOf(*turned("matrix.rotate.z", 90))));
}

TEST(RotationNodes, SingleAxisNodesTurnAboutTheirAxis) {
    const struct {
        const char* key;
        Vector3 axis;
    } cases[] = {{"matrix.rotate.x", {1, 0, 0}}, {"matrix.rotate.y", {0, 1, 0}},
                 {"matrix.rotate.z", {0, 0, 1}}, {"rotate.origin.x", {1, 0, 0}},
                 {"rotate.origin.y", {0, 1, 0}}, {"rotate.origin.z", {0, 0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The rotate.origin nodes match the plain rotation here because their pivot is still at
        // its default, the origin.
        EXPECT_EQ(matrixOf(*turned(c.key, 33)), rotationMatrix(33, c.axis));
        // Angles are neither wrapped nor clamped: a full turn is the identity.
        EXPECT_TRUE(matricesNear(identityMatrix4, matrixOf(*turned(c.key, 360))));
    }
}

TEST(RotationNodes, TheFreeAxisCountsByItsDirectionAlone) {
    const auto reference = turned("matrix.rotate", 50);
    const Matrix4 aboutZ = matrixOf(*reference); // default axis (0, 0, 1)
    // Normalising (0, 0, 5) gives (0, 0, 1) again, so the matrix must not change at all.
    setVector(*reference, RotateOpNodeSlots::axis, {0, 0, 5});
    EXPECT_EQ(matrixOf(*reference), aboutZ);
    setVector(*reference, RotateOpNodeSlots::axis, {0, 0, -1});
    // Turning by 50 degrees about the reversed axis is the same as turning by -50 about z.
    EXPECT_TRUE(matricesNear(matrixOf(*turned("matrix.rotate.z", -50)), matrixOf(*reference)));
    setVector(*reference, RotateOpNodeSlots::axis, {2, 2, 1});
    // The axis (2, 2, 1) has length 3, the root of 4 + 4 + 1, hence the thirds.
    EXPECT_EQ(matrixOf(*reference), rotationMatrix(50, {2.0f / 3, 2.0f / 3, 1.0f / 3}));
}

TEST(RotationNodes, EulerOrdersMultiplyTheAxisRotationsBothWays) {
    const float a = 30 * degreesToRadians, b = 40 * degreesToRadians, c = 50 * degreesToRadians;
    const float cx = std::cos(a), sx = std::sin(a), cy = std::cos(b), sy = std::sin(b),
                cz = std::cos(c), sz = std::sin(c);
    // Rx x Ry x Rz and Rz x Ry x Rx, written out.
    const Matrix4 xyz =
        matrixFromRows({cy * cz, -cy * sz, sy, sx * sy * cz + cx * sz, cx * cz - sx * sy * sz,
                        -sx * cy, sx * sz - cx * sy * cz, sx * cz + cx * sy * sz, cx * cy});
    const Matrix4 zyx =
        matrixFromRows({cy * cz, sx * sy * cz - cx * sz, cx * sy * cz + sx * sz, cy * sz,
                        cx * cz + sx * sy * sz, cx * sy * sz - sx * cz, -sy, sx * cy, cx * cy});
    // With column vectors the rightmost factor acts first, so the xyz node turns about z before y
    // and x, and the zyx node the other way round.
    EXPECT_TRUE(matricesNear(xyz, matrixOf(*euler("matrix.rotate.xyz", {30, 40, 50}))));
    EXPECT_TRUE(matricesNear(zyx, matrixOf(*euler("matrix.rotate.zyx", {30, 40, 50}))));
    // Guards the two checks above: if both orders gave nearly the same matrix for these angles,
    // nodes with swapped orders would pass too.
    EXPECT_FALSE(matricesNear(xyz, zyx, 1e-3f));
}

TEST(RotationNodes, EulerOrdersAgreeWithOneAngle) {
    const char* const singles[] = {"matrix.rotate.x", "matrix.rotate.y", "matrix.rotate.z"};
    for (int axis = 0; axis < 3; ++axis) {
        // Puts 90 at the chosen axis and 0 at the others, for example (0, 90, 0) for y. With two
        // of the rotations being the identity, the order no longer matters.
        const Vector3 angles = axisVector(static_cast<CoordinateAxis>(axis), 90, 0);
        const Matrix4 single = matrixOf(*turned(singles[axis], 90));
        EXPECT_EQ(matrixOf(*euler("matrix.rotate.xyz", angles)), single) << singles[axis];
        EXPECT_EQ(matrixOf(*euler("matrix.rotate.zyx", angles)), single) << singles[axis];
    }
}

TEST(RotationNodes, PivotRotationsKeepTheirOriginInPlace) {
    const Vector3 origin = {1, -2, 3};
    auto free = turned("rotate.origin", 70);
    setVector(*free, OriginRotateOpNodeSlots::axis, {1, 1, 0});
    setVector(*free, OriginRotateOpNodeSlots::origin, origin);
    auto aboutZ = turned("rotate.origin.z", 70);
    setVector(*aboutZ, OriginAxisRotateOpNodeSlots::origin, origin);
    for (Node* node : {free.get(), aboutZ.get()}) {
        // A rotation about a pivot is a shift of the pivot to the origin, the turn, and the shift
        // back, so the pivot itself maps to itself.
        const std::array<float, 4> image = transformPoint(matrixOf(*node), 1, -2, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(image[i], origin[i], 1e-6) << node->typeKey() << " component " << i;
    }
    // About z the fourth column is (o.x (1 - c) + o.y s, o.y (1 - c) - o.x s, 0, 1).
    const float c = std::cos(70 * degreesToRadians), s = std::sin(70 * degreesToRadians);
    const Matrix4 m = matrixOf(*aboutZ);
    // With c = 0.342 and s = 0.940 this is about 0.658 - 1.879 = -1.221, and the y entry below is
    // about -1.316 - 0.940 = -2.256.
    EXPECT_NEAR(m[12], 1 * (1 - c) + -2 * s, 1e-6);
    EXPECT_NEAR(m[13], -2 * (1 - c) - 1 * s, 1e-6);
    // A turn about z moves nothing along z, so the pivot's z of 3 cancels out.
    EXPECT_EQ(m[14], 0);
}

TEST(RotationNodes, PivotAtTheOriginIsThePlainRotation) {
    auto pivot = turned("rotate.origin", 25);
    auto plain = turned("matrix.rotate", 25);
    // The axis has length 5 and is normalised to (0.6, 0, 0.8) in both nodes.
    setVector(*pivot, OriginRotateOpNodeSlots::axis, {3, 0, 4});
    setVector(*plain, RotateOpNodeSlots::axis, {3, 0, 4});
    EXPECT_EQ(matrixOf(*pivot), matrixOf(*plain));
}

// A damaged file's value makes the node the identity: the caller's matrix stays as it is.
TEST(RotationNodes, NonFiniteValuesAndZeroAxesLeaveTheMatrixAlone) {
    // Deliberately not the identity: a node that replaced the caller's matrix, as matrix.id does,
    // would fail here.
    const Matrix4 m = product(translationMatrix(1, 2, 3), scaleMatrix(2, 3, 4));
    const struct {
        const char* what;
        std::unique_ptr<Node> node;
    } cases[] = {
        {"NaN angle", turned("matrix.rotate.y", nan)},
        {"infinite angle", turned("rotate.origin.x", -inf)},
        {"NaN Euler angle", euler("matrix.rotate.xyz", {10, nan, 20})},
        {"infinite Euler angle", euler("matrix.rotate.zyx", {inf, 0, 0})},
        {"zero axis",
         [] {
             auto node = turned("matrix.rotate", 30);
             // A zero axis has no direction and cannot be normalised, even though each of its
             // components is finite.
             setVector(*node, RotateOpNodeSlots::axis, {0, 0, 0});
             return node;
         }()},
        {"NaN axis",
         [] {
             auto node = turned("rotate.origin", 30);
             setVector(*node, OriginRotateOpNodeSlots::axis, {nan, 1, 0});
             return node;
         }()},
        {"infinite pivot",
         [] {
             auto node = turned("rotate.origin.y", 30);
             // Moving the pivot along y would not alter a turn about y, yet one infinite component
             // still makes the whole node the identity.
             setVector(*node, OriginAxisRotateOpNodeSlots::origin, {0, inf, 0});
             return node;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transformed(*c.node, m), m) << c.what;
}

} // namespace

} // namespace rotation_nodes_test
