#pragma once
// What the model-mesh providers share: the texture a material range draws a uv layer with, the
// model lamp of a light slot, and the upload of an instance's skin matrices.

#include "effect/kym/scene/mesh_instance.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {
struct SceneState;
}

namespace Kyed::Effect::Kym {

// The instance's texture at the index the range stores for the layer; empty for a missing layer
// (-1 or beyond the range's slots) and for a slot of no texture (bit 15 set).
const std::shared_ptr<Ky::Texture>& rangeLayerTexture(const MeshInstance& instance,
                                                      const MaterialRange& range, int layer);

// The lamp that the light in slot light reports as its identity; null for lights made from no
// model lamp (and for an empty slot), which match the layers bound to all lamps. Only ever
// compared, never read through.
const Lamp* slotLamp(const SceneState& state, std::uint32_t light);

// glUniformMatrix4x3fv at location with the instance's skin matrices, one per skinning slot that
// has been computed; nothing before the first pose evaluation.
void setBoneMatrices(std::uint32_t location, const MeshInstance& instance);

} // namespace Kyed::Effect::Kym
