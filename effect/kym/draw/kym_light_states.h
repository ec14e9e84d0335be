#pragma once
// The light states of the model-scene lamps: a spot state of the effect core (its values answer
// the light-state interface) that also tells which kind of light the lamp gives (0 directional,
// 1 point, 2 spot) and carries the lamp as its id, by which the model scene node finds the light
// maps bound to that lamp. The shadow form is the core's shadow-map spot state with a second
// depth map: the map rendered without the meshes light-mapped by the lamp, handed to those meshes
// as their shadow map (empty when the lamp renders none). Main thread only.

#include "effect/core/scene/plain_light_states.h"
#include "effect/core/scene/shadow_map_light_state.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

namespace Kym {
class Lamp;
}

// T: a spot state of the core (SpotLightState or a state over it).
template <class T> class KymLampState : public T {
public:
    std::int32_t lightType() const override { return kind_; }
    const void* id() const override { return lamp_; }

    void setKind(std::int32_t kind) { kind_ = kind; }
    void setLamp(const Kym::Lamp* lamp) { lamp_ = lamp; }

private:
    std::int32_t kind_ = 2;
    const Kym::Lamp* lamp_ = nullptr;
};

class KymLightState : public KymLampState<SpotLightState> {};

class KymShadowMapLightState : public KymLampState<ShadowMapLightState<SpotLightState>> {
public:
    std::shared_ptr<Ky::Texture> shadowMap(std::uint32_t) const override { return secondMap_; }

    // The second map's slot: the light fills it when it makes the map and empties it when it
    // lets go.
    std::shared_ptr<Ky::Texture>& secondMapSlot() { return secondMap_; }
    const std::shared_ptr<Ky::Texture>& secondMap() const { return secondMap_; }

private:
    std::shared_ptr<Ky::Texture> secondMap_;
};

} // namespace Kyed::Effect
