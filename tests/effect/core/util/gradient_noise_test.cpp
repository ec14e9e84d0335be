/*
 * Checks gradient noise from the bottom up: the random draws, the lattice hash and the fade curve,
 * then the gradient tables made from a seed, and last the noise read from those tables. A table
 * has to be filled by its make function before noise2d or noise3d uses it. Many comparisons are
 * exact, so a change in the order of the float arithmetic can fail them even if the noise looks
 * the same.
 */
#include "effect/core/util/gradient_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace gradient_noise_test {

namespace {

using namespace Kyed::Effect::Util;

// Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 count as different, and a
// NaN equals itself when its bits match.
template <class Table> bool sameBits(const Table& a, const Table& b) {
    return std::memcmp(a.data(), b.data(), sizeof(typename Table::value_type) * a.size()) == 0;
}

// Each step multiplies the state by 48271 modulo 2147483647, and the draw is (state - 1) /
// 2147483646. From seed 1 the states are 48271 and 182605794, so the draws are about 0.0000225 and
// 0.0850. A draw can reach 1, so users of it must allow for both ends of the range.
TEST(GradientNoise, RandomSequenceFollowsTheMinimalStandardGenerator) {
    ParkMillerRandom seedOne(1);
    EXPECT_EQ(seedOne.next(), 48270.0f / 2147483646.0f);
    EXPECT_EQ(seedOne.next(),
              static_cast<float>(48271ull * 48271 % 2147483647 - 1) / 2147483646.0f);
    // The state after this seed is 2147483646: single-precision rounding makes the draw exactly 1.
    EXPECT_EQ(ParkMillerRandom(247665088).next(), 1.0f);
}

TEST(GradientNoise, HashAndFade) {
    EXPECT_EQ(combineHash(0, 0), 0x9E3779B9u);
    EXPECT_EQ(combineHash(1, 2), 0x9E3779FAu);
    // The sum wraps modulo 2 to the power of 32. The last two terms are the first argument shifted
    // left by 6 and right by 2.
    EXPECT_EQ(combineHash(0xFFFFFFFFu, 0), 0xFFFFFFFFu ^ (0x9E3779B9u + 0xFFFFFFC0u + 0x3FFFFFFFu));
    EXPECT_EQ(fade(0.0f), 0.0f);
    EXPECT_EQ(fade(1.0f), 1.0f);
    EXPECT_EQ(fade(0.5f), 0.5f);
}

// Each gradient is the cosine and sine of one draw times a full turn. The second draw, about
// 0.0850, gives an angle of 0.5343 and so (0.86064, 0.50922).
TEST(GradientNoise, SeedOneGradients) {
    Gradients2d gradients;
    makeGradients2d(gradients, 1);
    EXPECT_NEAR(gradients[0].x, 1.0f, 1e-7f);
    EXPECT_NEAR(gradients[0].y, 0.000141230f, 1e-9f);
    EXPECT_NEAR(gradients[1].x, 0.86064f, 1e-5f);
    EXPECT_NEAR(gradients[1].y, 0.50922f, 1e-5f);
}

// Seed 0 and the prime itself both reduce to 0, a state that multiplication could never leave.
// They are expected to act as seed 1 instead.
TEST(GradientNoise, SeedsEqualModuloThePrimeGiveTheSameTables) {
    Gradients2d one2d, zero2d, prime2d;
    makeGradients2d(one2d, 1);
    makeGradients2d(zero2d, 0);
    makeGradients2d(prime2d, 2147483647u);
    EXPECT_TRUE(sameBits(one2d, zero2d));
    EXPECT_TRUE(sameBits(one2d, prime2d));
    Gradients3d one3d, zero3d, prime3d;
    makeGradients3d(one3d, 1);
    makeGradients3d(zero3d, 0);
    makeGradients3d(prime3d, 2147483647u);
    EXPECT_TRUE(sameBits(one3d, zero3d));
    EXPECT_TRUE(sameBits(one3d, prime3d));
    Gradients2d two2d;
    makeGradients2d(two2d, 2);
    EXPECT_FALSE(sameBits(one2d, two2d));
}

TEST(GradientNoise, GradientsHaveUnitLength) {
    for (std::uint32_t seed : {1u, 7u, 123456789u, 4000000000u}) {
        Gradients2d flat;
        Gradients3d solid;
        makeGradients2d(flat, seed);
        makeGradients3d(solid, seed);
        for (const Gradient2d& g : flat) {
            EXPECT_NEAR(std::sqrt(g.x * g.x + g.y * g.y), 1.0f, 1e-6f) << seed;
        }
        for (const Gradient3d& g : solid) {
            EXPECT_NEAR(std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z), 1.0f, 1e-6f) << seed;
        }
    }
}

