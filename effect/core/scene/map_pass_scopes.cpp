/*
 * Each constructor records the value it finds before setting its own, so overlapping scopes must
 * end in reverse order of their construction. The winding and matrix mode are read from
 * glStateCache, not from GL, so a change made past the cache is not what gets recorded.
 */
#include "effect/core/scene/map_pass_scopes.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>

namespace Kyed::Effect {

ScopedSceneMatrix::ScopedSceneMatrix(std::uint32_t mode, float (&matrix)[16], const Matrix4& value)
    : mode_(mode), matrix_(matrix), savedMode_(glStateCache.matrixMode),
      saved_(matrixFromArray(matrix)) {
    glStateCache.setMatrixMode(mode);
    std::copy(value.begin(), value.end(), matrix);
    glLoadMatrixf(matrix);
}

ScopedSceneMatrix::~ScopedSceneMatrix() {
    // glLoadMatrixf acts on the selected matrix, and the drawing may have selected another mode,
    // so mode_ is selected again first.
    glStateCache.setMatrixMode(mode_);
    std::copy(saved_.begin(), saved_.end(), matrix_);
    glLoadMatrixf(matrix_);
    glStateCache.setMatrixMode(savedMode_);
}

ScopedFrontFace::ScopedFrontFace(std::uint32_t face) : saved_(glStateCache.frontFace) {
    glStateCache.setFrontFace(face);
}

ScopedFrontFace::~ScopedFrontFace() {
    glStateCache.setFrontFace(saved_);
}

ScopedSceneMode::ScopedSceneMode(SceneState& state, std::uint32_t mode)
    : state_(state), saved_(state.mode) {
    state.mode = mode;
}

ScopedSceneMode::~ScopedSceneMode() {
    state_.mode = saved_;
}

} // namespace Kyed::Effect
