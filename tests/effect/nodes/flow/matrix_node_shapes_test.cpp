// Every matrix node class as the registry makes it: names, stream, inputs, properties and the
// matrix of its default property values.

#include "matrix_node_support.h"

#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/stream_type.h"
#include "gfx/state/gl_state_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace matrix_node_shapes_test {

using namespace MatrixNodeTest;

namespace {

// Keeps the expected outward shape of the matrix nodes in a table and holds freshly made nodes
// against it. expectCommonShape checks names, counts, properties and inputs, and matrixOf then
// gives the matrix of the untouched properties. The perspective and application nodes have tests
// of their own, as one depends on the global viewport cache and the other yields a scene instead
// of a matrix. The last test takes its keys from the same table, so a new row is checked against
// the registry's categories as well.
struct Shape {
    const char* key;
    const char* label;
    std::uint32_t inputs; // each unnamed, with exactly one sink
    std::uint32_t dynamicProps;
    Matrix4 defaultMatrix;
};

const Matrix4 identity = identityMatrix4;

// Default matrices are compared exactly, without a tolerance. The ortho row follows from a box
// from -1 to 1 on each axis: x and y keep their scale, and z gets -2 / (far - near) = -2 / 2 = -1.
// The cube faces are given as the rows of their 3x3 part.
const Shape matrixShapes[] = {
    {"matrix.rotate", "rotate", 0, 2, identity},
    {"matrix.rotate.x", "rot.x", 0, 1, identity},
    {"matrix.rotate.y", "rot.y", 0, 1, identity},
    {"matrix.rotate.z", "rot.z", 0, 1, identity},
    {"matrix.rotate.xyz", "rot.xyz", 0, 1, identity},
    {"matrix.rotate.zyx", "rot.zyx", 0, 1, identity},
    {"rotate.origin", "rotate", 0, 3, identity},
    {"rotate.origin.x", "rot.x", 0, 2, identity},
    {"rotate.origin.y", "rot.y", 0, 2, identity},
    {"rotate.origin.z", "rot.z", 0, 2, identity},
    {"matrix.scale", "scale", 0, 1, identity},
    {"matrix.scale.x", "scale.x", 0, 1, identity},
    {"matrix.scale.y", "scale.y", 0, 1, identity},
    {"matrix.scale.z", "scale.z", 0, 1, identity},
    {"matrix.scale.uniform", "scale", 0, 1, identity},
    {"matrix.xlate", "xlate", 0, 1, identity},
    {"matrix.xlate.x", "xlate.x", 0, 1, identity},
    {"matrix.xlate.y", "xlate.y", 0, 1, identity},
    {"matrix.xlate.z", "xlate.z", 0, 1, identity},
    {"matrix.id", "id", 0, 0, identity},
    {"matrix-op-mult", "mult", 0, 16, identity},
    {"matrix.invert.ortho", "invert", 1, 0, identity}, // without a source
    {"matrix.invert.affine", "invert", 1, 0, identity},
    {"matrix.ortho", "ortho", 0, 6, scaleMatrix(1, 1, -1)},
    {"cube.px", "cube.px", 0, 0, matrixFromRows({0, 0, -1, 0, -1, 0, -1, 0, 0})},
    {"cube.nx", "cube.nx", 0, 0, matrixFromRows({0, 0, 1, 0, -1, 0, 1, 0, 0})},
    {"cube.py", "cube.py", 0, 0, matrixFromRows({1, 0, 0, 0, 0, 1, 0, -1, 0})},
    {"cube.ny", "cube.ny", 0, 0, matrixFromRows({1, 0, 0, 0, 0, -1, 0, 1, 0})},
    {"cube.pz", "cube.pz", 0, 0, matrixFromRows({1, 0, 0, 0, -1, 0, 0, 0, -1})},
    {"cube.nz", "cube.nz", 0, 0, matrixFromRows({-1, 0, 0, 0, -1, 0, 0, 0, 1})},
};

// The ASSERTs on the counts keep the loops below from reaching for a property or input that is not
// there. They leave only this helper, so the calling test still runs its remaining checks.
void expectCommonShape(Node& node, const char* key, const char* label, std::uint32_t inputs,
                       std::uint32_t dynamicProps) {
    EXPECT_STREQ(node.typeKey(), key);
    EXPECT_STREQ(node.label(), label);
    // A new node is named after its label.
    EXPECT_STREQ(node.name(), label);
    EXPECT_EQ(node.formatVersion(), 0);
    EXPECT_EQ(node.staticPropCount(), 0u);
    ASSERT_EQ(node.dynamicPropCount(), dynamicProps);
    // The properties carry no names, which is why the tests address them by slot number.
    for (std::uint32_t i = 0; i < dynamicProps; ++i)
        EXPECT_STREQ(node.dynamicProp(i)->name(), "") << i;
    ASSERT_EQ(node.inputCount(), inputs);
    for (std::uint32_t i = 0; i < inputs; ++i) {
        const Input& input = *node.input(i);
        EXPECT_STREQ(input.name(), "") << i;
        EXPECT_EQ(input.minSinks(), 1) << i;
        EXPECT_EQ(input.maxSinks(), 1) << i;
        // The one required sink exists from the start, so connect can use sink 0 without adding it
        // first.
        EXPECT_EQ(input.sinkCount(), 1u) << i;
    }
}

TEST(MatrixNodeShapes, MatrixSourcesWithTheirNamesPropertiesAndDefaultMatrices) {
    for (const Shape& shape : matrixShapes) {
        // The helper's own messages give at most an index, so the trace adds which row failed.
        SCOPED_TRACE(shape.key);
        const auto node = makeNode(shape.key);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->streamType(), streamTypeOf<StreamType_matrix>());
        expectCommonShape(*node, shape.key, shape.label, shape.inputs, shape.dynamicProps);
        EXPECT_EQ(matrixOf(*node), shape.defaultMatrix);
    }
}

