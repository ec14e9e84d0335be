#pragma once
// Lattice gradient noise for the noise texture generators. The random sequence, the gradient
// tables, the lattice hash, the fade curve and the wrapping are fixed exactly, so that a seed
// always yields the same texture. All noise arithmetic is single precision.

#include <array>
#include <cstdint>

namespace Kyed::Effect::Util {

struct Gradient2d {
    float x, y;
};

struct Gradient3d {
    float x, y, z;
};

using Gradients2d = std::array<Gradient2d, 32>;
using Gradients3d = std::array<Gradient3d, 32>;

// The period that stands for none. A period of 0 also means none.
constexpr std::uint32_t noPeriod = 2147483646u;

// Park and Miller's minimal standard generator with multiplier 48271.
class ParkMillerRandom {
public:
    // The state is seed mod 2147483647; a state of 0 becomes 1.
    explicit ParkMillerRandom(std::uint32_t seed);
    // Advances the state and returns (state - 1) / 2147483646 in single precision. The rounding of
    // the two operands makes this 1.0 for the highest states.
    float next();

private:
    std::uint32_t state_;
};

// The lattice hash: a XOR (b + 0x9E3779B9 + (a << 6) + (a >> 2)), wrapping.
std::uint32_t combineHash(std::uint32_t a, std::uint32_t b);
// (6t^2 - 15t + 10) t^3.
float fade(float t);

// 32 unit gradients at angles drawn from the seed's sequence.
void makeGradients2d(Gradients2d& gradients, std::uint32_t seed);
// 32 unit gradients from triples drawn from the seed's sequence, longer triples thrown away.
void makeGradients3d(Gradients3d& gradients, std::uint32_t seed);

// The noise at a point; the lattice wraps with the periods given (0 and noPeriod: no period).
// Cells are the coordinates truncated toward zero. The result is neither scaled nor clamped.
float noise2d(const Gradients2d& gradients, float x, float y, std::uint32_t periodX,
              std::uint32_t periodY);
float noise2d(const Gradients2d& gradients, float x, float y);
float noise2d(const Gradients2d& gradients, float x, float y, std::uint32_t period);

float noise3d(const Gradients3d& gradients, float x, float y, float z, std::uint32_t periodX,
              std::uint32_t periodY, std::uint32_t periodZ);
float noise3d(const Gradients3d& gradients, float x, float y, float z);
float noise3d(const Gradients3d& gradients, float x, float y, float z, std::uint32_t period);

} // namespace Kyed::Effect::Util
