/*
 * Gathers sixteen number properties into one matrix and multiplies it onto the right of the GL
 * matrix or of a caller's array. Both paths go through finiteMatrix, whose result decides whether
 * anything is multiplied at all.
 */
#include "effect/nodes/flow/matrix_multiply_node.h"

#include "effect/core/graph/node_registration.h"
#include "gfx/binding/gl_api.h"

namespace Kyed::Effect {

namespace {

// The slot is computed at run time, so the property comes back as a general type; the cast holds
// because all sixteen are float properties.
FloatPropBase& elementProp(MultiplyOpNode& node, std::uint32_t row, std::uint32_t column) {
    return static_cast<FloatPropBase&>(
        *node.dynamicProp(MultiplyOpNodeSlots::element(row, column)));
}

} // namespace

MultiplyOpNode::MultiplyOpNode() {
    for (std::uint32_t row = 0; row < 4; ++row) {
        for (std::uint32_t column = 0; column < 4; ++column)
            elementProp(*this, row, column).init("", row == column ? 1.0f : 0.0f);
    }
}

bool MultiplyOpNode::finiteMatrix(Matrix4& out) {
    for (std::uint32_t row = 0; row < 4; ++row) {
        // Transposes from rows to columns: row 0, column 3 is read from property 3 and stored at
        // out[12], the x translation.
        for (std::uint32_t column = 0; column < 4; ++column)
            out[4 * column + row] = elementProp(*this, row, column).value();
    }
    return allFinite(out);
}

void MultiplyOpNode::apply() {
    Matrix4 m;
    if (finiteMatrix(m))
        glMultMatrixf(m.data());
}

void MultiplyOpNode::transform(float matrix[16]) {
    Matrix4 m;
    if (finiteMatrix(m))
        multiplyRight(matrix, m);
}

void registerMultiplyOpNode(NodeRegistry& registry) {
    registerNodeClasses<MultiplyOpNode>(registry);
}

} // namespace Kyed::Effect
