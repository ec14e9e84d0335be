#pragma once
// The inversion nodes: matrix operations that contribute the inverse of the matrix of the source
// connected to their input (its transform of the identity), recomputed on every call. The rigid
// method undoes rotation and translation only; the affine one any affine matrix, non-finite
// values for a singular one. Both take the source's bottom row as (0, 0, 0, 1). Without a source
// they leave every matrix alone.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/sink.h"
#include "effect/nodes/flow/matrix_op_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct InvertMatrixNodeSlots {
    enum Inputs : std::uint32_t { matrix };
};

enum class InversionMethod { rigid, affine };

template <InversionMethod method>
class InvertMatrixOp
    : public NodeImpl<MatrixSource, InputTypes<SinkImpl<StreamType_matrix, MatrixSource>>,
                      Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    // The input unnamed, with exactly one sink.
    InvertMatrixOp();

    // glMultMatrixf of the inverse.
    void apply() override;
    // m := m x the inverse.
    void transform(float m[16]) override;

private:
    // The inverse of the source's matrix into out; false without a source.
    bool inverse(Matrix4& out);
};

extern template class InvertMatrixOp<InversionMethod::rigid>;
extern template class InvertMatrixOp<InversionMethod::affine>;

namespace InvertMatrixNodeNames {
inline constexpr NodeNames rigid{"matrix.invert.ortho", "invert", "mx-invert"};
inline constexpr NodeNames affine{"matrix.invert.affine", "invert", nullptr};
} // namespace InvertMatrixNodeNames

using InvertOrthoMatrixNode =
    NamedNode<InvertMatrixOp<InversionMethod::rigid>, InvertMatrixNodeNames::rigid>;
using InvertAffineMatrixNode =
    NamedNode<InvertMatrixOp<InversionMethod::affine>, InvertMatrixNodeNames::affine>;

// Registers the older key of the rigid inverse, then the keys of the rigid and the affine inverse,
// outside the category tree.
void registerInvertMatrixNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
