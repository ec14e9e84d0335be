#pragma once
// The multiply node: a free matrix of sixteen animatable numbers, multiplied onto the right of the
// current matrix. Its properties hold the matrix row by row, while the matrix itself is
// column-major. A damaged file cannot put a non-finite number into GL through it: a matrix with an
// element that is not finite is the identity, without a GL call.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/float_property.h"
#include "effect/nodes/flow/matrix_op_node.h"

#include <cstdint>
#include <utility>

namespace Kyed::Effect {

class NodeRegistry;

struct MultiplyOpNodeSlots {
    enum DynamicProps : std::uint32_t { firstElement };
    // The property holding the element in a row and a column: properties 3, 7 and 11 are the
    // translation.
    static constexpr std::uint32_t element(std::uint32_t row, std::uint32_t column) {
        return 4 * row + column;
    }
};

namespace Detail {

template <class Indices> struct MultiplyOpElements;
template <std::size_t... I> struct MultiplyOpElements<std::index_sequence<I...>> {
    using Base = MatrixOpNodeImpl<FloatPropImpl<Kyen::Unique<int(I), MultiplyOpNodeSlots>>...>;
};

} // namespace Detail

class MultiplyOpNode : public Detail::MultiplyOpElements<std::make_index_sequence<16>>::Base {
public:
    static constexpr const char* key = "matrix-op-mult";

    // The identity: 1 in properties 0, 5, 10 and 15, 0 elsewhere.
    MultiplyOpNode();

    const char* label() const override { return "mult"; }
    const char* typeKey() const override { return key; }

    // glMultMatrixf of the matrix.
    void apply() override;
    // matrix := matrix x the node's matrix.
    void transform(float matrix[16]) override;

    // The matrix of the current property values (column-major) into out; false when one of them
    // is not finite (the node then acts as the identity).
    bool finiteMatrix(Matrix4& out);
};

// Registers MultiplyOpNode under its key, outside the category tree.
void registerMultiplyOpNode(NodeRegistry& registry);

} // namespace Kyed::Effect
