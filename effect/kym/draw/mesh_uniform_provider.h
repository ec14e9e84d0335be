#pragma once
// The uniform provider of one model-mesh draw: the range's material gives the colours, hardness,
// reflection and refraction maps and factors, the range's uv layers give the textures by role,
// the instance gives the bone matrices, and per light the lamp's light map and, for a mesh lit
// through a light map of that lamp, the light's second depth map. Everything else comes from the
// scene state as the basic provider gives it. Made on the caller's stack for one range.

#include "effect/kym/scene/mesh_instance.h"
#include "effect/shader/basic_uniform_provider.h"

#include <cstdint>

namespace Kyed::Effect::Kym {

class MeshUniformProvider : public Util::BasicUniformProvider {
public:
    MeshUniformProvider(SceneState* state, std::int32_t firstFreeUnit, const MeshInstance& instance,
                        const MaterialRange& range, const Material& material);

    void frontColor(std::uint32_t location) override;
    void backColor(std::uint32_t location) override;
    void frontSpecular(std::uint32_t location) override;
    void backSpecular(std::uint32_t location) override;
    void frontShininess(std::uint32_t location) override;
    void backShininess(std::uint32_t location) override;
    void emission(std::uint32_t location) override;
    void texture(std::uint32_t location) override;
    void normalMap(std::uint32_t location) override;
    void tangentMap(std::uint32_t location) override;
    void bumpMap(std::uint32_t location) override;
    void bumpPxDelta(std::uint32_t location) override;
    void bumpScale(std::uint32_t location) override;
    void ambientMap(std::uint32_t location) override;
    void allLightMap(std::uint32_t location) override;
    void reflectionSphere(std::uint32_t location) override;
    void reflectionCube(std::uint32_t location) override;
    void reflectivity(std::uint32_t location) override;
    void reflectionTint(std::uint32_t location) override;
    void refractionCube(std::uint32_t location) override;
    void refractivity(std::uint32_t location) override;
    void refractionRatio(std::uint32_t location) override;
    void refractionTint(std::uint32_t location) override;
    void alphaTest(std::uint32_t location) override;
    void boneMatrices(std::uint32_t location) override;
    void auxMap(std::uint32_t location, std::uint32_t index) override;
    void lightMap(std::uint32_t location, std::uint32_t light) override;
    void lightDepthMap(std::uint32_t location, std::uint32_t light) override;

private:
    // The range's texture of the first layer of the kind, bound as a 2D texture while a unit is
    // free.
    void bindLayerTexture(std::uint32_t location, std::int32_t kind);
    // The same for the first light-map layer of the lamp (null: of all lamps).
    void bindLightLayerTexture(std::uint32_t location, const Lamp* lamp);
    void bindLayer(std::uint32_t location, int layer);

    const MeshInstance* instance_;
    const MaterialRange* range_;
    const Material* material_;
};

} // namespace Kyed::Effect::Kym
