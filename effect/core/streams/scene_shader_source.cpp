/*
 * Supplies the fallback answers of the per-draw data provider, so a drawing node overrides just
 * the queries it has data for. A shader source that calls the others gets an empty pointer and has
 * to test for it before using the texture.
 */
#include "effect/core/streams/scene_shader_source.h"

#include "gfx/objects/texture.h"

namespace Kyed::Effect {

using DataProvider = SceneShaderSource::DataProvider;

DataProvider::~DataProvider() = default;

std::shared_ptr<Ky::Texture> DataProvider::texture() {
    return {};
}

std::shared_ptr<Ky::Texture> DataProvider::normalMap() {
    return {};
}

std::shared_ptr<Ky::Texture> DataProvider::tangentMap() {
    return {};
}

std::shared_ptr<Ky::Texture> DataProvider::bumpMap() {
    return {};
}

std::shared_ptr<Ky::Texture> DataProvider::ambientMap() {
    return {};
}

std::shared_ptr<Ky::Texture> DataProvider::allLightMap() {
    return {};
}

std::shared_ptr<Ky::Texture> DataProvider::reflectionSphere() {
    return {};
}

std::shared_ptr<Ky::Texture> DataProvider::reflectionCube() {
    return {};
}

std::shared_ptr<Ky::Texture> DataProvider::refractionCube() {
    return {};
}

// The index is ignored here, so no value is out of range for the default.
std::shared_ptr<Ky::Texture> DataProvider::auxMap(std::uint32_t) {
    return {};
}

std::shared_ptr<Ky::Texture> DataProvider::lightMap(std::uint32_t) {
    return {};
}

// Makes no GL call, so the uniform at the location keeps its earlier value.
void DataProvider::boneMatrices(std::uint32_t) {}

} // namespace Kyed::Effect
