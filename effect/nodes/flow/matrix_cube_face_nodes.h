#pragma once
// The cube-face nodes: matrix operations that contribute the view rotation of one face of a cube
// map, a camera at the origin looking along the face's direction with the up vector of the
// OpenGL cube-map face of the same name.

#include "effect/core/math/matrix4.h"
#include "effect/nodes/flow/matrix_op_node.h"

namespace Kyed::Effect {

class NodeRegistry;

enum class CubeFace { px, nx, py, ny, pz, nz };

// The face's rotation: +x looks along +x with up -y, -x along -x with up -y, +y along +y with up
// +z, -y along -y with up -z, +z along +z with up -y, -z along -z with up -y.
const Matrix4& cubeFaceMatrix(CubeFace face);

// The default apply: glMultMatrixf of the face's matrix.
template <CubeFace face> class CubeFaceMatrixOp : public MatrixOpNodeImpl<> {
public:
    void transform(float m[16]) override { multiplyRight(m, cubeFaceMatrix(face)); }
};

// Labelled with their keys.
namespace CubeFaceNodeNames {
inline constexpr NodeNames px{"cube.px", nullptr, nullptr};
inline constexpr NodeNames nx{"cube.nx", nullptr, nullptr};
inline constexpr NodeNames py{"cube.py", nullptr, nullptr};
inline constexpr NodeNames ny{"cube.ny", nullptr, nullptr};
inline constexpr NodeNames pz{"cube.pz", nullptr, nullptr};
inline constexpr NodeNames nz{"cube.nz", nullptr, nullptr};
} // namespace CubeFaceNodeNames

using CubeFaceMatrixPxNode = NamedNode<CubeFaceMatrixOp<CubeFace::px>, CubeFaceNodeNames::px>;
using CubeFaceMatrixNxNode = NamedNode<CubeFaceMatrixOp<CubeFace::nx>, CubeFaceNodeNames::nx>;
using CubeFaceMatrixPyNode = NamedNode<CubeFaceMatrixOp<CubeFace::py>, CubeFaceNodeNames::py>;
using CubeFaceMatrixNyNode = NamedNode<CubeFaceMatrixOp<CubeFace::ny>, CubeFaceNodeNames::ny>;
using CubeFaceMatrixPzNode = NamedNode<CubeFaceMatrixOp<CubeFace::pz>, CubeFaceNodeNames::pz>;
using CubeFaceMatrixNzNode = NamedNode<CubeFaceMatrixOp<CubeFace::nz>, CubeFaceNodeNames::nz>;

// Registers the six face classes in the order declared here, outside the category tree.
void registerCubeFaceMatrixNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
