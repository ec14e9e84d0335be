#include "effect/nodes/flow/matrix_cube_face_nodes.h"

#include "effect/core/graph/node_registration.h"

#include <array>

namespace Kyed::Effect {

const Matrix4& cubeFaceMatrix(CubeFace face) {
    // By rows of the upper-left block, in the order of CubeFace.
    static const std::array<Matrix4, 6> matrices = {
        matrixFromRows({0, 0, -1, 0, -1, 0, -1, 0, 0}),
        matrixFromRows({0, 0, 1, 0, -1, 0, 1, 0, 0}),
        matrixFromRows({1, 0, 0, 0, 0, 1, 0, -1, 0}),
        matrixFromRows({1, 0, 0, 0, 0, -1, 0, 1, 0}),
        matrixFromRows({1, 0, 0, 0, -1, 0, 0, 0, -1}),
        matrixFromRows({-1, 0, 0, 0, -1, 0, 0, 0, 1}),
    };
    return matrices[static_cast<int>(face)];
}

void registerCubeFaceMatrixNodes(NodeRegistry& registry) {
    registerNodeClasses<CubeFaceMatrixPxNode, CubeFaceMatrixNxNode, CubeFaceMatrixPyNode,
                        CubeFaceMatrixNyNode, CubeFaceMatrixPzNode, CubeFaceMatrixNzNode>(registry);
}

} // namespace Kyed::Effect
