#pragma once
// The identity node: a matrix operation that discards the matrices before it in a chain.

#include "effect/nodes/flow/matrix_op_node.h"

namespace Kyed::Effect {

class NodeRegistry;

class IdentityOpNode : public MatrixOpNodeImpl<> {
public:
    static constexpr const char* key = "matrix.id";
    static constexpr const char* olderKeys[] = {"matrix-op-id"};

    const char* label() const override { return "id"; }
    const char* typeKey() const override { return key; }

    // glLoadIdentity: replaces the current GL matrix of whatever mode is selected.
    void apply() override;
    // Replaces matrix by the identity.
    void transform(float matrix[16]) override;
};

// Registers IdentityOpNode under its older key, then its key, outside the category tree.
void registerIdentityOpNode(NodeRegistry& registry);

} // namespace Kyed::Effect
