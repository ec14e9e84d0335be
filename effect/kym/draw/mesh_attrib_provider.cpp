/*
 * Points shader attributes into a mesh's interleaved vertex buffer. The layout is worked out once
 * from the mesh's stride, uv layers and bones; each attribute method then picks a byte offset from
 * it and ends in pointAt, or returns 0 without touching GL when the mesh lacks the data. Texture
 * coordinates go through layerCoord, after the mesh has been asked which uv layer plays the wanted
 * role.
 */
#include "effect/kym/draw/mesh_attrib_provider.h"

#include "effect/kym/draw/mesh_layer_textures.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

#include <cstdint>

namespace Kyed::Effect::Kym {

// The tangent gets whatever the other parts leave over. A stride of 16 slots with one uv layer and
// bones takes 6 + 2 + 5 = 13, which leaves 3 tangent floats: the tangent starts at byte 32, the
// bone indices at 44 and the weights at 48, ending at 64 = 4 * 16. The sum is compared before
// subtracting, so a stride that is too short gives 0 and not a wrapped huge number.
MeshVertexLayout::MeshVertexLayout(const Mesh& mesh)
    : stride(4 * std::uint32_t{mesh.stride}),
      uvFloats(2 * static_cast<std::uint32_t>(mesh.uvLayers.size())),
      boneFloats(mesh.boneCount != 0 ? Mesh::skinSlots : 0) {
    const std::uint64_t taken = Mesh::baseSlots + std::uint64_t{uvFloats} + boneFloats;
    tangentFloats = mesh.stride > taken ? static_cast<std::uint32_t>(mesh.stride - taken) : 0;
}

// The instance must already have a mesh, as it is dereferenced here. Instance and scene state are
// kept as pointers and have to outlive the provider.
MeshAttribProvider::MeshAttribProvider(const MeshInstance& instance, const MaterialRange&,
                                       const SceneState& sceneState)
    : instance_(&instance), sceneState_(&sceneState), layout_(*instance.mesh()) {}

// The offset is passed as a pointer because GL reads it as a byte offset while an array buffer is
// bound; the vertex buffer must therefore be bound before any attribute method is called. The
// result, 1, tells the caller that the attribute was supplied.
std::uint32_t MeshAttribProvider::pointAt(std::uint32_t location, std::int32_t size,
                                          std::uint32_t type, std::uint32_t offset) const {
    glStateCache.setVertexAttribArrayEnabled(location, true);
    glVertexAttribPointer(location, size, type, GL_FALSE, GLsizei(layout_.stride),
                          reinterpret_cast<const void*>(std::uintptr_t{offset}));
    return 1;
}

std::uint32_t MeshAttribProvider::layerCoord(std::uint32_t location, int layer) const {
    if (layer < 0)
        return 0;
    return pointAt(location, 2, GL_FLOAT, layout_.layerOffset(layer));
}

std::uint32_t MeshAttribProvider::vertex(std::uint32_t location) {
    return pointAt(location, 3, GL_FLOAT, 0);
}

std::uint32_t MeshAttribProvider::normal(std::uint32_t location) {
    return pointAt(location, 3, GL_FLOAT, 12);
}

std::uint32_t MeshAttribProvider::tangent(std::uint32_t location) {
    // An attribute has at most four components; a longer remainder is no tangent.
    if (layout_.tangentFloats == 0 || layout_.tangentFloats > 4)
        return 0;
    return pointAt(location, std::int32_t(layout_.tangentFloats), GL_FLOAT,
                   layout_.tangentOffset());
}

std::uint32_t MeshAttribProvider::texCoord(std::uint32_t location) {
    return layerCoord(location, instance_->mesh()->findLayer(LayerKind::color));
}

std::uint32_t MeshAttribProvider::normalCoord(std::uint32_t location) {
    return layerCoord(location, instance_->mesh()->findLayer(LayerKind::normal));
}

std::uint32_t MeshAttribProvider::tangentCoord(std::uint32_t location) {
    return layerCoord(location, instance_->mesh()->findLayer(LayerKind::tangent));
}

std::uint32_t MeshAttribProvider::bumpCoord(std::uint32_t location) {
    return layerCoord(location, instance_->mesh()->findLayer(LayerKind::bump));
}

std::uint32_t MeshAttribProvider::ambientCoord(std::uint32_t location) {
    return layerCoord(location, instance_->mesh()->findLayer(LayerKind::ambient));
}

std::uint32_t MeshAttribProvider::allLightCoord(std::uint32_t location) {
    // A null lamp asks for the layer bound to all lamps, where lightMapCoord asks for the one of a
    // particular lamp.
    return layerCoord(location, instance_->mesh()->findLightLayer(LayerKind::light, nullptr));
}

std::uint32_t MeshAttribProvider::lightMapCoord(std::uint32_t location, std::uint32_t light) {
    return layerCoord(location, instance_->mesh()->findLightLayer(LayerKind::light,
                                                                  slotLamp(*sceneState_, light)));
}

std::uint32_t MeshAttribProvider::auxMapCoord(std::uint32_t location, std::uint32_t index) {
    return layerCoord(location, instance_->mesh()->findAuxLayer(index));
}

std::uint32_t MeshAttribProvider::boneIndices(std::uint32_t location) {
    if (layout_.boneFloats == 0)
        return 0;
    // Not normalised, so the shader receives the indices as whole numbers from 0 to 255 and not
    // scaled to 0 to 1.
    return pointAt(location, 4, GL_UNSIGNED_BYTE, layout_.boneIndexOffset());
}

std::uint32_t MeshAttribProvider::boneWeights(std::uint32_t location) {
    if (layout_.boneFloats == 0)
        return 0;
    return pointAt(location, 4, GL_FLOAT, layout_.boneWeightOffset());
}

} // namespace Kyed::Effect::Kym
