/*
 * Supplies the default answers to what a scene program asks of a light, so that a light kind
 * overrides just those it has. Together they describe a white directional light of energy 1
 * without attenuation or maps. Texture queries give empty pointers and matrix queries null, so a
 * caller has to test them before use. defaultLightState shares one object made of these defaults.
 */
#include "effect/core/scene/light_state.h"

#include "gfx/objects/texture.h"

namespace Kyed::Effect {

using LightState = SceneSource::LightState;

LightState::~LightState() = default;

std::int32_t LightState::lightType() const {
    return 0;
}

Kyen::Vec3 LightState::position() const {
    return {0, 0, 1};
}

Kyen::Rgba LightState::color() const {
    return {1, 1, 1, 1};
}

float LightState::energy() const {
    return 1.0f;
}

float LightState::quadraticAttenuation() const {
    return 0.0f;
}

float LightState::linearAttenuation() const {
    return 0.0f;
}

float LightState::distance() const {
    return 1.0f;
}

Kyen::Vec3 LightState::spotDirection() const {
    return {0, 0, 1};
}

float LightState::spotCosCutoff() const {
    // The cosine of 45 degrees, rounded to four places.
    return 0.7071f;
}

float LightState::spotExponent() const {
    return 1.0f;
}

const void* LightState::id() const {
    return nullptr;
}

// Independent of depthMap: a light that overrides one has to override the other to keep them in
// step.
bool LightState::hasDepthMap() const {
    return false;
}

std::shared_ptr<Ky::Texture> LightState::depthMap() const {
    return {};
}

const float* LightState::shadowPreMatrix() const {
    return nullptr;
}

std::uint32_t LightState::depthBlur() const {
    return 0;
}

// Half a texel in texture coordinates: a map 512 texels wide gives 0.5 / 512, about 0.00098.
// depthBlur and depthMap are virtual, so a light that overrides those two gets a matching interval
// without overriding this.
float LightState::depthInterval() const {
    if (depthBlur() == 0)
        return 0.0f;
    const std::shared_ptr<Ky::Texture> map = depthMap();
    if (!map)
        return 0.0f;
    return 0.5f / static_cast<float>(map->width());
}

// The index is ignored, so every index gives an empty pointer.
std::shared_ptr<Ky::Texture> LightState::shadowMap(std::uint32_t) const {
    return {};
}

bool LightState::hasProjectorImage() const {
    return false;
}

std::shared_ptr<Ky::Texture> LightState::projectorImage() const {
    return {};
}

float LightState::projectorFieldOfView() const {
    return 1.5707964f;
}

float LightState::projectorAspect() const {
    return 1.0f;
}

// Null means no matrix at all, not an identity; the next two follow the same rule.
const float* LightState::projectorMatrix1() const {
    return nullptr;
}

const float* LightState::projectorMatrix2() const {
    return nullptr;
}

const float* LightState::projectorMatrix3() const {
    return nullptr;
}

bool LightState::hasVarianceMap() const {
    return false;
}

std::shared_ptr<Ky::Texture> LightState::varianceMap() const {
    return {};
}

float LightState::minVariance() const {
    return 0.0f;
}

float LightState::minPMax() const {
    return 0.0f;
}

const LightState& defaultLightState() {
    // Built on the first call and kept until the program ends, so callers may hold the reference;
    // all of them see the same object.
    static const LightState neutral;
    return neutral;
}

} // namespace Kyed::Effect
