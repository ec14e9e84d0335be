/*
 * Computes the vertices, strip indices and texture choice of the knot tube without calling GL.
 * buildCurve and buildSection come first and do not depend on each other; buildRings then walks
 * the curve samples, asks ringFrame for the axes of each ring and places the scaled cross-section
 * on them. The frame is carried from ring to ring, so rings are built in order. stripIndices
 * relies on the vertex order buildRings writes, while chooseTextures stands apart from the
 * geometry.
 */
#include "effect/nodes/generators/knot_tube.h"

#include "effect/nodes/generators/table_trig.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Kyed::Effect::Knot {

namespace {

constexpr double twoPi = 6.283185307179586;
// The section's angular step: seventeen steps round the circle for sixteen points, so the ring's
// closing segment spans two.
constexpr double sectionStep = twoPi / 17;

// v within the float range; the double arithmetic before it never overflows.
float withinFloats(double v) {
    // Converting a double beyond the float range is undefined, hence the clamp before the cast.
    // NaN would pass through both comparisons, so callers must keep their sums finite.
    return static_cast<float>(std::min(std::max(v, -double(FLT_MAX)), double(FLT_MAX)));
}

Kyen::Vec3 cross(const Kyen::Vec3& a, const Kyen::Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const Kyen::Vec3& a, const Kyen::Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// NaN fails the first test, an overflowed square the second.
bool usableLength2(float length2) {
    return length2 > 0 && std::isfinite(length2);
}

} // namespace

void buildSection(const SectionShape& shape, SectionPoint* points) {
    for (std::size_t j = 0; j < ringVertices; ++j) {
        const double angle = static_cast<double>(j) * sectionStep;
        // With radius 0.2, ridge 0.05 and frequency 3, point 1 lies at angle 0.37 and radius about
        // 0.245.
        const double r = static_cast<double>(shape.radius) +
                         static_cast<double>(shape.ridge) *
                             tableSine(angle * static_cast<double>(shape.ridgeFrequency));
        const float c = tableCosine(angle);
        const float s = tableSine(angle);
        // The table's interpolation shortens (c, s) a little between entries.
        const float towards = (r < 0 ? -1.0f : 1.0f) / std::sqrt(c * c + s * s);
        points[j] = {withinFloats(r * c), withinFloats(r * s), c * towards, s * towards};
    }
}

void buildCurve(Kyen::Vec3* samples, std::size_t rings, float p, float q) {
    // Dividing by rings + 1 ends the samples two steps short of the full turn: 250 rings stop at
    // 249/251 of it.
    const double step = twoPi / static_cast<double>(rings + 1);
    const double dp = p;
    const double dq = q;
    for (std::size_t i = 0; i < rings; ++i) {
        const double t = static_cast<double>(i) * step;
        const double sq = tableSine(dq * t);
        const double cq = tableCosine(dq * t);
        const double sp = tableSine(dp * t);
        const double cp = tableCosine(dp * t);
        const double r = 1 + 0.5 * sq;
        samples[i] = {withinFloats(r * cp), withinFloats(r * sp), withinFloats(0.75 * r * cq)};
        // The derivative of the position by t, where dq / 2 * cq is the derivative of r. At t = 0
        // with both windings 3 it is (1.5, 3, 1.125) before normalising.
        const double dx = dq / 2 * cq * cp - dp * r * sp;
        const double dy = dq / 2 * cq * sp + dp * r * cp;
        const double dz = 0.75 * (dq / 2 * cq * cq - dq * r * sq);
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        samples[rings + i] =
            length > 0 && std::isfinite(length)
                ? Kyen::Vec3{float(dx / length), float(dy / length), float(dz / length)}
                : Kyen::Vec3{};
    }
}

RingFrame ringFrame(const Kyen::Vec3& position, const Kyen::Vec3& tangent,
                    const RingFrame& previous) {
    const Kyen::Vec3 c = cross(position, tangent);
    const float length2 = dot(c, c);
    // A position parallel to the tangent gives a zero cross product, and dividing by its length
    // would spoil the ring; the zero tangent buildCurve stores also ends here.
    if (!usableLength2(length2) || !usableLength2(dot(tangent, tangent)))
        return previous;
    const float inverse = 1 / std::sqrt(length2);
    const Kyen::Vec3 binormal{c.x * inverse, c.y * inverse, c.z * inverse};
    return {binormal, cross(binormal, tangent)};
}

double startAngle(float phase) {
    double angle = std::isfinite(phase) ? static_cast<double>(phase) : 0.0;
    if (angle < 0)
        angle = twoPi - std::fmod(-angle, twoPi);
    // A tiny negative phase such as -1e-30 rounds to exactly 2 pi above and must fold to 0 here.
    return std::fmod(angle, twoPi);
}

void buildRings(float* vertices, const Kyen::Vec3* samples, std::size_t rings,
                const SectionPoint* section, const Pulse& pulse) {
    const double step =
        static_cast<double>(pulse.frequency) * twoPi / static_cast<double>(rings + 1);
    double angle = startAngle(pulse.phase);
    RingFrame frame = fixedFrame;
    float* out = vertices;
    for (std::size_t i = 0; i < rings; ++i) {
        const Kyen::Vec3& p = samples[i];
        frame = ringFrame(p, samples[rings + i], frame);
        const Kyen::Vec3& b = frame.binormal;
        const Kyen::Vec3& v = frame.side;
        // With base 1 and amplitude 0.65 the section is scaled by 0.35 to 1.65. The normals below
        // use the unscaled axes, so they keep unit length.
        const double rho =
            static_cast<double>(pulse.amplitude) * tableSine(angle) + double(pulse.base);
        const double vx = rho * v.x, vy = rho * v.y, vz = rho * v.z;
        const double bx = rho * b.x, by = rho * b.y, bz = rho * b.z;
        for (std::size_t j = 0; j < ringVertices; ++j) {
            const SectionPoint& s = section[j];
            out[0] = s.normalX * v.x + s.normalY * b.x;
            out[1] = s.normalX * v.y + s.normalY * b.y;
            out[2] = s.normalX * v.z + s.normalY * b.z;
            out[3] = withinFloats(p.x + s.x * vx + s.y * bx);
            out[4] = withinFloats(p.y + s.x * vy + s.y * by);
            out[5] = withinFloats(p.z + s.x * vz + s.y * bz);
            out += vertexFloats;
        }
        // Not reduced again: the table lookup takes any angle.
        angle += step;
    }
}

void stripIndices(std::size_t k, std::uint16_t* indices) {
    // The indices fit 16 bits up to k = 4094, where the next ring ends at 65535. For k = 0 the
    // strip runs 16, 0, 17, 1 and so on to 31, 15, 16, 0.
    const auto ring = static_cast<std::uint16_t>(k * ringVertices);
    const auto next = static_cast<std::uint16_t>(ring + ringVertices);
    for (std::uint16_t v = 0; v < ringVertices; ++v) {
        indices[2 * v] = static_cast<std::uint16_t>(next + v);
        indices[2 * v + 1] = static_cast<std::uint16_t>(ring + v);
    }
    indices[stripLength - 2] = next;
    indices[stripLength - 1] = ring;
}

TextureChoice chooseTextures(float position, std::uint32_t sinks) {
    // The period covers two passes because an odd sink count flips the parity on each pass: with
    // three sinks, positions 0 and 3 both start at sink 0 but mirror different units.
    const double period = 2.0 * std::max<std::uint32_t>(sinks, 1);
    const double t = position >= 0 && std::isfinite(position)
                         ? std::fmod(static_cast<double>(position), period)
                         : 0.0;
    const auto whole = static_cast<std::uint32_t>(t);
    const std::uint32_t mirrored = whole % 2;
    if (sinks == 0)
        return {0, 0, 0, mirrored};
    // Integer division drops the completed passes: with three sinks, 5.25 leaves 2.25, which gives
    // sink 2, wraps to sink 0 as the second and weighs it 0.25.
    const double within = t - static_cast<double>(whole / sinks * sinks);
    const std::uint32_t first = std::min(static_cast<std::uint32_t>(within), sinks - 1);
    return {first, (first + 1) % sinks, static_cast<float>(within - first), mirrored};
}

} // namespace Kyed::Effect::Knot
