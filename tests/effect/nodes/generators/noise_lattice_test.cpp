// The lattices of the noise textures: sides, levels, octaves, cells and periods derived from the
// props, and the 2^24-texel limit on every side.

#include "effect/nodes/generators/noise_lattice.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/reference_driver.h"
#include "tests/support/gl_state_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace noise_lattice_test {

namespace {

using namespace Kyed::Effect;

constexpr std::int32_t noLimit = 4096;

// The periods of every octave of a plan, first to last.
std::vector<std::uint32_t> periods(const OctavePlan& plan) {
    std::vector<std::uint32_t> result;
    for (std::uint32_t i = 0; i < plan.count; ++i)
        result.push_back(plan.period << i);
    return result;
}

TEST(NoiseLattice, DerivedValuesOfTheProps) {
    struct Case {
        const char* what;
        NoiseKind kind;
        std::int32_t textureSize, levels, octaves;
        std::uint32_t side, L;
        float frequency; // of the first octave: 1 / its cell
        std::vector<std::uint32_t> periods;
    };
    const NoiseKind noise = NoiseKind::Noise;
    const NoiseKind plasma = NoiseKind::Plasma;
    const NoiseKind turbulence = NoiseKind::Turbulence;
    const Case cases[] = {
        {"2D noise defaults", noise, 256, 3, 0, 256, 3, 1 / 8.0f, {32}},
        {"2D plasma defaults", plasma, 256, 6, 5, 256, 6, 1 / 32.0f, {8, 16, 32, 64, 128}},
        {"2D turbulence defaults", turbulence, 256, 6, 4, 256, 6, 1 / 32.0f, {8, 16, 32, 64}},
        {"3D noise defaults", noise, 32, 3, 0, 32, 3, 1 / 8.0f, {4}},
        {"3D plasma defaults", plasma, 32, 6, 5, 32, 5, 1 / 16.0f, {2, 4, 8, 16}},
        {"3D turbulence defaults", turbulence, 32, 5, 2, 32, 5, 1 / 16.0f, {2, 4}},
        {"300 is taken down to 256", noise, 300, 20, 0, 256, 8, 1 / 256.0f, {1}},
        {"levels above log2 give period 1", noise, 64, 4096, 0, 64, 6, 1 / 64.0f, {1}},
        {"size 2 plasma: no octave", plasma, 2, 6, 5, 2, 1, 1.0f, {}},
        {"size 3 turbulence: no octave", turbulence, 3, 6, 5, 2, 1, 1.0f, {}},
        {"size 1 plasma: no octave", plasma, 1, 6, 5, 2, 0, 1.0f, {}},
        {"size 1 noise: cell 1, period 2", noise, 1, 6, 0, 2, 0, 1.0f, {2}},
        {"octaves cap the sum", plasma, 1024, 10, 2, 1024, 10, 1 / 512.0f, {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NoiseLattice lattice =
            noiseLattice(c.kind, c.textureSize, c.levels, c.octaves, noLimit);
        EXPECT_EQ(lattice.side, c.side);
        EXPECT_EQ(lattice.levels, c.L);
        EXPECT_EQ(lattice.octaves.frequency, c.frequency);
        EXPECT_EQ(periods(lattice.octaves), c.periods);
        EXPECT_EQ(lattice.octaves.absolute, c.kind == turbulence);
    }
}

TEST(NoiseLattice, NoTextureExceedsTwoToTheTwentyFourTexels) {
    const Ky::ReferenceDriverPose pose;
    EXPECT_EQ(noiseSideLimit2d(), 4096);
    EXPECT_EQ(noiseSideLimit3d(), 256);
    // A driver with smaller limits clamps further.
    KyTest::LimitOverride small2d(&Ky::GlLimits::maxTextureSize, 1000);
    KyTest::LimitOverride small3d(&Ky::GlLimits::maxTexture3dSize, 64);
    EXPECT_EQ(noiseSideLimit2d(), 512);
    EXPECT_EQ(noiseSideLimit3d(), 64);

    // A 4096 3D request at a limit of 256: the levels follow the clamped side, so every octave
    // still tiles.
    const NoiseLattice lattice = noiseLattice(NoiseKind::Plasma, 4096, 4096, 4096, 256);
    EXPECT_EQ(lattice.side, 256u);
    EXPECT_EQ(lattice.levels, 8u);
    EXPECT_EQ(periods(lattice.octaves), (std::vector<std::uint32_t>{2, 4, 8, 16, 32, 64, 128}));
}

} // namespace

} // namespace noise_lattice_test
