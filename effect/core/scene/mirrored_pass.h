#pragma once
// The scope of a planar mirror's reflected drawing, shared by the mirror nodes of every family.

#include "effect/core/scene/scene_state.h"

#include <cstdint>

namespace Kyed::Effect {

// Whether a mirror may draw its reflection in the state: in a colour pass, outside any mirrored
// drawing (mirrors never recurse) and outside an environment map's rendering.
inline bool reflectionAllowed(const SceneState& state) {
    return (state.mode & SceneState::NormalPass) != 0 && state.environmentPass == 0 &&
           state.reflectionPass == 0;
}

// While it lives, the state draws mirrored: the reflection flag set, the front face GL_CW (a
// reflection reverses every triangle's winding) and the model-view M times the mirror matrix. At
// its end M comes back into the state and into the current GL matrix, then the front face and
// the flag, also when the scene throws.
class MirroredPass {
public:
    MirroredPass(SceneState& state, const float reflection[16]);
    ~MirroredPass();
    MirroredPass(const MirroredPass&) = delete;
    MirroredPass& operator=(const MirroredPass&) = delete;

private:
    SceneState& state_;
    std::uint8_t flag_;
    std::uint32_t frontFace_;
    float modelview_[16];
};

} // namespace Kyed::Effect
