#pragma once
// The lattice of a tileable noise texture, derived from the props of the noise nodes: the texture
// side, the number of lattice levels and the octaves summed, each octave with its frequency and
// its lattice period. The period of every octave is the number of lattice cells across the
// texture, so every texture tiles on all axes.

#include <cstdint>

namespace Kyed::Effect {

// What a texel sums: plain noise (one octave), plasma (octaves) or turbulence (absolute octaves).
enum class NoiseKind { Noise, Plasma, Turbulence };

// Texture sides. A noise texture never holds more than 2^24 texels: a 2D side is clamped to the
// driver's largest texture (at most 4096 by the props' bounds), a 3D side to the driver's largest
// 3D texture and to 256. Each is then the largest power of two not above, at least 2.
std::int32_t noiseSideLimit2d();
std::int32_t noiseSideLimit3d();

// The octaves of one texel sum: the first octave's frequency and lattice period, each further
// octave at half the amplitude, twice the frequency and twice the period.
struct OctavePlan {
    float frequency = 1.0f;
    std::uint32_t period = 1;
    std::uint32_t count = 0;
    bool absolute = false; // turbulence: the sum of absolute terms, not offset or scaled
};

struct NoiseLattice {
    std::uint32_t side = 2;   // texels along each axis
    std::uint32_t levels = 0; // L
    OctavePlan octaves;
};

// The lattice of a noise texture from its props, the side limit of its dimension and its kind.
// The requested size is first taken down to the limit; then n is its floorPowerOfTwo and
// L = min(floor(log2 size), levels) (the logarithm in double precision). Noise: one octave of cell
// 2^L. Plasma and turbulence: min(L - 1, octaves) octaves from the cell 2^(L - 1); L = 0 (a size
// of 1) gives no octave, so every texel is 0.5 (plasma) or 0 (turbulence).
NoiseLattice noiseLattice(NoiseKind kind, std::int32_t textureSize, std::int32_t levels,
                          std::int32_t octaves, std::int32_t sideLimit);

} // namespace Kyed::Effect
