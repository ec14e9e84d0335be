/*
 * Gives a scene state its initial values and searches its light slots. Both searches go upward
 * from slot 0 and leave the state unchanged, so a caller must store its light in the slot found
 * before asking for another, or it gets the same index again.
 */
#include "effect/core/scene/scene_state.h"

#include <algorithm>

namespace Kyed::Effect {

namespace {

void setIdentity(float matrix[16]) {
    std::fill(matrix, matrix + 16, 0.0f);
    // The diagonal of a 4x4 matrix lies five elements apart.
    matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0f;
}

void set4(float target[4], float a, float b, float c, float d) {
    target[0] = a;
    target[1] = b;
    target[2] = c;
    target[3] = d;
}

} // namespace

// The constructor relies on this for its values, so a plain field added to the struct must be set
// here or it starts indeterminate.
void SceneState::reset() {
    mode = NormalPass;
    setIdentity(modelview);
    setIdentity(projection);
    viewMatrix = nullptr;
    inverseViewMatrix = nullptr;
    std::fill(std::begin(lights), std::end(lights), nullptr);
    lightSetup = ShaderBank::LightSetup{};
    hdr = 0;
    fogEnabled = 0;
    reflectionPass = 0;
    environmentPass = 0;
    currentLamp = nullptr;
    set4(ambientColor, 0, 0, 0, 1);
    set4(ambientMapScale, 1, 1, 1, 1);
    set4(fogColor, 1, 1, 1, 1);
    fogDensity = 1.0f;
    fogOffset = 0.0f;
    reserved = 0;
}

std::int32_t acquireLightSlot(const SceneState& state) {
    for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i) {
        // Gaps are filled first: with slots 0 and 2 taken, the answer is 1.
        if (state.lights[i] == nullptr)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t findLightSlot(const SceneState& state, const void* id) {
    for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i) {
        // Empty slots can precede the one sought, so they are skipped and do not end the search.
        if (state.lights[i] != nullptr && state.lights[i]->id() == id)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

} // namespace Kyed::Effect
