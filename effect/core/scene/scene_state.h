#pragma once
// The value passed down a scene draw: the pass being drawn, the matrices, the eight light slots
// with the descriptors of their lights, the HDR, fog, reflection and environment flags and the
// ambient and fog values.
// Each scene node changes its part, draws its scene input and restores its change. A state is a
// plain value; it never owns the light states its slots point to.

#include "effect/core/scene/light_state.h"
#include "effect/core/scene/shader_bank_types.h"

#include <cstdint>

namespace Kyed::Effect {

namespace Kym {
class Lamp;
}

struct SceneState {
    // Passes (values of mode). InitPass marks the traversal that nodes starting a scene run once
    // from their init, so that every branch below them meets its states before playing starts.
    static constexpr std::uint32_t InitPass = 1;
    static constexpr std::uint32_t NormalPass = 2;
    static constexpr std::uint32_t DepthPass = 4;
    static constexpr std::uint32_t PerspectiveVariancePass = 8;
    static constexpr std::uint32_t OrthographicVariancePass = 16;

    static constexpr std::uint32_t lightSlotCount = 8;

    // A new state holds the values that reset gives.
    SceneState() { reset(); }

    // Every field to its initial value: the normal pass, identity matrices, no view matrices, no
    // lights, every flag off, ambient (0, 0, 0, 1), ambient-map scale and fog colour (1, 1, 1,
    // 1), fog density 1 and offset 0.
    void reset();

    // The light in slot i, or the neutral light state when the slot is empty, so that a program
    // built for a light setup never reads through a null slot.
    const SceneSource::LightState& light(std::uint32_t i) const {
        return lights[i] != nullptr ? *lights[i] : defaultLightState();
    }

    std::uint32_t mode;
    float modelview[16];            // column-major
    float projection[16];           // column-major
    const float* viewMatrix;        // 16 floats when a camera provides them, else null
    const float* inverseViewMatrix; // its inverse, else null
    const SceneSource::LightState* lights[lightSlotCount]; // null = free; not owned
    ShaderBank::LightSetup lightSetup;                     // descriptor i belongs to light slot i
    // The light setup and these two flags choose the bank programs (see SceneStateKey).
    std::uint8_t hdr;        // set by the HDR nodes while they draw their input
    std::uint8_t fogEnabled; // set by the fog node while it draws its input
    // The pass flags below tell barrier nodes what is being drawn; they choose no program.
    // Set by the mirror-reflection nodes while they draw the mirrored scene.
    std::uint8_t reflectionPass;
    // Set by the environment-map node while it renders its cube map.
    std::uint8_t environmentPass;
    // The lamp whose shadow map is being drawn without the meshes it lights through a light map
    // (set by the model light nodes); null otherwise. Chooses no program.
    const Kym::Lamp* currentLamp;
    float ambientColor[4];
    float ambientMapScale[4]; // three components are used
    float fogColor[4];
    float fogDensity;
    float fogOffset;
    std::uint64_t reserved; // not read by the core
};

// The lowest free light slot, or -1 when all eight are taken.
std::int32_t acquireLightSlot(const SceneState& state);

// The lowest slot holding a light state whose id is id, or -1.
std::int32_t findLightSlot(const SceneState& state, const void* id);

} // namespace Kyed::Effect
