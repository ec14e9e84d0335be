/*
 * Picks the light whose rays are drawn and computes the shapes that bound them. rayLightSlot
 * filters the scene's slots with one of the two candidate tests and lets chosenCandidate wrap the
 * wanted index over what remains. The frustum corners come from the light's own matrix, while
 * spotRayBounds works from its position and direction. frameHoldsCone tells whether these two
 * descriptions agree, so it has to hold before the bounds may cut slices of that frustum.
 */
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
    // The outer remainder brings an exact multiple back to 0: for -3 of 3, 3 - 0 gives 3, then 0.
    // For -5 of 3, 5 % 3 is 2 and 3 - 2 picks candidate 1. Negating n needs the 64 bits, as the
    // lowest 32-bit value has no positive counterpart.
    return int((c - (-n) % c) % c);
}

int rayLightSlot(const SceneState& state, bool (*isCandidate)(const SceneSource::LightState&),
                 std::int32_t index) {
    // Room for every slot, since all lights may pass the test. With candidates in slots 1, 4 and
    // 6, index 4 wraps to 1 and gives slot 4, and index -1 gives slot 6.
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
    // Compared with 0 and not 1, because the remainder of a negative odd number is -1. With parity
    // 0, 32 becomes 31 and 33 stays; with parity 1, 33 becomes 34. Parity 0 turns 0 into -1, so
    // callers must check for a count below 1.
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
    // Runs through k = segments, so the last rim vertex meets the first to within rounding and
    // closes the fan. segments must be at least 1, as it divides the step.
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
        // Negated so that a NaN cosine is refused too. A cosine above 1 gets past here, but its
        // root is NaN and the finite test on the corners catches it.
        if (!(c > 0))
            return false;
        // The tangent from the cosine: 0.5 gives sqrt(0.75) / 0.5 = 1.732, the tangent of 60
        // degrees.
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
        // The light looks down its negative z axis, hence -d. At distance 0 the four near corners
        // fall together on the frame's origin.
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

bool frameHoldsCone(const SceneSource::LightState& light) {
    constexpr double tolerance = 1e-4;
    const float* m = light.projectorMatrix3();
    if (light.lightType() != 2 || m == nullptr)
        return false;
    double axes[3][3];
    double lengths[3];
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 3; ++i)
            axes[c][i] = m[4 * c + i];
        lengths[c] = std::sqrt(axes[c][0] * axes[c][0] + axes[c][1] * axes[c][1] +
                               axes[c][2] * axes[c][2]);
    }
    const double unit = lengths[2];
    if (!(unit > 0) || !std::isfinite(unit))
        return false;
    // Pairing each column with the next covers (0, 1), (1, 2) and (2, 0). The limits grow with
    // unit and its square, so a uniform scale doesn't change the verdict.
    for (int c = 0; c < 3; ++c) {
        const int other = (c + 1) % 3;
        const double dot = axes[c][0] * axes[other][0] + axes[c][1] * axes[other][1] +
                           axes[c][2] * axes[other][2];
        // Written so that a NaN fails too.
        if (!(std::fabs(lengths[c] - unit) <= tolerance * unit) ||
            !(std::fabs(dot) <= tolerance * unit * unit))
            return false;
    }
    const Kyen::Vec3 d = light.spotDirection();
    const double direction[3] = {d.x, d.y, d.z};
    const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                     direction[2] * direction[2]);
    if (!(std::fabs(length - 1) <= tolerance))
        return false;
    const Kyen::Vec3 p = light.position();
    const double place[3] = {p.x, p.y, p.z};
    // Grows with the coordinates, as float rounding does: a place at (100, 0, 0) allows 0.0101.
    const double slack = tolerance * (1 + std::fabs(place[0]) + std::fabs(place[1]) +
                                      std::fabs(place[2]));
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(axes[2][i] / unit - direction[i]) <= tolerance) ||
            !(std::fabs(double(m[12 + i]) - place[i]) <= slack))
            return false;
    }
    return true;
}

Util::SliceBounds spotRayBounds(const SceneSource::LightState& light, float reach, bool fadesOut) {
    constexpr float coneMargin = 0.002f;
    constexpr float widestHalfAngle = 1.5f;
    constexpr float reachMargin = 1.001f;
    Util::SliceBounds bounds;
    if (light.lightType() != 2)
        return bounds;
    const Kyen::Vec3 p = light.position();
    // The shader compares the cosine to the beam (the reversed spot direction, as long as it is)
    // with the cut-off: the cone's half angle about the unit axis follows.
    const Kyen::Vec3 d = light.spotDirection();
    const double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    const double cosine = double(light.spotCosCutoff()) / length;
    const bool finitePlace = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    if (!finitePlace)
        return bounds;
    if (std::isfinite(cosine) && cosine > 0 && cosine <= 1) {
        const double halfAngle = std::acos(cosine) + coneMargin;
        if (halfAngle < widestHalfAngle) {
            const double axis[3] = {-d.x / length, -d.y / length, -d.z / length};
            // Two unit vectors across the axis: the axis crossed with the coordinate axis it is
            // least along, then the axis crossed with that.
            double other[3] = {0, 0, 0};
            const double ax = std::fabs(axis[0]), ay = std::fabs(axis[1]), az = std::fabs(axis[2]);
            // The component picked is at most 1 / sqrt(3) in size, so the cross product is at
            // least about 0.816 long and dividing by e1Length can't divide by 0.
            other[ax <= ay && ax <= az ? 0 : (ay <= az ? 1 : 2)] = 1;
            double e1[3] = {axis[1] * other[2] - axis[2] * other[1],
                            axis[2] * other[0] - axis[0] * other[2],
                            axis[0] * other[1] - axis[1] * other[0]};
            const double e1Length = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
            for (double& value : e1)
                value /= e1Length;
            const double e2[3] = {axis[1] * e1[2] - axis[2] * e1[1],
                                  axis[2] * e1[0] - axis[0] * e1[2],
                                  axis[0] * e1[1] - axis[1] * e1[0]};
            // Planes moved out by a little more than the rounding of the place's coordinates,
            // for the points right at the light.
            const double slack = 1e-4 * (1 + std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z));
            const double c = std::cos(halfAngle);
            const double s = std::sin(halfAngle);
            // The plane touching the cone along the line at angle phi round the axis has the
            // outward normal cos(half angle) (e1 cos phi + e2 sin phi) - sin(half angle) axis.
            for (int k = 0; k < Util::SliceBounds::maxPlanes; ++k) {
                const double phi = 6.283185307179586 * k / Util::SliceBounds::maxPlanes;
                double n[3];
                for (int i = 0; i < 3; ++i)
                    n[i] = c * (e1[i] * std::cos(phi) + e2[i] * std::sin(phi)) - s * axis[i];
                float* plane = bounds.planes[k];
                plane[0] = float(n[0]);
                plane[1] = float(n[1]);
                plane[2] = float(n[2]);
                // Points inside the cone give a value of 0 or less; subtracting the slack pushes
                // the plane outwards along its normal.
                plane[3] = float(-(n[0] * p.x + n[1] * p.y + n[2] * p.z) - slack);
            }
            bounds.planeCount = Util::SliceBounds::maxPlanes;
        }
    }
    // Independent of the planes, so a cone too wide for them still gets the sphere. A reach of 10
    // gives a radius of 10.01.
    if (fadesOut && reach > 0 && std::isfinite(reach * reachMargin)) {
        bounds.centre[0] = p.x;
        bounds.centre[1] = p.y;
        bounds.centre[2] = p.z;
        bounds.radius = reach * reachMargin;
    }
    return bounds;
}

} // namespace Kyed::Effect
