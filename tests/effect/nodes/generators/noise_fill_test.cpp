// The texel values of the noise textures: every octave tiles, textures without octaves are flat,
// the seed's sequence wraps, and the 1D white noise is the seeded generator's sequence.

#include "base/colour_space.h"
#include "effect/core/properties/int_property.h"
#include "effect/nodes/generators/noise_1d_node.h"
#include "effect/nodes/generators/noise_fill.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace noise_fill_test {

namespace {

using namespace Kyed::Effect;
namespace Util = Kyed::Effect::Util;

// Side limit handed to noiseLattice here; the largest size asked for below is 64, so it clamps
// nothing.
constexpr std::int32_t noLimit = 4096;

// A size of 64 with 6 levels and 5 octaves starts at frequency 1/32 and period 2, since 64 / 32 =
// 2 cells span the texture. The five octaves then have periods 2, 4, 8, 16 and 32.
TEST(NoiseFill, EveryOctaveTilesAcrossTheTexture) {
    // Each octave's period is the number of its cells across the texture: the noise at x + n
    // (and y + n, z + n) equals the noise at x.
    const NoiseLattice lattice = noiseLattice(NoiseKind::Plasma, 64, 6, 5, noLimit);
    const float n = static_cast<float>(lattice.side);
    Util::Gradients2d gradients2d;
    Util::makeGradients2d(gradients2d, 7);
    Util::Gradients3d gradients3d;
    Util::makeGradients3d(gradients3d, 7);
    float f = lattice.octaves.frequency;
    std::uint32_t period = lattice.octaves.period;
    for (std::uint32_t octave = 0; octave < lattice.octaves.count; ++octave) {
        SCOPED_TRACE(octave);
        for (float x : {0.0f, 1.0f, 13.0f, 31.0f, 63.0f}) {
            // y runs against x, so the samples leave the diagonal and a mix-up of the two axes can
            // show.
            const float y = 63.0f - x;
            // Exact equality is fair: f is a power of two and the coordinates are small, so (x +
            // n) * f is exactly x * f plus the period, with no rounding between the two sides.
            EXPECT_EQ(Util::noise2d(gradients2d, (x + n) * f, y * f, period),
                      Util::noise2d(gradients2d, x * f, y * f, period));
            EXPECT_EQ(Util::noise2d(gradients2d, x * f, (y + n) * f, period),
                      Util::noise2d(gradients2d, x * f, y * f, period));
            EXPECT_EQ(Util::noise3d(gradients3d, x * f, y * f, (x + n) * f, period),
                      Util::noise3d(gradients3d, x * f, y * f, x * f, period));
            // Here z has no period, so only x and y are shifted by n and z stays at 5.5 on both
            // sides.
            EXPECT_EQ(
                Util::noise3d(gradients3d, x * f, y * f, 5.5f * f, period, period, Util::noPeriod),
                Util::noise3d(gradients3d, (x + n) * f, (y + n) * f, 5.5f * f, period, period,
                              Util::noPeriod));
        }
        // Frequency and period must double together to keep n * f equal to the period: 64 / 32 =
        // 2, then 64 / 16 = 4.
        f *= 2.0f;
        period *= 2u;
    }
}

// Sizes 1, 2 and 3 all end up with a side of 2, hence the 4 texels of the square and 8 of the
// cube.
TEST(NoiseFill, TexturesWithoutOctavesAreFlat) {
    struct Case {
        NoiseKind kind;
        std::int32_t textureSize;
        float value;
    };
    const Case cases[] = {{NoiseKind::Plasma, 2, 0.5f},     {NoiseKind::Plasma, 3, 0.5f},
                          {NoiseKind::Plasma, 1, 0.5f},     {NoiseKind::Turbulence, 2, 0.0f},
                          {NoiseKind::Turbulence, 3, 0.0f}, {NoiseKind::Turbulence, 1, 0.0f}};
    Util::Gradients2d gradients2d;
    Util::makeGradients2d(gradients2d, 1);
    Util::Gradients3d gradients3d;
    Util::makeGradients3d(gradients3d, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textureSize);
        const NoiseLattice lattice = noiseLattice(c.kind, c.textureSize, 6, 5, noLimit);
        // The -1 matches no expected value, so a texel the fill leaves unwritten fails the
        // comparison.
        std::vector<float> square(texelCount(lattice.side, 2), -1.0f);
        fillNoise2d(square.data(), lattice, gradients2d);
        EXPECT_EQ(square, std::vector<float>(4, c.value));
        std::vector<float> cube(texelCount(lattice.side, 3), -1.0f);
        fillNoise3d(cube.data(), lattice, gradients3d);
        EXPECT_EQ(cube, std::vector<float>(8, c.value));
        // The square still holds the expected values from fillNoise2d; without this reset a
        // fillNoisePlane that wrote nothing would pass.
        std::fill(square.begin(), square.end(), -1.0f);
        fillNoisePlane(square.data(), lattice, gradients3d, 3.5f, false);
        EXPECT_EQ(square, std::vector<float>(4, c.value));
    }
}

