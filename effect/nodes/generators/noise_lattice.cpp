#include "effect/nodes/generators/noise_lattice.h"

#include "effect/core/util/floor_power_of_two.h"
#include "effect/core/util/target_size.h"

#include <algorithm>
#include <cmath>

namespace Kyed::Effect {

namespace {

// 2^24 texels: 4096 squared, 256 cubed.
constexpr std::int32_t largestCubeSide = 256;

// The truncation of ln(size) / ln(2) in double precision, exact for powers of two.
std::uint32_t floorLog2(std::int32_t size) {
    if (size < 1)
        return 0;
    return static_cast<std::uint32_t>(std::log(static_cast<double>(size)) / 0.6931471805599453);
}

} // namespace

std::int32_t noiseSideLimit2d() {
    return Util::textureSide(4096);
}

std::int32_t noiseSideLimit3d() {
    return Util::texture3dSide(largestCubeSide);
}

NoiseLattice noiseLattice(NoiseKind kind, std::int32_t textureSize, std::int32_t levels,
                          std::int32_t octaves, std::int32_t sideLimit) {
    const std::int32_t size = std::min(textureSize, sideLimit);
    NoiseLattice lattice;
    lattice.side = Util::floorPowerOfTwo(size);
    lattice.levels = std::min(floorLog2(size), static_cast<std::uint32_t>(std::max(levels, 0)));
    const std::uint32_t L = lattice.levels;
    OctavePlan& plan = lattice.octaves;
    std::uint32_t cellLevel = L;
    if (kind == NoiseKind::Noise) {
        plan.count = 1;
    } else {
        // Compared unsigned, as the octave cap always was; L = 0 has no octave at all.
        plan.count = L == 0 ? 0 : std::min(L - 1, static_cast<std::uint32_t>(octaves));
        cellLevel = L == 0 ? 0 : L - 1;
        plan.absolute = kind == NoiseKind::Turbulence;
    }
    const std::uint32_t cell = 1u << cellLevel;
    plan.frequency = 1.0f / static_cast<float>(cell);
    plan.period = lattice.side / cell;
    return lattice;
}

} // namespace Kyed::Effect
