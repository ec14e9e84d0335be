// The arithmetic of the twist-shiny cloud: its generator, push, twist, the table cosine and the
// choice of blur levels, including the values that must never index outside a table or chain.

#include "effect/nodes/flow/twist_shiny_particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace twist_shiny_particles_test {

using namespace Kyed::Effect::TwistShiny;

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

TEST(TwistShinyParticles, TheGeneratorStartsAsWorkedOutByHand) {
    // 48271 x mod (2^31 - 1) from the reduced seed: 1 and 0 both start at 1; -1 sign-extends to
    // 2^64 - 1, which is 3 modulo 2^31 - 1 (2^31 is 1 there, so 2^64 is 4).
    struct Case {
        std::int32_t seed;
        std::vector<std::uint32_t> values;
    };
    const Case cases[] = {
        {1, {48271, 182605794, 1291394886, 1914720637}},
        {0, {48271, 182605794, 1291394886, 1914720637}},
        {-1, {144813, 547817382, 1726701011, 1449194617}},
        {2147483647, {48271, 182605794, 1291394886, 1914720637}},
    };
    for (const Case& c : cases) {
        ParticleRandom random(c.seed);
        for (std::uint32_t expected : c.values)
            EXPECT_EQ(random.next(), expected) << c.seed;
    }
}

TEST(TwistShinyParticles, TheCloudFillsTheCubeAndSpreadsOverTheChains) {
    std::vector<Particle> particles;
    makeParticles(particles, 2000, 7, 2);
    ASSERT_EQ(particles.size(), 2000u);
    int perChain[2] = {};
    for (const Particle& p : particles) {
        for (float coordinate : {p.x, p.y, p.z}) {
            EXPECT_GE(coordinate, -1.0f);
            EXPECT_LE(coordinate, 1.0f);
        }
        EXPECT_EQ(p.w, 1.0f);
        ASSERT_LT(p.chain, 2u);
        ++perChain[p.chain];
    }
    EXPECT_GT(perChain[0], 800);
    EXPECT_GT(perChain[1], 800);
    // The first particle from seed 1: three coordinates from the first three values.
    std::vector<Particle> fromOne;
    makeParticles(fromOne, 1, 1, 3);
    EXPECT_FLOAT_EQ(fromOne[0].x, 2 * (48270.0f / 2147483648.0f) - 1);
    EXPECT_FLOAT_EQ(fromOne[0].y, 2 * (182605793.0f / 2147483648.0f) - 1);
    EXPECT_EQ(fromOne[0].chain, 1914720637u % 3);
    // The same seed, count and chains give the same cloud; no chains give none.
    std::vector<Particle> again;
    makeParticles(again, 2000, 7, 2);
    EXPECT_EQ(again.size(), particles.size());
    EXPECT_EQ(again.back().x, particles.back().x);
    makeParticles(again, 10, 7, 0);
    EXPECT_TRUE(again.empty());
}

TEST(TwistShinyParticles, TheTableCosineFollowsCosAndSin) {
    for (float radians = -20; radians < 20; radians += 0.013f) {
        float c = 0;
        float s = 0;
        tableCosSin(radians, c, s);
        EXPECT_NEAR(c, std::cos(radians), 0.005f) << radians;
        EXPECT_NEAR(s, std::sin(radians), 0.005f) << radians;
    }
    for (float odd : {nan, infinity, -infinity, 3.0e38f, -3.0e38f}) {
        float c = 2;
        float s = 2;
        tableCosSin(odd, c, s);
        EXPECT_LE(std::fabs(c), 1.0f) << odd;
        EXPECT_LE(std::fabs(s), 1.0f) << odd;
    }
}

