/*
 * Turns a lattice and a gradient table into texel values. The three fill functions walk the texels
 * in memory order and give octaveSum() a lambda that samples the noise at the current texel, so
 * the octave rules live in one place and the fills differ in the coordinates they pass. The caller
 * provides room for texelCount() floats, as the fills do no bounds checks.
 */
#include "effect/nodes/generators/noise_fill.h"

#include "base/colour_space.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

// One texel: the octaves of the plan summed, each term sample(frequency, period) at its
// amplitude; plasma and noise are offset into [0, 1] around 0.5, turbulence stays the plain sum
// of absolute terms. No octave gives 0.5 or 0.
template <class Sample> float octaveSum(const OctavePlan& plan, const Sample& sample) {
    // Two octaves with the terms 0.4 and -0.2 sum to 0.4 - 0.1 = 0.3, which plasma returns as
    // 0.65; turbulence returns 0.4 + 0.1 = 0.5.
    float sum = 0.0f;
    float amplitude = 1.0f;
    float frequency = plan.frequency;
    std::uint32_t period = plan.period;
    for (std::uint32_t octave = 0; octave < plan.count; ++octave) {
        const float term = sample(frequency, period);
        sum += amplitude * (plan.absolute ? std::fabs(term) : term);
        amplitude *= 0.5f;
        frequency *= 2.0f;
        // Period and frequency must double together: their quotient stays the texture side, so
        // each octave still tiles. With side 256, period 8 at frequency 1/32 becomes 16 at 1/16.
        period *= 2u;
    }
    return plan.absolute ? sum : (sum + 1.0f) * 0.5f;
}

} // namespace

std::size_t texelCount(std::uint32_t side, int dimensions) {
    // The product is built in size_t and starts at 1, so side 256 in 3 dimensions gives 16777216.
    std::size_t count = 1;
    for (int axis = 0; axis < dimensions; ++axis)
        count *= side;
    return count;
}

void fillNoise2d(float* texels, const NoiseLattice& lattice, const Util::Gradients2d& gradients) {
    const std::uint32_t n = lattice.side;
    for (std::uint32_t y = 0; y < n; ++y) {
        const float fy = static_cast<float>(y);
        for (std::uint32_t x = 0; x < n; ++x) {
            const float fx = static_cast<float>(x);
            *texels++ = octaveSum(lattice.octaves, [&](float f, std::uint32_t period) {
                return Util::noise2d(gradients, fx * f, fy * f, period);
            });
        }
    }
}

void fillNoise3d(float* texels, const NoiseLattice& lattice, const Util::Gradients3d& gradients) {
    const std::uint32_t n = lattice.side;
    for (std::uint32_t z = 0; z < n; ++z) {
        const float fz = static_cast<float>(z);
        for (std::uint32_t y = 0; y < n; ++y) {
            const float fy = static_cast<float>(y);
            for (std::uint32_t x = 0; x < n; ++x) {
                const float fx = static_cast<float>(x);
                *texels++ = octaveSum(lattice.octaves, [&](float f, std::uint32_t period) {
                    return Util::noise3d(gradients, fx * f, fy * f, fz * f, period);
                });
            }
        }
    }
}

void fillNoisePlane(float* texels, const NoiseLattice& lattice, const Util::Gradients3d& gradients,
                    float phase, bool srgbEncode) {
    const std::uint32_t n = lattice.side;
    for (std::uint32_t y = 0; y < n; ++y) {
        const float fy = static_cast<float>(y);
        for (std::uint32_t x = 0; x < n; ++x) {
            const float fx = static_cast<float>(x);
            const float value = octaveSum(lattice.octaves, [&](float f, std::uint32_t period) {
                // The phase is scaled by the octave's frequency like x and y, so higher octaves
                // change faster: at frequency 1/32 a phase step of 32 crosses one lattice cell, at
                // 1/4 it crosses eight.
                return Util::noise3d(gradients, fx * f, fy * f, phase * f, period, period,
                                     Util::noPeriod);
            });
            *texels++ = srgbEncode ? ::linearToSrgb(value) : value;
        }
    }
}

} // namespace Kyed::Effect
