/*
 * Looks up the camera rotation for a cube-map face in a constant table.
 */
#include "effect/core/math/cube_face_rotations.h"

#include <array>

namespace Kyed::Effect {

// The table is a local static built on the first call, so the returned reference outlives the
// call. Each third row is the negated view direction: (-1, 0, 0) for face 0.
const Matrix4& cubeFaceRotation(std::uint32_t face) {
    // By rows of the upper-left block, in GL face order.
    static const std::array<Matrix4, 6> rotations = {
        matrixFromRows({0, 0, -1, 0, -1, 0, -1, 0, 0}),
        matrixFromRows({0, 0, 1, 0, -1, 0, 1, 0, 0}),
        matrixFromRows({1, 0, 0, 0, 0, 1, 0, -1, 0}),
        matrixFromRows({1, 0, 0, 0, 0, -1, 0, 1, 0}),
        matrixFromRows({1, 0, 0, 0, -1, 0, 0, 0, -1}),
        matrixFromRows({-1, 0, 0, 0, -1, 0, 0, 0, 1}),
    };
    return rotations[face < rotations.size() ? face : rotations.size() - 1];
}

} // namespace Kyed::Effect
