/*
 * Works out, without touching GL, where the particles lie, how they move and which blur levels
 * they show. makeParticles draws from a seeded generator, so the same seed, count and number of
 * chains give the same cloud. A PreparedMotion does the shared arithmetic once in its constructor,
 * and its apply then pushes and twists one particle at a time; chooseLevels depends on neither.
 */
#include "effect/nodes/flow/twist_shiny_particles.h"

#include "base/constant_tables.h"

#include <algorithm>
#include <cmath>

namespace Kyed::Effect::TwistShiny {

namespace {

constexpr float twoPi = 6.28318531f;
constexpr float tableStepsPerRadian = 5.092958f; // 32 / 2 pi

Kyen::Vec3 operator-(const Kyen::Vec3& a, const Kyen::Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float dot(const Kyen::Vec3& a, const Kyen::Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

ParticleRandom::ParticleRandom(std::int32_t seed)
    : state_(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)) % modulus) {
    // Multiplication could never leave 0, so seed 0 runs the same sequence as seed 1.
    if (state_ == 0)
        state_ = 1;
}

std::uint32_t ParticleRandom::next() {
    state_ = state_ * 48271u % modulus;
    return static_cast<std::uint32_t>(state_);
}

float ParticleRandom::nextCoordinate() {
    const float u = static_cast<float>(next() - 1) / 2147483648.0f;
    return 2 * u - 1;
}

void makeParticles(std::vector<Particle>& particles, std::uint32_t count, std::int32_t seed,
                   std::uint32_t chains) {
    particles.clear();
    if (chains == 0)
        return;
    particles.reserve(count);
    ParticleRandom random(seed);
    // Each particle takes four draws in a fixed order, so a larger count keeps the earlier
    // particles as they were.
    for (std::uint32_t i = 0; i < count; ++i) {
        Particle particle;
        particle.x = random.nextCoordinate();
        particle.y = random.nextCoordinate();
        particle.z = random.nextCoordinate();
        particle.w = 1;
        particle.chain = static_cast<std::uint16_t>(random.next() % chains);
        particles.push_back(particle);
    }
}

void tableCosSin(float radians, float& cosine, float& sine) {
    if (!std::isfinite(radians))
        radians = 0;
    if (radians < 0)
        radians = twoPi - std::fmod(-radians, twoPi);
    const float t = std::fmod(radians, twoPi) * tableStepsPerRadian;
    const std::uint32_t i = static_cast<std::uint32_t>(t);
    const float f = t - static_cast<float>(i);
    const std::uint32_t ci = i % 32;
    // Sine is the cosine 24 of 32 steps further on: at 90 degrees i is 8, so the sine reads entry
    // 0 and the cosine entry 8.
    const std::uint32_t si = (i + 24) % 32;
    cosine = cosineTable[ci] + f * (cosineTable[ci + 1] - cosineTable[ci]);
    sine = cosineTable[si] + f * (cosineTable[si + 1] - cosineTable[si]);
}

PreparedMotion::PreparedMotion(const Motion& motion)
    : centre_(motion.centre), radians_(motion.degrees * 0.01745329f),
      twistRadius2_(motion.twistRadius * motion.twistRadius),
      pushRadius2_(motion.pushRadius * motion.pushRadius), pushFactor_(motion.pushFactor),
      pushAmount_(motion.pushAmount) {
    const float length = std::sqrt(dot(motion.axis, motion.axis));
    twists_ = length > 0 && std::isfinite(length) && std::isfinite(radians_);
    if (twists_)
        axis_ = {motion.axis.x / length, motion.axis.y / length, motion.axis.z / length};
    pushes_ = pushRadius2_ > 0 && std::isfinite(pushRadius2_);
}

Kyen::Vec3 PreparedMotion::apply(const Particle& particle) const {
    const Kyen::Vec3 d = Kyen::Vec3{particle.x, particle.y, particle.z} - centre_;
    const float r2 = dot(d, d);
    float scale = 1;
    // With amount 0.25, factor 0.5 and radius 0.5, a particle at distance 0.5 gets scale 1 and
    // stays, one at distance 1 gets 1.375, and nearer ones are drawn in.
    if (pushes_)
        scale =
            (1 - pushAmount_) + pushAmount_ * (pushFactor_ * (r2 + pushRadius2_) / pushRadius2_);
    // The pushed particle, relative to the centre.
    const Kyen::Vec3 v{d.x * scale, d.y * scale, d.z * scale};
    if (!twists_)
        return {centre_.x + v.x, centre_.y + v.y, centre_.z + v.z};
    float c = 1;
    float s = 0;
    // The full angle applies at the centre and half of it at twistRadius. A zero radius gives 0 /
    // 0 at the centre, which tableCosSin turns into no twist.
    tableCosSin(radians_ * twistRadius2_ / (twistRadius2_ + r2), c, s);
    const Kyen::Vec3& a = axis_;
    const float k = 1 - c;
    return {
        centre_.x + (c + a.x * a.x * k) * v.x + (a.x * a.y * k - a.z * s) * v.y +
            (a.x * a.z * k + a.y * s) * v.z,
        centre_.y + (a.x * a.y * k + a.z * s) * v.x + (c + a.y * a.y * k) * v.y +
            (a.y * a.z * k - a.x * s) * v.z,
        centre_.z + (a.x * a.z * k - a.y * s) * v.x + (a.y * a.z * k + a.x * s) * v.y +
            (c + a.z * a.z * k) * v.z,
    };
}

LevelChoice chooseLevels(float z, float focusDepth, float range, std::uint32_t levels) {
    const std::uint32_t last = levels > 0 ? levels - 1 : 0;
    // Range 0.6 with 16 levels and a distance of 0.15 gives l = 4; beyond the range l is 16, and
    // at() holds both choices to level 15.
    float l = std::min(std::fabs(z - focusDepth), range) / range * static_cast<float>(levels);
    if (!(range > 0) || !std::isfinite(l))
        l = 0;
    const float whole = std::floor(l);
    const auto at = [last](float level) {
        return level >= static_cast<float>(last) ? last : static_cast<std::uint32_t>(level);
    };
    return {at(whole), at(whole + 1), l - whole};
}

} // namespace Kyed::Effect::TwistShiny
