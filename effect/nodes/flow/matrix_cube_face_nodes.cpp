/*
 * Looks up the rotation of a cube face in a shared set and registers the six face classes.
 */
#include "effect/nodes/flow/matrix_cube_face_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/math/cube_face_rotations.h"

namespace Kyed::Effect {

const Matrix4& cubeFaceMatrix(CubeFace face) {
    // The enumerator's value is the index, so px to nz must keep their order: py asks for rotation
    // 2.
    return cubeFaceRotation(static_cast<std::uint32_t>(face));
}

void registerCubeFaceMatrixNodes(NodeRegistry& registry) {
    registerNodeClasses<CubeFaceMatrixPxNode, CubeFaceMatrixNxNode, CubeFaceMatrixPyNode,
                        CubeFaceMatrixNyNode, CubeFaceMatrixPzNode, CubeFaceMatrixNzNode>(registry);
}

} // namespace Kyed::Effect
