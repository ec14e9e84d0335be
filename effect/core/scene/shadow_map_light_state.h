#pragma once
// ShadowMapLightState<T>: a light state T (plain_light_states.h: DirLightState, SpotLightState,
// ProjectorLightState) that casts depth-map shadows. It adds, after T's values, the depth map its
// light renders, the shadow matrix (eye coordinates of the pass being drawn to the light's shadow
// space, which the light writes in colour passes) and the depth-blur kind of the scene shader bank
// (0 none, 1 to 3 a blur kernel). The interface's depthInterval works on these (0.5 / the map's
// width with a blur kind and a map, else 0).
//
// The shadow-map lights own one as a member; model-scene lamps derive from the spot form. The
// shadow matrix is the identity until its light first writes it. Main thread only.

#include "effect/core/math/matrix4.h"
#include "effect/core/scene/plain_light_states.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

template <class T> class ShadowMapLightState : public T {
public:
    // Casts a shadow whether or not its map exists yet.
    bool hasDepthMap() const override { return true; }
    std::shared_ptr<Ky::Texture> depthMap() const override { return depthMap_; }
    const float* shadowPreMatrix() const override { return shadowMatrix_.data(); }
    std::uint32_t depthBlur() const override { return depthBlur_; }

    // The map itself, for its light's own use (no reference taken).
    const std::shared_ptr<Ky::Texture>& map() const { return depthMap_; }
    // The map's slot: the light fills it when it makes its map and empties it when it lets go.
    std::shared_ptr<Ky::Texture>& mapSlot() { return depthMap_; }
    const Matrix4& shadowMatrix() const { return shadowMatrix_; }

    void setShadowMatrix(const Matrix4& m) { shadowMatrix_ = m; }
    void setDepthBlur(std::uint8_t kind) { depthBlur_ = kind; }

private:
    std::shared_ptr<Ky::Texture> depthMap_;
    Matrix4 shadowMatrix_ = identityMatrix4;
    std::uint8_t depthBlur_ = 0;
};

} // namespace Kyed::Effect
