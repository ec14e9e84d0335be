#pragma once
// The terms a metaball adds to the field and to the surface normal, by field mode, with d2 the
// squared distance to the ball, M its magnitude, A its attenuation and f its wave frequency:
//
//   mode   field term            normal factor g (the normal adds g x (point - ball))
//   0      M / (d2 + 1)          M / (d2 + 1)^2
//   1      W M / (d2 + 1)        M (S f (1 + d2) + C) / (1 + d2)^2
//   2      M / (A d2 + 1)        M A / (A d2 + 1)^2
//   3      W M / (A d2 + 1)      M (S f (A d2 + 1) + C A) / (A d2 + 1)^2
//
// W = C is the tabulated cosine at s = d2 x f and S the tabulated value a quarter turn before it
// (three quarters on), both interpolated linearly in the 33-entry cosine table. A term whose
// denominator is 0 adds nothing. Inline: the evaluation runs these once per sample and ball.

#include "base/constant_tables.h"
#include "effect/nodes/generators/metaball_field.h"

#include <cmath>
#include <cstdint>

namespace Kyed::Effect::MetaBalls {

// The interpolated table values at s = d2 x f: cosine (C, also W) and sine-like (S).
struct Wave {
    float c = 1.0f;
    float s = 0.0f;
};

inline Wave waveAt(float s, bool withSine) {
    // The index is reduced modulo 32 before any conversion to an integer. s is never negative
    // (a squared distance times an absolute value); a value without a whole part in float
    // precision has t = 0, and a non-finite one reads entry 0.
    std::uint32_t i = 0;
    float t = 0.0f;
    if (s < 8388608.0f) {
        const std::uint32_t k = std::uint32_t(s);
        t = s - float(k);
        i = k & 31u;
    } else if (std::isfinite(s)) {
        i = std::uint32_t(std::fmod(s, 32.0f));
    }
    Wave wave;
    wave.c = cosineTable[i] + (cosineTable[i + 1] - cosineTable[i]) * t;
    if (withSine) {
        const std::uint32_t j = (i + 24u) & 31u;
        wave.s = cosineTable[j] + (cosineTable[j + 1] - cosineTable[j]) * t;
    }
    return wave;
}

// One ball's values as the inner loops read them.
struct BallTerms {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float magnitude = 0.0f;
    float attenuation = 0.0f;
    float frequency = 0.0f;

    BallTerms() = default;
    explicit BallTerms(const Ball& ball)
        : x(ball.position()[0]), y(ball.position()[1]), z(ball.position()[2]),
          magnitude(ball.magnitude()), attenuation(ball.attenuation()),
          frequency(ball.frequency()) {}
};

// The ball's field term at squared distance d2.
template <int Mode> inline float fieldTerm(const BallTerms& ball, float d2) {
    const float denominator = Mode >= 2 ? ball.attenuation * d2 + 1.0f : d2 + 1.0f;
    const float term = Mode == 1 || Mode == 3
                           ? waveAt(d2 * ball.frequency, false).c * ball.magnitude / denominator
                           : ball.magnitude / denominator;
    return denominator == 0.0f ? 0.0f : term;
}

// The ball's normal factor g at squared distance d2.
template <int Mode> inline float normalFactor(const BallTerms& ball, float d2) {
    const float m = ball.magnitude;
    const float a = ball.attenuation;
    const float denominator = Mode >= 2 ? a * d2 + 1.0f : 1.0f + d2;
    const float square = denominator * denominator;
    if (square == 0.0f)
        return 0.0f;
    if (Mode == 0)
        return m / square;
    if (Mode == 2)
        return m * a / square;
    const float f = ball.frequency;
    const Wave wave = waveAt(d2 * f, true);
    if (Mode == 1)
        return m * (wave.s * f * denominator + wave.c) / square;
    return m * (wave.s * f * denominator + wave.c * a) / square;
}

} // namespace Kyed::Effect::MetaBalls
