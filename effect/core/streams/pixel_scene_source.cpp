/*
 * Gives lights their default answers, puts a pixel-scene state into its starting values and finds
 * a free light slot. The state's constructor calls reset, so the slot search can rely on null
 * meaning free.
 */
#include "effect/core/streams/pixel_scene_source.h"

#include <algorithm>

namespace Kyed::Effect {

using LightState = PixelSceneSource::LightState;

LightState::~LightState() = default;

std::int32_t LightState::lightType() const {
    return 0;
}

Kyen::Rgba LightState::position() const {
    return {0, 0, 1, 1};
}

Kyen::Rgba LightState::color() const {
    return {1, 1, 1, 1};
}

Kyen::Rgba LightState::extra() const {
    return {0, 0, 0, 0};
}

std::uintptr_t LightState::firstWord() const {
    return 0;
}

std::uintptr_t LightState::secondWord() const {
    return 0;
}

void PixelSceneState::reset() {
    mode = 1;
    for (auto& matrix : matrices) {
        std::fill(std::begin(matrix), std::end(matrix), 0.0f);
        // Elements 0, 5, 10 and 15 are the diagonal of a 4 × 4 matrix.
        matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0f;
    }
    std::fill(std::begin(lights), std::end(lights), nullptr);
    std::fill(std::begin(reserved), std::end(reserved), std::uint8_t(0));
}

// Reserves nothing: until the caller stores a light there, the next call returns the same index.
// With slots 0 and 2 taken it returns 1.
std::int32_t acquirePixelSceneLightSlot(const PixelSceneState& state) {
    for (std::uint32_t i = 0; i < PixelSceneState::lightSlotCount; ++i) {
        if (state.lights[i] == nullptr)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

} // namespace Kyed::Effect
