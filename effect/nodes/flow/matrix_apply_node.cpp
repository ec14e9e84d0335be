/*
 * Draws one scene source under the matrix of another input. With both connected, the model-view
 * matrix changes in two places, the state's array and the current GL matrix, so that the two agree
 * while the scene draws. A guard made before the change puts both back when the draw's scope ends.
 */
#include "effect/nodes/flow/matrix_apply_node.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/flow/first_source.h"
#include "gfx/binding/gl_api.h"

#include <algorithm>

namespace Kyed::Effect {

namespace {

// Puts the state's model-view matrix of its construction back into the state and into the
// current GL matrix when it goes.
class ModelviewRestore {
public:
    explicit ModelviewRestore(SceneState& state) : state_(state) {
        std::copy(state.modelview, state.modelview + 16, saved_);
    }
    ~ModelviewRestore() {
        std::copy(saved_, saved_ + 16, state_.modelview);
        // GL's own matrix is never read, so the matrix current at construction must already equal
        // the state's; otherwise this loads something other than what was there.
        glLoadMatrixf(saved_);
    }
    ModelviewRestore(const ModelviewRestore&) = delete;
    ModelviewRestore& operator=(const ModelviewRestore&) = delete;

private:
    SceneState& state_;
    float saved_[16];
};

} // namespace

MatrixApplyNode::MatrixApplyNode() {
    typedInput<MatrixApplyNodeSlots::matrix>()->configure("", 1, 1, 1);
    typedInput<MatrixApplyNodeSlots::scene>()->configure("", 1, 1, 1);
}

void MatrixApplyNode::drawScene(SceneState& state) {
    SceneSource* scene = firstSource(*typedInput<MatrixApplyNodeSlots::scene>());
    if (scene == nullptr)
        return;
    MatrixSource* matrix = firstSource(*typedInput<MatrixApplyNodeSlots::matrix>());
    if (matrix == nullptr) {
        scene->drawScene(state);
        return;
    }
    // Has to come before transform, which overwrites the very array that the guard copies.
    const ModelviewRestore restore(state);
    matrix->transform(state.modelview);
    glLoadMatrixf(state.modelview);
    scene->drawScene(state);
}

void registerMatrixApplyNode(NodeRegistry& registry) {
    registerOlderKeysFirst<MatrixApplyNode>(registry);
}

} // namespace Kyed::Effect