// 2147483647 is 2^31 - 1. The cubes are compared exactly, over four octaves with periods 2, 4, 8
// and 16.
TEST(NoiseFill, TheLargestSeedGivesTheTextureOfSeedOne) {
    const NoiseLattice lattice = noiseLattice(NoiseKind::Turbulence, 32, 5, 4, noLimit);
    std::vector<float> textures[2];
    for (std::uint32_t k = 0; k < 2; ++k) {
        Util::Gradients3d gradients;
        Util::makeGradients3d(gradients, k == 0 ? 1u : 2147483647u);
        textures[k].resize(texelCount(lattice.side, 3));
        fillNoise3d(textures[k].data(), lattice, gradients);
    }
    EXPECT_EQ(textures[0], textures[1]);
    // And it is noise, not a constant.
    const auto [low, high] = std::minmax_element(textures[0].begin(), textures[0].end());
    // Two equal flat cubes would also pass the comparison above, so the values must spread by more
    // than 0.2.
    EXPECT_GT(*high - *low, 0.2f);
}

TEST(NoiseFill, ThePhaseMovesThePlaneAndSrgbEncodes) {
    const NoiseLattice lattice = noiseLattice(NoiseKind::Noise, 64, 3, 0, noLimit);
    Util::Gradients3d gradients;
    Util::makeGradients3d(gradients, 1);
    const std::size_t count = texelCount(lattice.side, 2);
    std::vector<float> at0(count), at3(count), encoded(count);
    fillNoisePlane(at0.data(), lattice, gradients, 0.0f, false);
    fillNoisePlane(at3.data(), lattice, gradients, 3.0f, false);
    fillNoisePlane(encoded.data(), lattice, gradients, 3.0f, true);
    EXPECT_NE(at0, at3);
    // The stride of 97 shares no factor with the side of 64, so the 43 texels checked out of 4096
    // fall in changing columns rather than down a single one.
    for (std::size_t i = 0; i < count; i += 97)
        EXPECT_EQ(encoded[i], linearToSrgb(at3[i])) << i;
}

TEST(WhiteNoise, IsTheSequenceOfTheGeneratorSeededWith23) {
    std::vector<float> texels(64);
    fillWhiteNoise(texels.data(), texels.size());
    // The first draw, worked out by hand.
    EXPECT_EQ(texels[0], static_cast<float>(23u * 48271u % 2147483647u - 1u) / 2147483648.0f);
    // The generator's first call already advances the seed, giving 23 * 48271 = 1110233, so the
    // loop starts level with texels[0]. Draws begin at 1, hence the subtraction; the highest ones
    // can round up to exactly 1.0 as floats.
    std::minstd_rand generator(23);
    for (float texel : texels)
        EXPECT_EQ(texel, static_cast<float>(generator() - 1) / 2147483648.0f);
}

// Sizes go down to a power of two (100 gives 64), never below 2 even for zero or negative sizes,
// and 1 << 30 stops at the driver's 16384.
TEST(WhiteNoise, WidthFollowsTheSizePropWithinTheDriversLimit) {
    const struct {
        std::int32_t size;
        std::int32_t width;
    } cases[] = {{128, 128}, {100, 64}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {-5, 2}, {1 << 30, 16384}};
    const Ky::ReferenceDriverPose pose; // GL_MAX_TEXTURE_SIZE 16384
    Noise1dNode node;
    EXPECT_EQ(node.width(), 128);
    for (const auto& c : cases) {
        // One node serves all cases, so its width has to follow each new value. The reference cast
        // throws if the first static prop is not an integer one.
        dynamic_cast<IntPropBase&>(*node.staticProp(0)).setValue(c.size);
        EXPECT_EQ(node.width(), c.width) << c.size;
    }
}

} // namespace

} // namespace noise_fill_test
