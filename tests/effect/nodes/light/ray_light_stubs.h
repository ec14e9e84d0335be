#pragma once
// Light states that the light-ray nodes take as their candidates, for their tests and benchmark:
// point lights with a variance map (a cube map, or a projector's 2D one) and spots with a
// variance map; the depth-shadow states come from the core.

#include "effect/core/scene/plain_light_states.h"

#include <memory>

namespace LightTest {

// A light state T with a variance map (possibly empty) and its Chebyshev bounds.
template <class T> class VarianceStub : public T {
public:
    bool hasVarianceMap() const override { return true; }
    std::shared_ptr<Ky::Texture> varianceMap() const override { return map; }
    float minVariance() const override { return 0.001f; }
    float minPMax() const override { return 0.2f; }

    std::shared_ptr<Ky::Texture> map;
};

using VariancePointStub = VarianceStub<Kyed::Effect::PointLightState>;
using VarianceSpotStub = VarianceStub<Kyed::Effect::SpotLightState>;
using VarianceProjectorStub = VarianceStub<Kyed::Effect::ProjectorLightState>;

} // namespace LightTest
