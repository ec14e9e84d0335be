#pragma once
// BasicUniformProvider: the uniform provider that fills a bank program's uniforms from the scene
// state of the draw: the matrices, the ambient light, the fog, the mirror sign of the cached front
// face, and the values and maps of the lights in the state's light slots. A slot that holds no
// light reads the neutral light state, so a program built for a light setup never reads through
// an empty slot. Samplers get texture units from the first unit the caller left free upwards.
// Every other uniform keeps DefaultUniformProvider's value; node-specific providers derive from
// this one and add their materials and textures.
//
// Made on the caller's stack for one draw (or several draws with one program); the state must
// outlive it. Main thread only.

#include "effect/shader/default_uniform_provider.h"

#include <cstdint>
#include <memory>

namespace Ky {
class Texture;
}

namespace Kyed::Effect {
struct SceneState;
}

namespace Kyed::Effect::Util {

class BasicUniformProvider : public ShaderBank::DefaultUniformProvider {
public:
    // firstFreeUnit: the first texture unit the caller has not used.
    BasicUniformProvider(SceneState* state, std::int32_t firstFreeUnit)
        : state_(state), nextUnit_(firstFreeUnit) {}

    // Points the sampler at location to a unit holding the texture: a unit below the next free
    // one that holds it already, or else the next free unit, which gets the texture bound (and
    // stays the active unit). An empty texture, one named 0, or no free unit left: the sampler
    // is left as it is.
    void bindTexture(std::int32_t location, const std::shared_ptr<Ky::Texture>& texture);
    // The same for a texture of the one target; a texture of another target is not bound.
    void bindTexture1d(std::int32_t location, const std::shared_ptr<Ky::Texture>& texture);
    void bindTexture2d(std::int32_t location, const std::shared_ptr<Ky::Texture>& texture);
    void bindTextureCube(std::int32_t location, const std::shared_ptr<Ky::Texture>& texture);

    SceneState* state() const { return state_; }
    // The next texture unit a sampler may take.
    std::int32_t nextUnit() const { return nextUnit_; }

    void ambientColor(std::uint32_t location) override;
    void ambientMapScale(std::uint32_t location) override;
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

    void lightPosition(std::uint32_t location, std::uint32_t light) override;
    void lightColor(std::uint32_t location, std::uint32_t light) override;
    void lightEnergy(std::uint32_t location, std::uint32_t light) override;
    void lightLinearAttenuation(std::uint32_t location, std::uint32_t light) override;
    void lightQuadraticAttenuation(std::uint32_t location, std::uint32_t light) override;
    void lightDistance(std::uint32_t location, std::uint32_t light) override;
    void lightSpotDirection(std::uint32_t location, std::uint32_t light) override;
    void lightSpotCosCutoff(std::uint32_t location, std::uint32_t light) override;
    void lightSpotExponent(std::uint32_t location, std::uint32_t light) override;
    void lightShadowPre(std::uint32_t location, std::uint32_t light) override;
    void lightDepthMap(std::uint32_t location, std::uint32_t light) override;
    void lightDepthInterval(std::uint32_t location, std::uint32_t light) override;
    void lightVarianceMap(std::uint32_t location, std::uint32_t light) override;
    void lightMinVariance(std::uint32_t location, std::uint32_t light) override;
    void lightMinPMax(std::uint32_t location, std::uint32_t light) override;
    void lightProjectorImage(std::uint32_t location, std::uint32_t light) override;

private:
    SceneState* state_;
    std::int32_t nextUnit_;
};

} // namespace Kyed::Effect::Util
