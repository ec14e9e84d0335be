#pragma once
// The light states of the variance shadow lights. Their maps hold, per texel, a depth measure m of
// the nearest surface and its square (m, m, m, m * m), which the scene programs bound the
// shadowing with, tempered by two tuning values (the least variance, and the share of the bound
// that counts as full shadow).
//
//   VarianceLightState<T>     a light state T (DirLightState, SpotLightState, ProjectorLightState)
//                             with a 2D map and the matrix from the eye space of the pass being
//                             drawn into the map's coordinates (identity until its light writes
//                             it);
//   VariancePointLightState   a point light with a cube map looked up by the eye-space direction
//                             from the light; it has no shadow matrix.
//
// Their lights own them as members, fill the map slot when they make their maps and empty it when
// they let go. Main thread only.

#include "effect/core/math/matrix4.h"
#include "effect/core/scene/plain_light_states.h"

#include <memory>

namespace Kyed::Effect {

// What both kinds add: the map and the two tuning values (least variance 0.01, minPMax 0.1).
template <class T> class VarianceMapOf : public T {
public:
    bool hasVarianceMap() const override { return true; }
    std::shared_ptr<Ky::Texture> varianceMap() const override { return map_; }
    float minVariance() const override { return minVariance_; }
    float minPMax() const override { return minPMax_; }

    // The map itself, for its light's own use (no reference taken).
    const std::shared_ptr<Ky::Texture>& map() const { return map_; }
    std::shared_ptr<Ky::Texture>& mapSlot() { return map_; }
    void setMinVariance(float value) { minVariance_ = value; }
    void setMinPMax(float value) { minPMax_ = value; }

private:
    std::shared_ptr<Ky::Texture> map_;
    float minPMax_ = 0.1f;
    float minVariance_ = 0.01f;
};

template <class T> class VarianceLightState : public VarianceMapOf<T> {
public:
    // Never null.
    const float* shadowPreMatrix() const override { return shadowMatrix_.data(); }

    const Matrix4& shadowMatrix() const { return shadowMatrix_; }
    void setShadowMatrix(const Matrix4& m) { shadowMatrix_ = m; }

private:
    Matrix4 shadowMatrix_ = identityMatrix4;
};

class VariancePointLightState : public VarianceMapOf<PointLightState> {};

} // namespace Kyed::Effect
