#pragma once
// SceneSource::LightState: how a scene program sees one light. Every operation has a default;
// the light kinds override the groups they have (direction, colour and energy; attenuation and
// distance; the spot cone; shadow, variance and projector maps). A base object is the neutral
// light that stands in for an empty light slot.

#include "base/vector_types.h"
#include "effect/core/streams/scene_source.h"

#include <cstdint>
#include <memory>

namespace Ky {
class Texture;
}

namespace Kyed::Effect {

class SceneSource::LightState {
public:
    LightState() = default;
    LightState(const LightState&) = default;
    LightState& operator=(const LightState&) = default;
    virtual ~LightState();

    // 0 directional (the default), 1 point, 2 spot. The light descriptors of a scene state's
    // light setup count differently: there 0 is no light.
    virtual std::int32_t lightType() const;
    // (0, 0, 1); a directional light's direction.
    virtual Kyen::Vec3 position() const;
    // (1, 1, 1, 1).
    virtual Kyen::Rgba color() const;
    virtual float energy() const;               // 1
    virtual float quadraticAttenuation() const; // 0
    virtual float linearAttenuation() const;    // 0
    virtual float distance() const;             // 1
    virtual Kyen::Vec3 spotDirection() const;   // (0, 0, 1)
    virtual float spotCosCutoff() const;        // 0.7071
    virtual float spotExponent() const;         // 1
    // The identity of the light's source object; null by default.
    virtual const void* id() const;
    virtual bool hasDepthMap() const;
    virtual std::shared_ptr<Ky::Texture> depthMap() const;
    // 16 floats, or null.
    virtual const float* shadowPreMatrix() const;
    virtual std::uint32_t depthBlur() const;
    // 0.5 / the depth map's width when depthBlur is not 0 and there is a depth map; else 0.
    virtual float depthInterval() const;
    virtual std::shared_ptr<Ky::Texture> shadowMap(std::uint32_t index) const;
    virtual bool hasProjectorImage() const;
    virtual std::shared_ptr<Ky::Texture> projectorImage() const;
    virtual float projectorFieldOfView() const; // radians; pi / 2
    virtual float projectorAspect() const;      // 1
    virtual const float* projectorMatrix1() const;
    virtual const float* projectorMatrix2() const;
    virtual const float* projectorMatrix3() const;
    virtual bool hasVarianceMap() const;
    virtual std::shared_ptr<Ky::Texture> varianceMap() const;
    virtual float minVariance() const; // 0
    virtual float minPMax() const;     // 0
};

// The neutral light state read for a light slot that holds no light.
const SceneSource::LightState& defaultLightState();

} // namespace Kyed::Effect
