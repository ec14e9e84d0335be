#pragma once
// The texel values of the noise textures, written to plain memory (a mapped pixel-unpack buffer or
// an array): x fastest, then rows, then slices. Values are neither clamped nor encoded unless
// asked.

#include "effect/core/util/gradient_noise.h"
#include "effect/nodes/generators/noise_lattice.h"

#include <cstddef>

namespace Kyed::Effect {

// The number of texels of a square (2) or cubic (3) texture of the given side.
std::size_t texelCount(std::uint32_t side, int dimensions);

// A square texture: the octave sum of noise2d over the lattice at every texel (x, y).
void fillNoise2d(float* texels, const NoiseLattice& lattice, const Util::Gradients2d& gradients);
// A cubic texture: the same with noise3d at every texel (x, y, z).
void fillNoise3d(float* texels, const NoiseLattice& lattice, const Util::Gradients3d& gradients);
// A square texture cut through 3D noise at the third coordinate phase (at least 0): the octave
// sum of noise3d at (x, y, phase), scaled by each octave's frequency, where x and y wrap with the
// octave's period and the phase axis does not. srgbEncode passes every value through
// linearToSrgb.
void fillNoisePlane(float* texels, const NoiseLattice& lattice, const Util::Gradients3d& gradients,
                    float phase, bool srgbEncode);

} // namespace Kyed::Effect
