/*
 * Feeds a node's transform into the fixed-function matrices: apply lets GL do the multiplication,
 * transformCurrentMatrix does it on a copy read back from GL.
 */
#include "effect/core/streams/matrix_source.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

#include <stdexcept>

namespace Kyed::Effect {

namespace {

GLenum matrixQuery(std::uint32_t mode) {
    switch (mode) {
    case GL_MODELVIEW:
        return GL_MODELVIEW_MATRIX;
    case GL_PROJECTION:
        return GL_PROJECTION_MATRIX;
    case GL_TEXTURE:
        return GL_TEXTURE_MATRIX;
    case GL_COLOR:
        return GL_COLOR_MATRIX;
    default:
        throw std::runtime_error("unknown matrix mode");
    }
}

} // namespace

void multiplyMatrix(MatrixSource& source) {
    // transform multiplies into what it is given, so starting from the identity yields the node's
    // matrix alone.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    source.transform(matrix);
    glMultMatrixf(matrix);
}

void MatrixSource::apply() {
    multiplyMatrix(*this);
}

void MatrixSource::matrixHook(std::uint32_t, float*) {}

void MatrixSource::transformCurrentMatrix() {
    // Looked up first, so an unknown mode throws before any GL call.
    const GLenum query = matrixQuery(glStateCache.matrixMode);
    float matrix[16];
    glGetFloatv(query, matrix);
    transform(matrix);
    glLoadMatrixf(matrix);
}

} // namespace Kyed::Effect
