#include "effect/nodes/light/light_ray_geometry.h"

#include "effect/core/scene/light_state.h"

#include <cmath>

namespace Kyed::Effect {

bool isPointRayCandidate(const SceneSource::LightState& light) {
    return light.lightType() == 1 && light.hasVarianceMap();
}

bool isSpotProjectorRayCandidate(const SceneSource::LightState& light) {
    const bool spot = light.lightType() == 2;
    const bool projector = light.lightType() == 1 && light.hasProjectorImage();
    return (spot || projector) && (light.hasDepthMap() || light.hasVarianceMap());
}

int chosenCandidate(std::int32_t index, int count) {
    if (count <= 0)
        return -1;
    const std::int64_t n = index;
    const std::int64_t c = count;
    if (n >= 0)
        return int(n % c);
    return int((c - (-n) % c) % c);
}

int rayLightSlot(const SceneState& state, bool (*isCandidate)(const SceneSource::LightState&),
                 std::int32_t index) {
    int slots[SceneState::lightSlotCount];
    int count = 0;
    for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i) {
        const SceneSource::LightState* light = state.lights[i];
        if (light != nullptr && isCandidate(*light))
            slots[count++] = int(i);
    }
    const int chosen = chosenCandidate(index, count);
    return chosen < 0 ? -1 : slots[chosen];
}

std::int32_t sliceCountForParity(std::int32_t slices, std::int32_t parity) {
    const std::int32_t odd = slices % 2 != 0 ? 1 : 0;
    if (parity == 0)
        return slices + odd - 1;
    if (parity == 1)
        return slices + odd;
    return slices;
}

void unitFanVertices(std::int32_t segments, float* out) {
    const float step = 6.2831855f / float(segments);
    out[0] = 0;
    out[1] = 0;
    for (std::int32_t k = 0; k <= segments; ++k) {
        const double angle = double(k) * double(step);
        out[2 + 2 * k] = float(std::cos(angle));
        out[3 + 2 * k] = float(std::sin(angle));
    }
}

bool lightFrustumCorners(const SceneSource::LightState& light, float nearDistance,
                         float farDistance, float out[24]) {
    // Half extents per unit of distance along the axis.
    float perX;
    float perY;
    if (light.lightType() == 2) {
        const float c = light.spotCosCutoff();
        if (!(c > 0))
            return false;
        perX = perY = std::sqrt(1 - c * c) / c;
    } else {
        perY = std::tan(light.projectorFieldOfView() / 2);
        perX = light.projectorAspect() * perY;
    }
    static const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const float* m = light.projectorMatrix3();
    if (m == nullptr)
        return false; // a light that tells no frame
    for (int i = 0; i < 8; ++i) {
        const float d = i < 4 ? nearDistance : farDistance;
        const float p[3] = {signs[i % 4][0] * perX * d, signs[i % 4][1] * perY * d, -d};
        for (int row = 0; row < 3; ++row) {
            const float v = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
            if (!std::isfinite(v))
                return false;
            out[3 * i + row] = v;
        }
    }
    return true;
}

} // namespace Kyed::Effect
