#pragma once
// The uniform provider of the scene-shader patch node for one draw: the material colours and
// values from the node's properties (colours in the working colour space), the textures from the
// node's texture input by its index properties, else from the drawing node's data provider, and
// everything else from the scene state as the basic provider gives it. The bump texture and the
// two colour maps are looked up once per provider, since two uniforms use each. Lives on the
// stack for one setupUniforms call; main thread only.

#include "effect/core/streams/scene_shader_source.h"
#include "effect/shader/basic_uniform_provider.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class SceneShaderNode;

class SceneShaderUniformProvider : public Util::BasicUniformProvider {
public:
    // data may be null.
    SceneShaderUniformProvider(SceneShaderNode& node, SceneState* state, std::int32_t firstFreeUnit,
                               SceneShaderSource::DataProvider* data)
        : BasicUniformProvider(state, firstFreeUnit), node_(node), data_(data) {}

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
    void frontColormap(std::uint32_t location) override;
    void frontColormapScale(std::uint32_t location) override;
    void backColormap(std::uint32_t location) override;
    void backColormapScale(std::uint32_t location) override;
    void auxMap(std::uint32_t location, std::uint32_t index) override;
    void lightMap(std::uint32_t location, std::uint32_t light) override;

private:
    using Fallback = std::shared_ptr<Ky::Texture> (SceneShaderSource::DataProvider::*)();

    // The texture the node's index property chooses; when it is missing or named 0, the data
    // provider's (when there is one).
    std::shared_ptr<Ky::Texture> textureOf(std::uint32_t indexProp, Fallback fallback);
    // The cached texture, looked up through textureOf on first use or while it is unusable.
    const std::shared_ptr<Ky::Texture>& cached(std::shared_ptr<Ky::Texture>& cache,
                                               std::uint32_t indexProp, Fallback fallback);
    const std::shared_ptr<Ky::Texture>& bumpTexture();
    const std::shared_ptr<Ky::Texture>& frontColormapTexture();
    const std::shared_ptr<Ky::Texture>& backColormapTexture();

    SceneShaderNode& node_;
    SceneShaderSource::DataProvider* data_;
    std::shared_ptr<Ky::Texture> bumpTexture_;
    std::shared_ptr<Ky::Texture> frontColormap_;
    std::shared_ptr<Ky::Texture> backColormap_;
};

} // namespace Kyed::Effect
