/*
 * Reduces a scene state to the values a key holds, then compares or stores them.
 */
#include "effect/core/scene/scene_state_key.h"

#include "effect/core/scene/scene_state.h"

namespace Kyed::Effect {

namespace {

// Any non-zero byte counts as on, so hdr 1 and hdr 2 give equal keys; HDR with fog gives 3.
std::uint8_t flagsOf(const SceneState& state) {
    std::uint8_t flags = 0;
    if (state.hdr != 0)
        flags |= SceneStateKey::Hdr;
    if (state.fogEnabled != 0)
        flags |= SceneStateKey::Fog;
    return flags;
}

} // namespace

bool SceneStateKey::differs(const SceneState& state) const {
    return flags != flagsOf(state) || lightSetup != state.lightSetup;
}

void SceneStateKey::assign(const SceneState& state) {
    lightSetup = state.lightSetup;
    flags = flagsOf(state);
}

bool SceneStateKey::update(const SceneState& state) {
    // A new key already equals a freshly reset state, so false does not prove that programs were
    // ever built.
    if (!differs(state))
        return false;
    assign(state);
    return true;
}

} // namespace Kyed::Effect
