#pragma once
// DefaultUniformProvider: a uniform provider that gives the plain material, fog and matrix
// uniforms neutral values (white colour and specular, shininess 1, no emission or ambient, half
// reflectivity and refractivity, identity matrices ...). Textures, colour maps, bump deltas, bone
// matrices, auxiliary maps and every per-light value keep UniformProvider's no-op. The back
// colour, specular and shininess and both tints forward to this provider's own front operations,
// virtually: a provider that overrides frontColor changes them too unless it overrides them as
// well. The base of the basic provider and, through it, of every node's provider.

#include "effect/core/scene/uniform_provider.h"

namespace Kyed::Effect::ShaderBank {

class DefaultUniformProvider : public UniformProvider {
public:
    void frontColor(std::uint32_t location) override;
    void backColor(std::uint32_t location) override;
    void frontSpecular(std::uint32_t location) override;
    void backSpecular(std::uint32_t location) override;
    void frontShininess(std::uint32_t location) override;
    void backShininess(std::uint32_t location) override;
    void emission(std::uint32_t location) override;
    void ambientColor(std::uint32_t location) override;
    void bumpScale(std::uint32_t location) override;
    void ambientMapScale(std::uint32_t location) override;
    void reflectivity(std::uint32_t location) override;
    void reflectionTint(std::uint32_t location) override;
    void refractivity(std::uint32_t location) override;
    void refractionRatio(std::uint32_t location) override;
    void refractionTint(std::uint32_t location) override;
    void alphaTest(std::uint32_t location) override;
    void fogColor(std::uint32_t location) override;
    void fogDensity(std::uint32_t location) override;
    void fogOffset(std::uint32_t location) override;
    void normalScale(std::uint32_t location) override;
    void mirror(std::uint32_t location) override;
    void modelview(std::uint32_t location) override;
    void projection(std::uint32_t location) override;
    void modelviewProjection(std::uint32_t location) override;
    void normalMatrix(std::uint32_t location) override;
    void viewMatrix(std::uint32_t location) override;
    void inverseView(std::uint32_t location) override;
    void modelMatrix(std::uint32_t location) override;
};

} // namespace Kyed::Effect::ShaderBank
