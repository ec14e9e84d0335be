#pragma once
// The Source type of the matrix stream: a node that multiplies its matrix into a given one
// (column-major, 16 floats), or into the current GL matrix.

#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

#include <cstdint>

namespace Kyed::Effect {

class MatrixSource
    : public SourceImpl<StreamType_matrix, SinkImpl<StreamType_matrix, MatrixSource>> {
public:
    // Multiplies the node's matrix into the current GL matrix: the node's transform of the
    // identity, through glMultMatrixf.
    virtual void apply();
    // Multiplies the node's matrix into matrix, in place.
    virtual void transform(float matrix[16]) = 0;
    // Multiplies the node's auxiliary matrix number index into matrix, in place; what an index
    // means is the node's own business. Leaves matrix unchanged by default.
    virtual void matrixHook(std::uint32_t index, float matrix[16]);

    // Reads the current matrix of the cached matrix mode, transforms it and loads the result.
    // Throws std::runtime_error("unknown matrix mode") for a mode other than GL_MODELVIEW,
    // GL_PROJECTION, GL_TEXTURE and GL_COLOR.
    void transformCurrentMatrix();
};

// The default apply, without the virtual call.
void multiplyMatrix(MatrixSource& source);

} // namespace Kyed::Effect
