/*
 * Saves the state's model-view, reflection flag and winding, then replaces them for the mirrored
 * drawing. The constructor changes the matrix only in the state; the destructor also loads the
 * saved one into GL.
 */
#include "effect/core/scene/mirrored_pass.h"

#include "effect/core/math/matrix4.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>

namespace Kyed::Effect {

MirroredPass::MirroredPass(SceneState& state, const float reflection[16])
    : state_(state), flag_(state.reflectionPass), frontFace_(glStateCache.frontFace) {
    std::copy(state.modelview, state.modelview + 16, modelview_);
    state.reflectionPass = 1;
    glStateCache.setFrontFace(GL_CW);
    const Matrix4 mirrored = product(matrixFromArray(state.modelview), matrixFromArray(reflection));
    std::copy(mirrored.begin(), mirrored.end(), state.modelview);
}

MirroredPass::~MirroredPass() {
    std::copy(modelview_, modelview_ + 16, state_.modelview);
    // The load goes to the selected matrix mode, so model-view must be selected when the scope
    // ends.
    glLoadMatrixf(modelview_);
    glStateCache.setFrontFace(frontFace_);
    state_.reflectionPass = flag_;
}

} // namespace Kyed::Effect