float length(const Kyen::Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST(TwistShinyParticles, TheDefaultPushMovesADistanceRAsTheFormulaSays) {
    const PreparedMotion motion{Motion{}};
    for (float r : {0.1f, 0.5f, 0.8f, 1.5f}) {
        const Kyen::Vec3 moved = motion.apply({r, 0, 0, 1, 0});
        EXPECT_NEAR(length(moved), r * (0.75f + 0.125f * (1 + 4 * r * r)), 1e-5f) << r;
        EXPECT_NEAR(moved.y, 0, 1e-6f);
    }
}

// The angle about +z by which a particle on the x axis at distance r is turned.
float turnedDegrees(float degrees, float r) {
    Motion unpushed;
    unpushed.pushAmount = 0;
    unpushed.degrees = degrees;
    const Kyen::Vec3 moved = PreparedMotion(unpushed).apply({r, 0, 0, 1, 0});
    return std::atan2(moved.y, moved.x) * 57.29578f;
}

TEST(TwistShinyParticles, TheTwistFadesWithTheDistance) {
    EXPECT_NEAR(turnedDegrees(90, 0.001f), 90, 0.5f);
    EXPECT_NEAR(turnedDegrees(90, 0.5f), 45, 0.5f); // at the twist radius
    EXPECT_NEAR(turnedDegrees(-90, 0.5f), -45, 0.5f);
    EXPECT_NEAR(turnedDegrees(0, 0.5f), 0, 1e-4f);
}

TEST(TwistShinyParticles, DegenerateMotionsLeaveFiniteParticles) {
    struct Case {
        const char* what;
        Motion motion;
    };
    Motion noAxis;
    noAxis.axis = {0, 0, 0};
    noAxis.degrees = 45;
    Motion nanAxis;
    nanAxis.axis = {nan, 0, 1};
    nanAxis.degrees = 45;
    Motion hugeAngle;
    hugeAngle.degrees = 3.0e38f;
    Motion nanAngle;
    nanAngle.degrees = nan;
    Motion noTwistRadius;
    noTwistRadius.twistRadius = 0;
    noTwistRadius.degrees = 30;
    Motion noPushRadius;
    noPushRadius.pushRadius = 0;
    const Case cases[] = {{"zero axis", noAxis},
                          {"NaN axis", nanAxis},
                          {"huge angle", hugeAngle},
                          {"NaN angle", nanAngle},
                          {"no twist radius", noTwistRadius},
                          {"no push radius", noPushRadius}};
    for (const Case& c : cases) {
        const PreparedMotion motion(c.motion);
        for (const Particle& p : {Particle{0, 0, 0, 1, 0}, Particle{0.5f, -0.25f, 1, 1, 0}}) {
            const Kyen::Vec3 moved = motion.apply(p);
            EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z))
                << c.what;
        }
    }
    // No push radius: no push at all.
    const Kyen::Vec3 unpushed = PreparedMotion(noPushRadius).apply({0.5f, 0, 0, 1, 0});
    EXPECT_FLOAT_EQ(unpushed.x, 0.5f);
}

TEST(TwistShinyParticles, LevelsFollowTheDistanceFromTheFocus) {
    struct Case {
        float z;
        float range;
        std::uint32_t levels;
        LevelChoice expected;
    };
    const Case cases[] = {
        {-2, 0.5f, 16, {0, 1, 0}},      // at the focus depth
        {-2.25f, 0.5f, 16, {8, 9, 0}},  // half the range away
        {-1.75f, 0.5f, 16, {8, 9, 0}},  // on the near side
        {-2.5f, 0.5f, 16, {15, 15, 0}}, // the whole range away
        {-9, 0.5f, 16, {15, 15, 0}},    // beyond it
        {-2.125f, 0.5f, 4, {1, 2, 0}},  // a quarter of the range, four levels
        {-2.0625f, 0.5f, 12, {1, 2, 0.5f}},
        {-2.25f, 0.5f, 1, {0, 0, 0.5f}}, // a chain of the sharp texture alone
        {-2.25f, 0, 16, {0, 1, 0}},      // no range: level 0
        {nan, 0.5f, 16, {0, 1, 0}},      // a non-finite depth: level 0
        {-2.25f, nan, 16, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const LevelChoice got = chooseLevels(c.z, -2, c.range, c.levels);
        EXPECT_EQ(got.first, c.expected.first) << c.z << " " << c.range << " " << c.levels;
        EXPECT_EQ(got.second, c.expected.second) << c.z << " " << c.range << " " << c.levels;
        EXPECT_NEAR(got.blend, c.expected.blend, 1e-4f) << c.z << " " << c.range;
    }
}

} // namespace

} // namespace twist_shiny_particles_test
