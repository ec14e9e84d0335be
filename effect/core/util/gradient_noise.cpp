/*
 * Computes repeatable gradient noise in two and three dimensions. A seeded ParkMillerRandom fills
 * a table of 32 unit gradients; the noise functions then split each coordinate into neighbouring
 * lattice cells and a fraction, hash the cells to table entries, and blend the dot products at the
 * cell's corners with the fade curve. The tables are only read during evaluation, so one table can
 * serve many points. The order of the random draws and of the hash arguments is part of the
 * result: changing either changes the pattern of every seed.
 */
#include "effect/core/util/gradient_noise.h"

#include <cmath>

namespace Kyed::Effect::Util {

namespace {

constexpr std::uint32_t modulus = 2147483647u;

// One axis of a point: the lattice cells on both sides and the fraction within the cell.
struct AxisCell {
    // Both cells are below the period, and high wraps to 0 after the last cell.
    std::uint32_t low;
    std::uint32_t high;
    // Lies strictly between -1 and 1 for finite input and carries the sign of the coordinate,
    // because cells are truncated toward zero.
    float fraction;
};

// With period 8, coordinate 7.25 gives low 7, high 0 and fraction 0.25, so the last cell blends
// into the first. No period is simply a very large modulus, not a separate path.
AxisCell cellOf(float coordinate, std::uint32_t period) {
    if (period == 0) {
        period = noPeriod;
    }
    const float truncated = std::trunc(coordinate);
    // The cell as a 32-bit unsigned number: a negative cell wraps around. Coordinates beyond the
    // range of i64 (and NaN) use cell 0 rather than an undefined conversion.
    std::int64_t whole = 0;
    if (std::fabs(truncated) < 9223372036854775808.0f) {
        whole = static_cast<std::int64_t>(truncated);
    }
    const std::uint32_t low = static_cast<std::uint32_t>(whole) % period;
    return {low, (low + 1) % period, coordinate - truncated};
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

} // namespace

// State 0 would stay 0 under multiplication, hence the replacement by 1. Seeds 0, 1 and 2147483647
// therefore share one sequence.
ParkMillerRandom::ParkMillerRandom(std::uint32_t seed) : state_(seed % modulus) {
    if (state_ == 0) {
        state_ = 1;
    }
}

float ParkMillerRandom::next() {
    // The product needs more than 32 bits, so it is formed in 64 before the remainder is taken.
    // State 1 becomes 48271.
    state_ = static_cast<std::uint32_t>(static_cast<std::uint64_t>(state_) * 48271u % modulus);
    return static_cast<float>(state_ - 1) / static_cast<float>(modulus - 1);
}

// Not symmetric in its arguments: masked to five bits, (1, 0) gives 24 and (0, 1) gives 26.
std::uint32_t combineHash(std::uint32_t a, std::uint32_t b) {
    return a ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
}

// Runs from 0 at 0 through 0.5 at 0.5 to 1 at 1, with zero slope and curvature at both ends, so
// neighbouring cells join smoothly.
float fade(float t) {
    return (6.0f * t * t - 15.0f * t + 10.0f) * (t * t * t);
}

void makeGradients2d(Gradients2d& gradients, std::uint32_t seed) {
    ParkMillerRandom random(seed);
    for (Gradient2d& gradient : gradients) {
        const float angle = random.next() * 6.2831855f;
        gradient = {std::cos(angle), std::sin(angle)};
    }
}

void makeGradients3d(Gradients3d& gradients, std::uint32_t seed) {
    ParkMillerRandom random(seed);
    for (Gradient3d& gradient : gradients) {
        for (;;) {
            // Separate statements fix the order of the three draws; a rejected triple still uses
            // up its three numbers.
            const float x = 2.0f * random.next() - 1.0f;
            const float y = 2.0f * random.next() - 1.0f;
            const float z = 2.0f * random.next() - 1.0f;
            // Keeping only triples inside the unit ball avoids favouring the directions of the
            // cube's corners.
            const float length = std::sqrt(x * x + y * y + z * z);
            // A zero triple has no direction; it is thrown away like a triple that is too long.
            if (length > 1.0f || length == 0.0f) {
                continue;
            }
            const float scale = 1.0f / length;
            gradient = {x * scale, y * scale, z * scale};
            break;
        }
    }
}

float noise2d(const Gradients2d& gradients, float x, float y, std::uint32_t periodX,
              std::uint32_t periodY) {
    const AxisCell cx = cellOf(x, periodX);
    const AxisCell cy = cellOf(y, periodY);
    const auto dot = [&gradients](std::uint32_t X, std::uint32_t Y, float dx, float dy) {
        // The mask keeps the index inside the 32-entry table and has to change with the table's
        // size.
        const Gradient2d& g = gradients[combineHash(X, Y) & 31u];
        return g.x * dx + g.y * dy;
    };
    const float fx = cx.fraction;
    const float fy = cy.fraction;
    const float d00 = dot(cx.low, cy.low, fx, fy);
    // Each offset runs from its corner to the point, hence the 1 subtracted on an axis that uses
    // the high cell. On a lattice point itself the result is 0.
    const float d10 = dot(cx.high, cy.low, fx - 1.0f, fy);
    const float d01 = dot(cx.low, cy.high, fx, fy - 1.0f);
    const float d11 = dot(cx.high, cy.high, fx - 1.0f, fy - 1.0f);
    const float u = fade(fx);
    const float v = fade(fy);
    const float a = lerp(d00, d10, u);
    const float b = lerp(d01, d11, u);
    return lerp(a, b, v);
}

float noise2d(const Gradients2d& gradients, float x, float y) {
    return noise2d(gradients, x, y, noPeriod, noPeriod);
}

float noise2d(const Gradients2d& gradients, float x, float y, std::uint32_t period) {
    return noise2d(gradients, x, y, period, period);
}

float noise3d(const Gradients3d& gradients, float x, float y, float z, std::uint32_t periodX,
              std::uint32_t periodY, std::uint32_t periodZ) {
    const AxisCell cx = cellOf(x, periodX);
    const AxisCell cy = cellOf(y, periodY);
    const AxisCell cz = cellOf(z, periodZ);
    const auto dot = [&gradients](std::uint32_t X, std::uint32_t Y, std::uint32_t Z, float dx,
                                  float dy, float dz) {
        // Y and Z are hashed first and X is combined with that result; another nesting would pick
        // other gradients.
        const Gradient3d& g = gradients[combineHash(X, combineHash(Y, Z)) & 31u];
        return g.x * dx + g.y * dy + g.z * dz;
    };
    const float fx = cx.fraction;
    const float fy = cy.fraction;
    const float fz = cz.fraction;
    const float d000 = dot(cx.low, cy.low, cz.low, fx, fy, fz);
    const float d100 = dot(cx.high, cy.low, cz.low, fx - 1.0f, fy, fz);
    const float d010 = dot(cx.low, cy.high, cz.low, fx, fy - 1.0f, fz);
    const float d110 = dot(cx.high, cy.high, cz.low, fx - 1.0f, fy - 1.0f, fz);
    const float d001 = dot(cx.low, cy.low, cz.high, fx, fy, fz - 1.0f);
    const float d101 = dot(cx.high, cy.low, cz.high, fx - 1.0f, fy, fz - 1.0f);
    const float d011 = dot(cx.low, cy.high, cz.high, fx, fy - 1.0f, fz - 1.0f);
    const float d111 = dot(cx.high, cy.high, cz.high, fx - 1.0f, fy - 1.0f, fz - 1.0f);
    const float u = fade(fx);
    const float v = fade(fy);
    const float w = fade(fz);
    // Along x first, then y, then z.
    const float x00 = lerp(d000, d100, u);
    const float x10 = lerp(d010, d110, u);
    const float x01 = lerp(d001, d101, u);
    const float x11 = lerp(d011, d111, u);
    const float y0 = lerp(x00, x10, v);
    const float y1 = lerp(x01, x11, v);
    return lerp(y0, y1, w);
}

float noise3d(const Gradients3d& gradients, float x, float y, float z) {
    return noise3d(gradients, x, y, z, noPeriod, noPeriod, noPeriod);
}

float noise3d(const Gradients3d& gradients, float x, float y, float z, std::uint32_t period) {
    return noise3d(gradients, x, y, z, period, period, period);
}

} // namespace Kyed::Effect::Util
