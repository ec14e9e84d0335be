/*
 * Lookups and the bone upload shared by the mesh providers, each checking its index or count
 * before use so that callers can pass on a missing layer, light or pose.
 */
#include "effect/kym/draw/mesh_layer_textures.h"

#include "effect/core/scene/scene_state.h"
#include "gfx/binding/gl_api.h"

#include <algorithm>

namespace Kyed::Effect::Kym {

const std::shared_ptr<Ky::Texture>& rangeLayerTexture(const MeshInstance& instance,
                                                      const MaterialRange& range, int layer) {
    // Static because the function returns a reference, which must stay valid after the call when
    // there is no texture.
    static const std::shared_ptr<Ky::Texture> none;
    if (layer < 0 || static_cast<std::size_t>(layer) >= range.textureSlots.size())
        return none;
    return instance.texture(range.textureSlots[static_cast<std::size_t>(layer)]);
}

const Lamp* slotLamp(const SceneState& state, std::uint32_t light) {
    if (light >= SceneState::lightSlotCount)
        return nullptr;
    return static_cast<const Lamp*>(state.light(light).id());
}

void setBoneMatrices(std::uint32_t location, const MeshInstance& instance) {
    const Mesh* mesh = instance.mesh();
    if (mesh == nullptr)
        return;
    const std::vector<float>& skin = instance.skinMatrices();
    // The smaller count wins, so the upload neither reads past the computed matrices nor sends
    // more than the mesh has bones. With 30 bones and matrices for 24, it sends 24.
    const std::size_t count =
        std::min<std::size_t>(mesh->boneCount, skin.size() / BonePose::skinFloats);
    if (count == 0)
        return;
    glUniformMatrix4x3fv(GLint(location), GLsizei(count), GL_FALSE, skin.data());
}

} // namespace Kyed::Effect::Kym