TEST(MatrixNodeShapes, PerspectiveDefaultsTakeTheCachedViewportsAspect) {
    const GlStateCache::Box saved = glStateCache.viewport;
    // Set before the matrix is asked for, since the default aspect falls back to this viewport:
    // 1280 / 720 = 1.7777778.
    glStateCache.viewport = {0, 0, 1280, 720};
    const auto node = makeNode("matrix.perspex");
    expectCommonShape(*node, "matrix.perspex", "perspex", 0, 4);
    const Matrix4 m = matrixOf(*node);
    // The default field of view is 70 degrees, so half of it goes into the cotangent. The depth
    // entries below belong to near 0.1 and far 10: -(10 + 0.1) / (10 - 0.1) = -1.020202 and -2 *
    // 10 * 0.1 / 9.9 = -0.2020202.
    const float e = 1 / std::tan(35 * degreesToRadians);
    // By columns.
    const Matrix4 expected = {e / 1.7777778f,
                              0,
                              0,
                              0, //
                              0,
                              e,
                              0,
                              0, //
                              0,
                              0,
                              -1.020202f,
                              -1, //
                              0,
                              0,
                              -0.2020202f,
                              0};
    EXPECT_TRUE(matricesNear(expected, m));
    glStateCache.viewport = saved;
}

TEST(MatrixNodeShapes, MatrixApplicationIsASceneSource) {
    const auto node = makeNode("matrix.apply");
    EXPECT_EQ(node->streamType(), streamTypeOf<StreamType_scene>());
    expectCommonShape(*node, "matrix.apply", "matrix", 2, 0);
    // Both inputs are unnamed, so their stream types are what tells the matrix slot from the scene
    // slot.
    EXPECT_EQ(node->input(MatrixApplyNodeSlots::matrix)->streamType(),
              streamTypeOf<StreamType_matrix>());
    EXPECT_EQ(node->input(MatrixApplyNodeSlots::scene)->streamType(),
              streamTypeOf<StreamType_scene>());
}

// Every key somewhere in a category tree.
void collectListedKeys(const std::map<std::string, NodeRegistry::Category>& tree,
                       std::set<std::string>& keys) {
    for (const auto& [name, category] : tree) {
        // A category with an empty key only groups others. One with a key may have children too,
        // so the descent below happens in both cases.
        if (!category.key.empty())
            keys.insert(category.key);
        collectListedKeys(category.children, keys);
    }
}

TEST(MatrixNodeShapes, EveryKeyIsUnlistedAndOlderKeysMakeTheCurrentClass) {
    // A registry of its own, because makeNode keeps its registry to itself and this test needs
    // categories and contains.
    NodeRegistry registry;
    registerAllNodes(registry);
    std::set<std::string> listed;
    collectListedKeys(registry.categories(), listed);
    // These two have no row in the table and are added by hand.
    std::vector<std::string> keys = {"matrix.apply", "matrix.perspex"};
    for (const Shape& shape : matrixShapes)
        keys.push_back(shape.key);
    const std::vector<std::pair<std::string, std::string>> olderKeys = {
        {"matrix-op-apply", "matrix.apply"},
        {"matrix-op-rotate", "matrix.rotate"},
        {"matrix-op-rotate-zyx", "matrix.rotate.zyx"},
        {"matrix-op-scale-u", "matrix.scale.uniform"},
        {"matrix-op-xlate-z", "matrix.xlate.z"},
        {"matrix-op-id", "matrix.id"},
        {"mx-invert", "matrix.invert.ortho"},
    };
    for (const auto& [older, current] : olderKeys) {
        // The node reports the current key, not the older one it was asked for by.
        EXPECT_STREQ(registry.create(older)->typeKey(), current.c_str()) << older;
        keys.push_back(older);
    }
    for (const std::string& key : keys) {
        EXPECT_TRUE(registry.contains(key)) << key;
        // The key can be made but does not appear anywhere in the category tree; this holds for
        // the older keys too.
        EXPECT_EQ(listed.count(key), 0u) << key;
    }
}

} // namespace

} // namespace matrix_node_shapes_test
