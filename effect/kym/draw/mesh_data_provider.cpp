/*
 * Answers a scene shader's requests for textures and bone matrices during the draw of one material
 * range. Textures that belong to uv layers take two steps: the mesh finds the layer for a role,
 * then the range and instance give the texture for that layer. Reflection and refraction maps come
 * straight from the material.
 */
#include "effect/kym/draw/mesh_data_provider.h"

#include "effect/kym/draw/mesh_layer_textures.h"

namespace Kyed::Effect::Kym {

std::shared_ptr<Ky::Texture> MeshDataProvider::layerTexture(int layer) const {
    return rangeLayerTexture(*instance_, *range_, layer);
}

// A role the mesh has no layer for yields a negative index, which layerTexture turns into an empty
// pointer, so callers need no check of their own.
std::shared_ptr<Ky::Texture> MeshDataProvider::firstOfKind(std::int32_t kind) const {
    return layerTexture(instance_->mesh()->findLayer(kind));
}

std::shared_ptr<Ky::Texture> MeshDataProvider::texture() {
    return firstOfKind(LayerKind::color);
}
std::shared_ptr<Ky::Texture> MeshDataProvider::normalMap() {
    return firstOfKind(LayerKind::normal);
}
std::shared_ptr<Ky::Texture> MeshDataProvider::tangentMap() {
    return firstOfKind(LayerKind::tangent);
}
std::shared_ptr<Ky::Texture> MeshDataProvider::bumpMap() {
    return firstOfKind(LayerKind::bump);
}
std::shared_ptr<Ky::Texture> MeshDataProvider::ambientMap() {
    return firstOfKind(LayerKind::ambient);
}
std::shared_ptr<Ky::Texture> MeshDataProvider::allLightMap() {
    return layerTexture(instance_->mesh()->findLightLayer(LayerKind::light, nullptr));
}
std::shared_ptr<Ky::Texture> MeshDataProvider::reflectionSphere() {
    return material_->sphereMap();
}
std::shared_ptr<Ky::Texture> MeshDataProvider::reflectionCube() {
    return material_->reflectionCubeMap();
}
std::shared_ptr<Ky::Texture> MeshDataProvider::refractionCube() {
    return material_->refractionCubeMap();
}
std::shared_ptr<Ky::Texture> MeshDataProvider::auxMap(std::uint32_t index) {
    return layerTexture(instance_->mesh()->findAuxLayer(index));
}
// The light slot is first translated to its lamp, since the mesh's layers are bound to lamps and
// not to slots. A slot without a lamp gives null and so finds the same layer as allLightMap.
std::shared_ptr<Ky::Texture> MeshDataProvider::lightMap(std::uint32_t light) {
    return layerTexture(
        instance_->mesh()->findLightLayer(LayerKind::light, slotLamp(*sceneState_, light)));
}
void MeshDataProvider::boneMatrices(std::uint32_t location) {
    setBoneMatrices(location, *instance_);
}

} // namespace Kyed::Effect::Kym
