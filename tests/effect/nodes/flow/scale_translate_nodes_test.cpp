// The scale and translation nodes' matrices, how they chain, and the identity that damaged values
// give.

#include "matrix_node_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace scale_translate_nodes_test {

using namespace MatrixNodeTest;

namespace {

// Every node built in these tests keeps its value in this one slot, as a float or a vector, so
// both helpers below write here.
constexpr std::uint32_t amount = ScaleTranslateOpNodeSlots::amount;

std::unique_ptr<Node> withFloat(const char* key, float value) {
    auto node = makeNode(key);
    setFloat(*node, amount, value);
    return node;
}

std::unique_ptr<Node> withVector(const char* key, const Vector3& value) {
    auto node = makeNode(key);
    setVector(*node, amount, value);
    return node;
}

TEST(ScaleTranslateNodes, EachNodeGivesItsScaleOrTranslation) {
    const struct {
        std::unique_ptr<Node> node;
        Matrix4 expected;
    } cases[] = {
        {withVector("matrix.scale", {2, -3, 0}), scaleMatrix(2, -3, 0)},
        {withFloat("matrix.scale.x", 2), scaleMatrix(2, 1, 1)},
        {withFloat("matrix.scale.y", -1), scaleMatrix(1, -1, 1)},
        {withFloat("matrix.scale.z", 0), scaleMatrix(1, 1, 0)},
        {withFloat("matrix.scale.uniform", 5), scaleMatrix(5, 5, 5)},
        {withVector("matrix.xlate", {1, 2, 3}), translationMatrix(1, 2, 3)},
        {withFloat("matrix.xlate.x", 4), translationMatrix(4, 0, 0)},
        {withFloat("matrix.xlate.y", -4), translationMatrix(0, -4, 0)},
        {withFloat("matrix.xlate.z", 0.5f), translationMatrix(0, 0, 0.5f)},
    };
    // The type key in the message tells the nine cases apart when a matrix differs.
    for (const auto& c : cases)
        EXPECT_EQ(matrixOf(*c.node), c.expected) << c.node->typeKey();
}

// The node multiplies the matrix it is given on the right, so a point is scaled first and
// translated last. Here (1, 1, 1) becomes (2, 2, 2) and then (3, 4, 5). The other order would give
// (4, 6, 8) and would move the origin to (2, 4, 6).
TEST(ScaleTranslateNodes, AScaleAfterATranslationActsAboutTheTranslatedPoint) {
    const Matrix4 m = transformed(*withFloat("matrix.scale.uniform", 2),
                                  matrixOf(*withVector("matrix.xlate", {1, 2, 3})));
    EXPECT_EQ(transformPoint(m, 0, 0, 0), (std::array<float, 4>{1, 2, 3, 1}));
    EXPECT_EQ(transformPoint(m, 1, 1, 1), (std::array<float, 4>{3, 4, 5, 1}));
}

TEST(ScaleTranslateNodes, NonFiniteValuesLeaveTheMatrixAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A matrix other than the identity is needed here: a node that overwrote its argument with the
    // identity, instead of leaving it alone, would fail the comparisons.
    const Matrix4 m = product(translationMatrix(1, 2, 3), scaleMatrix(2, 3, 4));
    // One bad component is enough to turn off the whole vector.
    EXPECT_EQ(transformed(*withVector("matrix.scale", {1, nan, 1}), m), m);
    EXPECT_EQ(transformed(*withFloat("matrix.scale.uniform", inf), m), m);
    EXPECT_EQ(transformed(*withVector("matrix.xlate", {0, 0, -inf}), m), m);
    EXPECT_EQ(transformed(*withFloat("matrix.xlate.y", nan), m), m);
}

} // namespace

} // namespace scale_translate_nodes_test
