#pragma once
// Test support for the matrix nodes: making them by key, typed setters of their properties, and
// their matrices.

#include "tests/effect/core/math/matrix_expectations.h"

#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "effect/nodes/flow/matrix_apply_node.h"
#include "effect/nodes/flow/matrix_cube_face_nodes.h"
#include "effect/nodes/flow/matrix_identity_node.h"
#include "effect/nodes/flow/matrix_invert_nodes.h"
#include "effect/nodes/flow/matrix_multiply_node.h"
#include "effect/nodes/flow/matrix_projection_nodes.h"
#include "effect/nodes/flow/rotation_nodes.h"
#include "effect/nodes/flow/scale_translate_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace MatrixNodeTest {

using namespace Kyed::Effect;
using namespace MatrixTest;

// A new node of the key, from the registry of every family.
inline std::unique_ptr<Node> makeNode(const std::string& key) {
    static const std::unique_ptr<NodeRegistry> registry = [] {
        auto filled = std::make_unique<NodeRegistry>();
        registerAllNodes(*filled);
        return filled;
    }();
    std::unique_ptr<Node> node = registry->create(key);
    EXPECT_NE(node, nullptr) << key;
    return node;
}

inline MatrixSource& matrixSource(Node& node) {
    return dynamic_cast<MatrixSource&>(node);
}

inline void setFloat(Node& node, std::uint32_t slot, float value) {
    dynamic_cast<FloatPropBase&>(*node.dynamicProp(slot)).setValue(value);
}

inline void setVector(Node& node, std::uint32_t slot, const Vector3& value) {
    dynamic_cast<VectorPropBase<3>&>(*node.dynamicProp(slot)).setValue(value);
}

// m x the node's matrix.
inline Matrix4 transformed(Node& node, Matrix4 m) {
    matrixSource(node).transform(m.data());
    return m;
}

// The node's matrix: its transform of the identity.
inline Matrix4 matrixOf(Node& node) {
    return transformed(node, identityMatrix4);
}

// Connects source into the first sink of the node's input.
inline void connect(Node& node, std::uint32_t input, Node& source) {
    ASSERT_TRUE(source.connect(node.input(input)->sink(0)));
}

// Appends a sink holding source to a sequence.
inline void append(Node& seq, Node& source) {
    Input& input = *seq.input(SeqNodeSlots::sequence);
    ASSERT_TRUE(input.addSink());
    ASSERT_TRUE(source.connect(input.sink(input.sinkCount() - 1)));
}

} // namespace MatrixNodeTest
