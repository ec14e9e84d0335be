// The knot tube built in memory: the table sine and cosine, the cross-section, the curve, the
// ring frames (degenerate ones included), the rings, the strip indices and the choice of the two
// textures from the sequence position.

#include "effect/nodes/generators/knot_tube.h"
#include "effect/nodes/generators/table_trig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace knot_tube_test {

using namespace Kyed::Effect;
using namespace Kyed::Effect::Knot;

namespace {

constexpr double pi = 3.141592653589793;

float length(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

// The default tube of n rings: section, curve and rings as the node builds them.
struct Tube {
    // The samples hold n positions followed by n tangents, hence twice the ring count. The section
    // and the curve must be built first, because buildRings reads both.
    explicit Tube(std::size_t n, float p = 3, float q = 3, float phase = 0)
        : rings(n), samples(2 * n), vertices(n * ringVertices * vertexFloats) {
        buildSection({0.2f, 0.05f, 3}, section);
        buildCurve(samples.data(), n, p, q);
        buildRings(vertices.data(), samples.data(), n, section, {1, 0.65f, 7, phase});
    }
    // Finds vertex j of a ring in the flat array, where rings lie one after another. The first
    // three floats at the returned pointer are the normal, the next three the position.
    const float* vertex(std::size_t ring, std::size_t j) const {
        return vertices.data() + (ring * ringVertices + j) * vertexFloats;
    }

    std::size_t rings;
    SectionPoint section[ringVertices];
    std::vector<Kyen::Vec3> samples;
    std::vector<float> vertices;
};

TEST(KnotTable, FollowsSineAndCosineAndTakesAnyAngle) {
    // The range runs past six full turns, so wrapping is tested too. With eight entries to a
    // quarter turn, a step is 2 pi / 32; a straight line across such a step misses the sine by at
    // most about 0.0048, just under the 5e-3 allowed.
    for (double x = 0; x < 40; x += 0.37) {
        EXPECT_NEAR(tableSine(x), std::sin(x), 5e-3) << x;
        EXPECT_NEAR(tableCosine(x), std::cos(x), 5e-3) << x;
    }
    // Entries are hit exactly; a quarter turn is eight entries on.
    EXPECT_FLOAT_EQ(tableSine(pi / 2), 1.0f);
    EXPECT_NEAR(tableCosine(0), 1.0f, 1e-6f);
    // These angles are far too large to be converted to an integer index directly, which would be
    // undefined, so the table must reduce them to one turn first.
    for (double huge : {double(FLT_MAX), 3.0 * FLT_MAX * 2 * pi, 1e300, -1e300}) {
        EXPECT_TRUE(std::isfinite(tableSine(huge))) << huge;
        EXPECT_LE(std::fabs(tableCosine(huge)), 1.0f) << huge;
    }
    // NaN survives any reduction by turns and needs an answer of its own, which is 0.
    EXPECT_EQ(tableSine(std::nan("")), 0.0f);
}

TEST(KnotTube, TheClosingSegmentOfTheSectionSpansTwoSteps) {
    SectionPoint points[ringVertices];
    buildSection({0.5f, 0, 3}, points);
    auto angle = [&](std::size_t j) { return std::atan2(points[j].y, points[j].x); };
    // The sixteen points stand 1/17 of a turn apart. Fifteen steps lead from point 0 to point 15,
    // which leaves 17 - 15 = 2 steps for the segment back to the start.
    const double step = angle(1) - angle(0);
    EXPECT_NEAR(step, 2 * pi / 17, 1e-2);
    // atan2 jumps by a full turn at pi, so a turn is added when the last point's angle comes out
    // above the first's; otherwise the difference would be negative.
    const double closing = angle(0) - angle(15) + (angle(15) > angle(0) ? 2 * pi : 0);
    EXPECT_NEAR(closing, 2 * step, 2e-2);
    for (const SectionPoint& point : points) {
        EXPECT_NEAR(std::hypot(point.x, point.y), 0.5, 5e-3);
        EXPECT_NEAR(std::hypot(point.normalX, point.normalY), 1.0, 1e-6);
    }
}

TEST(KnotTube, TheCurveStartsAtItsFirstPointWithUnitTangents) {
    const Tube tube(250);
    EXPECT_NEAR(tube.samples[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(tube.samples[0].y, 0.0f, 1e-6f);
    EXPECT_NEAR(tube.samples[0].z, 0.75f, 1e-6f);
    for (std::size_t i = 0; i < tube.rings; ++i) {
        // The tangents begin after the last position, at index rings.
        const Kyen::Vec3& t = tube.samples[tube.rings + i];
        EXPECT_NEAR(length(t.x, t.y, t.z), 1.0f, 1e-5f) << i;
    }
}

TEST(KnotTube, RingsSurroundTheCurveWithUnitNormals) {
    const Tube tube(250);
    for (std::size_t i = 0; i < tube.rings; ++i) {
        const Kyen::Vec3& p = tube.samples[i];
        for (std::size_t j = 0; j < ringVertices; ++j) {
            const float* v = tube.vertex(i, j);
            ASSERT_NEAR(length(v[0], v[1], v[2]), 1.0f, 1e-5f) << i << " " << j;
            // Within the pulse's and the ridges' reach of the curve.
            const float reach = length(v[3] - p.x, v[4] - p.y, v[5] - p.z);
            // The section's radius lies between 0.2 - 0.05 and 0.2 + 0.05, and the pulse scales it
            // by 1 - 0.65 to 1 + 0.65. The reach is therefore 0.0525 to 0.4125, with a little
            // slack for rounding and for the table's sine falling short.
            ASSERT_LE(reach, (1 + 0.65f) * 0.25f + 1e-4f) << i << " " << j;
            ASSERT_GE(reach, (1 - 0.65f) * 0.15f * 0.99f) << i << " " << j;
        }
    }
}

TEST(KnotTube, DegenerateFramesKeepThePreviousOne) {
    // The previous frame has unit vectors that none of the cases would produce by themselves, so
    // finding them in the result shows that the frame was carried over.
    const RingFrame previous{{0, 1, 0}, {0, 0, 1}};
    struct Case {
        Kyen::Vec3 position, tangent;
    };
    const Case cases[] = {
        {{1, 0, 0}, {2, 0, 0}},             // position along the tangent
        {{0, 0, 0}, {0, 1, 0}},             // at the origin
        {{1, 0, 0}, {0, 0, 0}},             // no tangent
        {{1, 0, 0}, {0, FLT_MAX, FLT_MAX}}, // an overflowing cross product
        {{1, 0, 0}, {0, std::nanf(""), 0}},
    };
    for (const Case& c : cases) {
        const RingFrame frame = ringFrame(c.position, c.tangent, previous);
        EXPECT_EQ(frame.binormal.y, 1.0f);
        EXPECT_EQ(frame.side.z, 1.0f);
    }
    // The regular case for contrast: x cross y gives the binormal z, and z cross the tangent y
    // gives the side -x.
    const RingFrame made = ringFrame({1, 0, 0}, {0, 1, 0}, previous);
    EXPECT_EQ(made.binormal.z, 1.0f);
    EXPECT_EQ(made.side.x, -1.0f);
}

TEST(KnotTube, HugePropsBuildNoNaN) {
    // Windings and phase near FLT_MAX, a flat curve of one point: every vertex finite.
    for (float p : {3.0f, FLT_MAX}) {
        const Tube tube(64, p, FLT_MAX, -FLT_MAX);
        for (float value : tube.vertices)
            ASSERT_TRUE(std::isfinite(value)) << p;
    }
    SectionPoint section[ringVertices];
    // With a radius and amplitudes of FLT_MAX, products may overflow to infinity, so this part
    // rules out only NaN, as from infinity minus infinity or zero times infinity.
    buildSection({FLT_MAX, FLT_MAX, FLT_MAX}, section);
    // One position and one tangent, both zero: the only ring has no frame of its own and no
    // earlier ring to take one from.
    const std::vector<Kyen::Vec3> samples = {{0, 0, 0}, {0, 0, 0}};
    std::vector<float> vertices(ringVertices * vertexFloats);
    buildRings(vertices.data(), samples.data(), 1, section, {FLT_MAX, FLT_MAX, FLT_MAX, 0});
    for (float value : vertices)
        EXPECT_FALSE(std::isnan(value));
}

TEST(KnotTube, TheNegativePhaseStartsAFullTurnOn) {
    // Angles are brought into a single turn from either side: -pi / 2 gains a turn, and 7 loses
    // one and becomes about 0.717.
    EXPECT_NEAR(startAngle(float(-pi / 2)), 3 * pi / 2, 1e-6);
    EXPECT_NEAR(startAngle(7), 7 - 2 * pi, 1e-6);
    EXPECT_EQ(startAngle(0), 0);
}

TEST(KnotTube, OneRingBuildsOneRingAndNoStrip) {
    const Tube tube(1);
    // A strip lies between two neighbouring rings, so n rings have n - 1 strips and a single ring
    // has none.
    EXPECT_EQ(stripCount(1), 0u);
    EXPECT_EQ(stripCount(250), 249u);
    for (float value : tube.vertices)
        EXPECT_TRUE(std::isfinite(value));
}

TEST(KnotTube, StripsJoinNeighbouringRingsAndCloseThem) {
    std::uint16_t indices[stripLength];
    // The last strip of the largest tube, where the indices come closest to overflowing 16 bits:
    // its first ring starts at 4094 * 16 = 65504 and its second at 65520.
    stripIndices(maxRings - 2, indices);
    const auto ring = static_cast<std::uint16_t>((maxRings - 2) * ringVertices);
    for (std::uint16_t v = 0; v < ringVertices; ++v) {
        EXPECT_EQ(indices[2 * v], ring + ringVertices + v);
        EXPECT_EQ(indices[2 * v + 1], ring + v);
    }
    // After the 32 indices of the sixteen pairs, the first pair is repeated to close the band
    // round the tube, which makes 34 in all.
    EXPECT_EQ(indices[32], ring + ringVertices);
    EXPECT_EQ(indices[33], ring);
    // The last vertex of the last ring, 65520 + 15, is the highest index the type can hold.
    EXPECT_EQ(indices[30], 65535);
}

TEST(KnotTextures, ThePositionChoosesTwoSinksTheirBlendAndTheMirroredOne) {
    struct Case {
        float position;
        std::uint32_t sinks;
        TextureChoice expected;
    };
    // The whole part of the position, modulo the sink count, gives the first sink and the next one
    // the second; the fraction is the blend and an odd whole part sets mirrored to 1. For 5.5 with
    // three sinks, 5 mod 3 = 2, 6 mod 3 = 0, the blend is 0.5 and mirrored is 1. Without sinks
    // there is no modulo and no blend, but the parity still counts. NaN is treated like position
    // 0.
    const Case cases[] = {
        {4.25f, 3, {1, 2, 0.25f, 0}},
        {5.5f, 3, {2, 0, 0.5f, 1}},
        {2.75f, 1, {0, 0, 0.75f, 0}},
        {3.5f, 0, {0, 0, 0, 1}},
        // Beyond 2^31 the parity and the sinks still follow the position.
        {4294967808.0f, 3, {0, 1, 0, 0}},
        {FLT_MAX, 2, {0, 1, 0, 0}},
        {std::nanf(""), 2, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const TextureChoice choice = chooseTextures(c.position, c.sinks);
        EXPECT_EQ(choice.first, c.expected.first);
        EXPECT_EQ(choice.second, c.expected.second);
        EXPECT_FLOAT_EQ(choice.blend, c.expected.blend);
        EXPECT_EQ(choice.mirrored, c.expected.mirrored);
    }
}

} // namespace

} // namespace knot_tube_test
