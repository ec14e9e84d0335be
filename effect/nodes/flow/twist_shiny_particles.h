#pragma once
// The particle arithmetic of "twist-shiny", free of GL: the fixed cloud drawn from a seed, the
// twist and push applied to each particle every frame, and the choice of the two blur levels a
// particle shows.

#include "base/vector_types.h"

#include <cstdint>
#include <vector>

namespace Kyed::Effect::TwistShiny {

// Park and Miller's minimal standard engine, x <- 48271 x mod (2^31 - 1), written out so that it
// gives the same sequence on every platform. The seed is taken as a sign-extended 64-bit number
// modulo 2^31 - 1; a result of 0 becomes 1.
class ParticleRandom {
public:
    static constexpr std::uint64_t modulus = 2147483647u;

    explicit ParticleRandom(std::int32_t seed);
    // The next state, in [1, 2^31 - 2].
    std::uint32_t next();
    // (next() - 1) / 2^31 in single precision, as 2u - 1: a coordinate in [-1, 1].
    float nextCoordinate();

private:
    std::uint64_t state_;
};

struct Particle {
    float x, y, z, w;
    std::uint16_t chain; // the texture chain it shows
};

// The cloud: count particles, each three coordinates then a chain index (the next value modulo
// chains), replacing what particles held. No chains give no particles.
void makeParticles(std::vector<Particle>& particles, std::uint32_t count, std::int32_t seed,
                   std::uint32_t chains);

// cos and sin of radians from the 33-entry cosine table, interpolated linearly. A non-finite
// angle counts as 0.
void tableCosSin(float radians, float& cosine, float& sine);

// What moves the cloud in one frame.
struct Motion {
    Kyen::Vec3 centre{0, 0, 0};
    Kyen::Vec3 axis{0, 0, 1}; // need not be unit length; zero or non-finite: no twist
    float degrees = 0;        // the twist at the centre
    float twistRadius = 0.5f; // the distance at which the twist has halved
    float pushRadius = 0.5f;  // 0: no push
    float pushFactor = 0.5f;
    float pushAmount = 0.25f; // 0 leaves the particles where they are
};

// A Motion made ready for many particles: the unit axis, the angle in radians and the squared
// radii.
class PreparedMotion {
public:
    explicit PreparedMotion(const Motion& motion);
    // The particle pushed from or towards the centre, then turned about the axis through it.
    Kyen::Vec3 apply(const Particle& particle) const;

private:
    Kyen::Vec3 centre_;
    Kyen::Vec3 axis_;
    bool twists_ = false;
    float radians_ = 0;
    float twistRadius2_ = 0;
    bool pushes_ = false;
    float pushRadius2_ = 1;
    float pushFactor_ = 0;
    float pushAmount_ = 0;
};

// The two levels of a chain of `levels` textures that a particle at eye depth z shows around the
// focus depth, and how far it lies from the first towards the second: the distance, capped at
// range, over range times levels. A range of 0 or a non-finite distance counts as level 0.
struct LevelChoice {
    std::uint32_t first;
    std::uint32_t second;
    float blend;
};
LevelChoice chooseLevels(float z, float focusDepth, float range, std::uint32_t levels);

} // namespace Kyed::Effect::TwistShiny