// At a whole coordinate the fractions are 0, so the corner's own gradient contributes 0, and
// fade(0) = 0 shuts out the other corners. This must hold for negative coordinates and with a
// period as well.
TEST(GradientNoise, ZeroAtLatticePoints) {
    Gradients2d flat;
    Gradients3d solid;
    makeGradients2d(flat, 5);
    makeGradients3d(solid, 5);
    for (float x : {0.0f, 1.0f, -3.0f, 1000.0f}) {
        for (float y : {0.0f, 2.0f, -7.0f}) {
            EXPECT_EQ(noise2d(flat, x, y), 0.0f);
            EXPECT_EQ(noise2d(flat, x, y, 4), 0.0f);
            EXPECT_EQ(noise3d(solid, x, y, 5.0f), 0.0f);
            EXPECT_EQ(noise3d(solid, x, y, -1.0f, 3), 0.0f);
        }
    }
}

TEST(GradientNoise, PeriodsRepeatTheLattice) {
    Gradients2d flat;
    Gradients3d solid;
    makeGradients2d(flat, 9);
    makeGradients3d(solid, 9);
    // These values are exact in binary and stay so after adding 4, 8 or 16, so the fractions match
    // bit for bit and the results can be compared exactly. At y = 3.5 the upper row 4 wraps to 0
    // under the period 4.
    const float points[][3] = {
        {0.25f, 0.5f, 0.75f}, {1.125f, 3.5f, 2.375f}, {6.5f, 0.0625f, 4.25f}};
    for (const auto& p : points) {
        const float here2d = noise2d(flat, p[0], p[1], 8, 4);
        EXPECT_EQ(noise2d(flat, p[0] + 8, p[1], 8, 4), here2d);
        EXPECT_EQ(noise2d(flat, p[0], p[1] + 4, 8, 4), here2d);
        EXPECT_EQ(noise2d(flat, p[0] + 16, p[1] + 8, 8, 4), here2d);
        // One period is given and the shifts below move all three axes, so it has to apply to y
        // and z as well.
        const float here3d = noise3d(solid, p[0], p[1], p[2], 8);
        EXPECT_EQ(noise3d(solid, p[0] + 8, p[1] + 16, p[2] + 8, 8), here3d);
    }
    // The same points do not repeat without a period.
    EXPECT_NE(noise2d(flat, 0.25f, 0.5f), noise2d(flat, 8.25f, 0.5f));
}

// Zero is a valid argument that turns wrapping off; used as a divisor it would be undefined.
TEST(GradientNoise, PeriodZeroMeansNoPeriod) {
    Gradients2d flat;
    Gradients3d solid;
    makeGradients2d(flat, 3);
    makeGradients3d(solid, 3);
    for (float x : {0.3f, 5.7f, -2.2f, 70000.5f}) {
        EXPECT_EQ(noise2d(flat, x, 0.6f, 0, 0), noise2d(flat, x, 0.6f));
        EXPECT_EQ(noise2d(flat, x, 0.6f, 0), noise2d(flat, x, 0.6f, noPeriod));
        EXPECT_EQ(noise3d(solid, x, 0.6f, 1.1f, 0, 0, 0), noise3d(solid, x, 0.6f, 1.1f));
    }
}

TEST(GradientNoise, NegativeCoordinatesTruncateTowardZero) {
    Gradients2d flat;
    makeGradients2d(flat, 11);
    // x = -0.25: cell 0 with fraction -0.25; on the row y = 0 only the x interpolation remains.
    const Gradient2d& g00 = flat[combineHash(0, 0) & 31];
    // The second corner lies at x = 1, so its distance is -0.25 - 1 = -1.25. The mask 31 brings
    // the hash into the range of table indices 0 to 31.
    const Gradient2d& g10 = flat[combineHash(1, 0) & 31];
    const float d00 = g00.x * -0.25f + g00.y * 0.0f;
    const float d10 = g10.x * -1.25f + g10.y * 0.0f;
    // The fade is taken at -0.25, outside 0 to 1, so this extrapolates past the first corner.
    // Rounding down instead would use cell -1 with the fraction 0.75 and give other noise.
    const float expected = d00 + (d10 - d00) * fade(-0.25f);
    EXPECT_EQ(noise2d(flat, -0.25f, 0.0f), expected);
    // Far coordinates and non-numbers give a number or NaN, never a fault.
    EXPECT_TRUE(std::isfinite(noise2d(flat, 3e9f, -3e9f)));
    noise2d(flat, NAN, INFINITY);
}

} // namespace

} // namespace gradient_noise_test
