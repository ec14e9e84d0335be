/*
 * Two node classes share one template whose parameter picks the inversion formula. Both apply and
 * transform go through inverse, which pulls the connected source's matrix and inverts it, then
 * multiply the result onto the GL matrix or the caller's array.
 */
#include "effect/nodes/flow/matrix_invert_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/math/matrix_inverses.h"
#include "effect/nodes/flow/first_source.h"
#include "gfx/binding/gl_api.h"

namespace Kyed::Effect {

template <InversionMethod method> InvertMatrixOp<method>::InvertMatrixOp() {
    typedInput<InvertMatrixNodeSlots::matrix>()->configure("", 1, 1, 1);
}

template <InversionMethod method> bool InvertMatrixOp<method>::inverse(Matrix4& out) {
    MatrixSource* source = firstSource(*typedInput<InvertMatrixNodeSlots::matrix>());
    if (source == nullptr)
        return false;
    // A source works on the matrix it is handed, so starting from the identity leaves its own
    // contribution alone.
    Matrix4 matrix = identityMatrix4;
    source->transform(matrix.data());
    out = method == InversionMethod::rigid ? rigidInverse(matrix) : affineInverse(matrix);
    return true;
}

template <InversionMethod method> void InvertMatrixOp<method>::apply() {
    // Holds no values until inverse returns true, so it must not be read otherwise.
    Matrix4 m;
    if (inverse(m))
        glMultMatrixf(m.data());
}

template <InversionMethod method> void InvertMatrixOp<method>::transform(float m[16]) {
    Matrix4 a;
    if (inverse(a))
        multiplyRight(m, a);
}

// The member definitions are in this file, so these lines supply the code that the header's extern
// declarations promise.
template class InvertMatrixOp<InversionMethod::rigid>;
template class InvertMatrixOp<InversionMethod::affine>;

void registerInvertMatrixNodes(NodeRegistry& registry) {
    registerOlderNodeKeys<InvertOrthoMatrixNode>(registry);
    registerNodeKeys<InvertOrthoMatrixNode, InvertAffineMatrixNode>(registry);
}

} // namespace Kyed::Effect
