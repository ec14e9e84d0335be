/*
 * Checks, selects and releases the four programs of a set; selection depends on the state's mode
 * alone.
 */
#include "effect/core/scene/scene_programs.h"

#include "effect/core/scene/scene_state.h"
#include "gfx/shaders/program.h"

namespace Kyed::Effect::Util {

ScenePrograms::~ScenePrograms() {
    orthographicVariance.reset();
    perspectiveVariance.reset();
    depth.reset();
    main.reset();
}

bool ScenePrograms::isValid() const {
    for (const auto* program : {&main, &depth, &perspectiveVariance, &orthographicVariance}) {
        // The pointer is tested first, so id() is not called on an empty one.
        if (!*program || (*program)->id() == 0)
            return false;
    }
    return true;
}

std::shared_ptr<Ky::Program>& ScenePrograms::select(const SceneState& state) {
    // The whole mode is compared, not its bits: 4 selects depth, but 6 (4 and 2 together) matches
    // no case and gets main.
    switch (state.mode) {
    case SceneState::DepthPass:
        return depth;
    case SceneState::PerspectiveVariancePass:
        return perspectiveVariance;
    case SceneState::OrthographicVariancePass:
        return orthographicVariance;
    default:
        return main;
    }
}

const std::shared_ptr<Ky::Program>& ScenePrograms::select(const SceneState& state) const {
    // The cast only reuses the switch above, which modifies nothing, and the result leaves as a
    // const reference.
    return const_cast<ScenePrograms&>(*this).select(state);
}

} // namespace Kyed::Effect::Util
