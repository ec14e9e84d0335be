#pragma once
// The knot tube's geometry, built on the CPU into memory the caller owns: a ridged cross-section,
// samples of the knot curve (positions, then unit tangents), a frame per ring and the rings of
// vertices (normal, then position; six floats each), plus the indices of the triangle strip that
// joins two neighbouring rings and the choice of the two textures the tube blends.
//
// Sines and cosines come from the table (table_trig.h); angles are carried in double, so that no
// value of the props converts out of range. No function allocates.

#include "base/vector_types.h"

#include <cstddef>
#include <cstdint>

namespace Kyed::Effect::Knot {

// Vertices per ring, and the most rings 16-bit strip indices can address.
constexpr std::size_t ringVertices = 16;
constexpr std::size_t maxRings = 65536 / ringVertices;
// Floats per vertex: the normal, then the position.
constexpr std::size_t vertexFloats = 6;
constexpr std::size_t vertexBytes = vertexFloats * sizeof(float);
// Indices of the strip between two rings: two per vertex of the ring, two more to close it.
constexpr std::size_t stripLength = 2 * ringVertices + 2;

// The ridged circle the tube is swept with: radius + ridge * sin(j * frequency * 2 pi / 17) at the
// angle j * 2 pi / 17 of point j.
struct SectionShape {
    float radius;
    float ridge;
    float ridgeFrequency;
};

// A cross-section point in the ring's plane, with the unit direction from the ring's centre
// towards it (outwards for a positive radius), which becomes the vertex normal.
struct SectionPoint {
    float x, y;
    float normalX, normalY;
};

// The tube's radius along the curve: base + amplitude * sin(theta), theta starting at the phase
// and growing by frequency * 2 pi / (rings + 1) from ring to ring.
struct Pulse {
    float base;
    float amplitude;
    float frequency;
    float phase; // radians, any sign
};

// The two unit axes of a ring's plane: the binormal B and the side V = B x T.
struct RingFrame {
    Kyen::Vec3 binormal;
    Kyen::Vec3 side;
};

// The frame that a first ring without a frame of its own takes.
constexpr RingFrame fixedFrame{{0, 0, 1}, {1, 0, 0}};

// The sixteen points of the cross-section. A point of radius 0 takes the direction of its angle.
void buildSection(const SectionShape& shape, SectionPoint* points);

// rings curve samples at t_i = i * 2 pi / (rings + 1) of the curve with windings p and q: the
// positions into samples[0, rings), the unit tangents into samples[rings, 2 rings). A tangent of
// zero length is stored as zero.
void buildCurve(Kyen::Vec3* samples, std::size_t rings, float p, float q);

// B = normalise(position x tangent), V = B x tangent; previous when the cross product or the
// tangent has zero or non-finite length.
RingFrame ringFrame(const Kyen::Vec3& position, const Kyen::Vec3& tangent,
                    const RingFrame& previous);

// The pulse's angle at the first ring: the phase taken into [0, 2 pi).
double startAngle(float phase);

// The rings of vertices, ring i at vertices + i * 16 * 6, from the samples buildCurve wrote.
// Positions are kept within the float range, so no vertex is NaN or infinite.
void buildRings(float* vertices, const Kyen::Vec3* samples, std::size_t rings,
                const SectionPoint* section, const Pulse& pulse);

// Strips between rings: one fewer than the rings (the curve is open).
constexpr std::size_t stripCount(std::size_t rings) {
    return rings > 0 ? rings - 1 : 0;
}

// The strip from ring k to ring k + 1: (16(k + 1) + v, 16k + v) for v = 0..15, then the pair of
// v = 0 again to close the ring. k + 1 < maxRings.
void stripIndices(std::size_t k, std::uint16_t* indices);

// The textures a sequence position shows from sinks: the sink on the first unit, the sink on the
// second, the weight of the second, and which of the two mirror settings applies (0: the first
// unit's, 1: the second's), chosen by the parity of the position's integer part.
struct TextureChoice {
    std::uint32_t first;
    std::uint32_t second;
    float blend;
    std::uint32_t mirrored;
};

// A position of 0 or more; others count as 0. It is reduced modulo 2 * sinks (2 without sinks)
// first, which changes neither the sinks nor the parity.
TextureChoice chooseTextures(float position, std::uint32_t sinks);

} // namespace Kyed::Effect::Knot
