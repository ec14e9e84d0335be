#pragma once
// LightSlotGuard: the one way a light node places its light into the scene state. Made with a
// free slot (acquireLightSlot), it remembers what the slot held (its light pointer and its whole
// descriptor), stores the light and the light's descriptor there, and puts the remembered pair
// back when it goes, also when the drawing in between throws. Because the slot comes back, lights
// nest: a light inside another's scene takes the next free slot, eight at most at once.
//
//     const std::int32_t slot = acquireLightSlot(state);
//     if (slot < 0)
//         return scene.drawScene(state); // every slot taken: the light is left out
//     const LightSlotGuard placed(state, slot, light, descriptor);
//     scene.drawScene(state);
//
// which drawWithLight does for a light that is filled only when it finds a slot.
// The light must outlive the guard. Main thread only.

#include "effect/core/scene/scene_state.h"

#include <cstdint>
#include <utility>

namespace Kyed::Effect {

class LightSlotGuard {
public:
    // slot: 0 to 7.
    LightSlotGuard(SceneState& state, std::int32_t slot, const SceneSource::LightState& light,
                   const ShaderBank::LightDesc& descriptor)
        : state_(state), slot_(static_cast<std::uint32_t>(slot)), light_(state.lights[slot_]),
          descriptor_(state.lightSetup[slot_]) {
        state.lights[slot_] = &light;
        state.lightSetup[slot_] = descriptor;
    }
    ~LightSlotGuard() {
        state_.lightSetup[slot_] = descriptor_;
        state_.lights[slot_] = light_;
    }
    LightSlotGuard(const LightSlotGuard&) = delete;
    LightSlotGuard& operator=(const LightSlotGuard&) = delete;

    std::uint32_t slot() const { return slot_; }

private:
    SceneState& state_;
    std::uint32_t slot_;
    const SceneSource::LightState* light_;
    ShaderBank::LightDesc descriptor_;
};

// Draws the scene with the light in the first free slot, after fill () has filled the light;
// with every slot taken, the scene alone, the light neither filled nor placed.
template <class Fill>
void drawWithLight(SceneSource& scene, SceneState& state, const SceneSource::LightState& light,
                   const ShaderBank::LightDesc& descriptor, Fill&& fill) {
    const std::int32_t slot = acquireLightSlot(state);
    if (slot < 0) {
        scene.drawScene(state);
        return;
    }
    std::forward<Fill>(fill)();
    const LightSlotGuard placed(state, slot, light, descriptor);
    scene.drawScene(state);
}

} // namespace Kyed::Effect
