// The metaball field without GL and without workers: parameters and what they mark stale, the
// field's modes, the surfaces it builds into plain memory and how slabs cut the grid.

#include "effect/nodes/generators/metaball_field.h"
#include "tests/effect/nodes/generators/metaball_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace metaball_field_test {

namespace {

using Kyed::Effect::MetaBalls::Ball;
using Kyed::Effect::MetaBalls::Field;
using Kyed::Effect::MetaBalls::SlabRange;
using namespace MetaBallTest;

// Checks a metaball field through the surfaces it builds and the stale marks it leaves. A test
// configures a Field, adds balls or writes samples by hand, then usually calls buildMesh, whose
// count step resamples if needed before the fill. The three helpers measure the resulting mesh,
// while other tests compare its bytes between two configurations that must agree. Samples written
// by hand must follow prepareSamples, since sampling afterwards would overwrite them. The last two
// tests read dirty, whose bits are 1 for the samples, 2 for the positive surface and 4 for the
// negative one.
float distance(const float* p, float x, float y, float z) {
    return std::sqrt((p[0] - x) * (p[0] - x) + (p[1] - y) * (p[1] - y) + (p[2] - z) * (p[2] - z));
}

// The geometric normal of triangle t, by its winding.
void triangleNormal(const Mesh& mesh, std::size_t t, float normal[3], float centre[3]) {
    // t is an offset into indices, a multiple of three, and not a triangle number; the caller
    // steps it by 3 and prints t / 3.
    const float* a = mesh.position(mesh.indices[t]);
    const float* b = mesh.position(mesh.indices[t + 1]);
    const float* c = mesh.position(mesh.indices[t + 2]);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product is left unnormalised: its length is twice the triangle's area, which lets
    // the caller recognise a triangle without area. Swapping two indices would flip it.
    normal[0] = u[1] * v[2] - u[2] * v[1];
    normal[1] = u[2] * v[0] - u[0] * v[2];
    normal[2] = u[0] * v[1] - u[1] * v[0];
    for (int i = 0; i < 3; ++i)
        centre[i] = (a[i] + b[i] + c[i]) / 3.0f;
}

// Every vertex normal and every triangle faces away from (cx, cy, cz). Triangles without area
// (where grid points lie on the surface, several crossings meet there) face nowhere.
void expectFacingAwayFrom(const Mesh& mesh, float cx, float cy, float cz) {
    for (std::uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        const float* p = mesh.position(v);
        const float* n = mesh.normal(v);
        // A positive dot product means the normal and the way out from the centre agree. The
        // strict comparison also rejects a zero or NaN normal.
        EXPECT_GT(n[0] * (p[0] - cx) + n[1] * (p[1] - cy) + n[2] * (p[2] - cz), 0.0f)
            << "vertex " << v;
    }
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        float n[3], c[3];
        triangleNormal(mesh, t, n, c);
        // The squared length is four times the squared area, so this skips areas below 5e-7, where
        // rounding would decide the direction.
        if (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] < 1e-12f)
            continue;
        EXPECT_GT(n[0] * (c[0] - cx) + n[1] * (c[1] - cy) + n[2] * (c[2] - cz), 0.0f)
            << "triangle " << t / 3;
    }
}

// A ball of magnitude 1 samples as 1 / (d2 + 1), with d2 the squared distance to it. That equals
// the threshold 0.25 at d2 = 3, hence the radius.
TEST(MetaBallField, OneBallMakesAClosedSphereOfRadiusRootThree) {
    Field field;
    field.addBall(ballAt(8, 8, 8, 1));
    field.setPositiveThreshold(0.25f);
    const Mesh mesh = buildMesh(field, false);
    ASSERT_GT(mesh.indices.size(), 0u);
    for (std::uint32_t v = 0; v < mesh.vertexCount(); ++v)
        EXPECT_NEAR(distance(mesh.position(v), 8, 8, 8), std::sqrt(3.0f), 0.15f) << "vertex " << v;
    EXPECT_TRUE(isClosed(mesh));
    const std::size_t edgeCount = directedEdges(mesh).size() / 2;
    const std::size_t faceCount = mesh.indices.size() / 3;
    // Euler's formula gives 2 for a sphere, but 0 for a torus and 4 for two spheres, both of which
    // isClosed would accept. Halving the directed edges is valid because the mesh is closed, and
    // the casts keep the difference signed.
    EXPECT_EQ(long(mesh.vertexCount()) - long(edgeCount) + long(faceCount), 2);
    expectFacingAwayFrom(mesh, 8, 8, 8);
}

TEST(MetaBallField, ModesThatReduceToThePlainFalloffGiveTheSameBytes) {
    struct ModeCase {
        int mode;
        float attenuation;
        float period;
    };
    // Attenuation 1 reduces mode 2 to the plain falloff, period 0 removes the wave of mode 1, and
    // mode 3 needs both. The other values, such as period 0.3 in mode 2, must have no effect.
    const ModeCase cases[] = {{2, 1.0f, 0.3f}, {1, 0.5f, 0.0f}, {3, 1.0f, 0.0f}};
    const auto build = [](const ModeCase& c) {
        Field field;
        field.setMode(c.mode);
        for (const float x : {6.0f, 9.5f}) {
            Ball ball = ballAt(x, 8, 7.5f, 1.2f);
            ball.setAttenuation(c.attenuation);
            ball.setPeriod(c.period);
            field.addBall(ball);
        }
        return buildMesh(field, false).bytes();
    };
    const std::vector<std::uint8_t> plain = build({0, 0.5f, 0.3f});
    ASSERT_FALSE(plain.empty());
    for (const ModeCase& c : cases)
        EXPECT_EQ(build(c), plain) << "mode " << c.mode;
}

TEST(MetaBallField, NegativeSurfaceOfANegativeBallFacesOut) {
    Field positive;
    positive.addBall(ballAt(8, 7.5f, 8.25f, 1));
    positive.setPositiveThreshold(0.25f);
    Field negative;
    negative.addBall(ballAt(8, 7.5f, 8.25f, -1));
    negative.setNegativeThreshold(-0.25f);
    const Mesh mesh = buildMesh(negative, true);
    ASSERT_GT(mesh.indices.size(), 0u);
    expectFacingAwayFrom(mesh, 8, 7.5f, 8.25f);
    // The same surface as the positive one of the opposite ball (zeros may differ in sign).
    const Mesh same = buildMesh(positive, false);
    EXPECT_EQ(mesh.vertices, same.vertices);
    EXPECT_EQ(mesh.indices, same.indices);
    EXPECT_TRUE(buildMesh(negative, false).indices.empty());
}

TEST(MetaBallField, SurfaceAcrossAFaceOfTheBoxIsOpen) {
    // The samples run from 0 to 16 along x and the radius is about 1.73, so part of either surface
    // lies beyond the grid. It is cut off without a cap, which leaves edges without a reverse.
    for (const float x : {0.5f, 15.5f}) {
        Field field;
        field.addBall(ballAt(x, 8, 8, 1));
        field.setPositiveThreshold(0.25f);
        const Mesh mesh = buildMesh(field, false);
        EXPECT_GT(mesh.indices.size(), 0u) << x;
        EXPECT_FALSE(isClosed(mesh)) << x;
    }
}

TEST(MetaBallField, IsoAboveEverySampleGivesNoIndices) {
    Field field;
    field.addBall(ballAt(8, 8, 8, 1));
    field.setPositiveThreshold(1.5f);
    const Mesh mesh = buildMesh(field, false);
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_TRUE(mesh.vertices.empty());
}

TEST(MetaBallField, EdgeCrossingsStayOnTheEdge) {
    // One inside sample with an ordinary, a NaN and a minus-infinity neighbour along x: the
    // crossing towards each lies half way, so the mesh is a closed octahedron round it.
    Field field;
    field.setResolution(6, 6, 6);
    // Without balls this fills the grid with zeros and clears the samples' stale mark. The
    // threshold set later marks a surface but not the samples, so buildMesh keeps the values
    // written by hand.
    field.prepareSamples();
    field.setSample(2, 2, 2, 1.0f);
    field.setSample(3, 2, 2, std::numeric_limits<float>::quiet_NaN());
    field.setSample(2, 3, 2, -std::numeric_limits<float>::infinity());
    field.setPositiveThreshold(0.5f);
    const Mesh mesh = buildMesh(field, false);
    // Six grid edges leave the inside sample and give a vertex each; the eight cells round it give
    // a triangle each, so 24 indices.
    ASSERT_EQ(mesh.vertexCount(), 6u);
    EXPECT_EQ(mesh.indices.size(), 24u);
    EXPECT_TRUE(isClosed(mesh));
    for (std::uint32_t v = 0; v < 6; ++v)
        EXPECT_FLOAT_EQ(distance(mesh.position(v), 2, 2, 2), 0.5f) << "vertex " << v;
}

TEST(MetaBallField, ZeroDenominatorsAndHugeWavesAddFiniteTerms) {
    Field field;
    field.setResolution(8, 8, 8);
    field.setMode(3);
    Ball ball = ballAt(4, 4, 4, 2);
    ball.setAttenuation(-1.0f); // A d2 + 1 = 0 one step from the ball
    ball.setPeriod(1e30f);
    field.addBall(ball);
    field.prepareSamples();
    // Here d2 is 1 and the denominator -1 * 1 + 1 is zero, and the ball adds 0 in place of an
    // infinity. At its own centre d2 is 0 and the denominator 1, which leaves the magnitude 2.
    EXPECT_EQ(field.sample(5, 4, 4), 0.0f);
    EXPECT_EQ(field.sample(4, 4, 4), 2.0f);
    for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(std::isfinite(field.sample(x, 0, 0))) << x;
    const Mesh mesh = buildMesh(field, false);
    for (const float f : mesh.vertices)
        EXPECT_FALSE(std::isnan(f));
}

// Rows are passed over by bounds the balls give of their samples; the same samples overwritten
// by hand (which the bounds then no longer cover) are classified row by row. Random balls of both
// signs, both falloff modes and both surfaces; in every other round the balls sit on grid points
// and the thresholds lie just inside the sample at the first ball's centre, which reaches its
// row's bound, so that a bound a rounding too low loses that row.
TEST(MetaBallField, RowsPassedOverByTheBallsBoundsChangeNoByte) {
    std::mt19937 random(55);
    std::uniform_real_distribution<float> position(-2.0f, 14.0f);
    std::uniform_int_distribution<int> gridPoint(1, 10);
    std::uniform_real_distribution<float> magnitude(-1.5f, 1.5f);
    for (int round = 0; round < 80; ++round) {
        const bool onGrid = round % 2 == 0;
        Field field;
        field.setResolution(12, 12, 12);
        field.setMode(round % 4 < 2 ? 0 : 2);
        for (int b = 0; b < 1 + round % 3; ++b) {
            Ball ball = onGrid ? ballAt(float(gridPoint(random)), float(gridPoint(random)),
                                        float(gridPoint(random)), magnitude(random))
                               : ballAt(position(random), position(random), position(random),
                                        magnitude(random));
            // Rounds 2, 10, 18 and so on use mode 2 with attenuation 0: a ball then adds its full
            // magnitude at any distance, so the bounds must hold without a falloff.
            ball.setAttenuation(round % 8 == 2 ? 0.0f : 0.3f + float(b));
            field.addBall(ball);
        }
        field.prepareSamples();
        float positive = 0.3f;
        float negative = -0.3f;
        if (onGrid) {
            const float* centre = field.ball(0).position();
            const float met = field.sample(int(centre[0]), int(centre[1]), int(centre[2]));
            (met > 0.0f ? positive : negative) = std::nextafter(met, 0.0f);
        }
        field.setPositiveThreshold(positive);
        field.setNegativeThreshold(negative);
        const std::vector<std::uint8_t> bounded[2] = {buildMesh(field, false).bytes(),
                                                      buildMesh(field, true).bytes()};
        // Writing a sample back unchanged alters no value but counts as an overwrite by hand,
        // which ends the use of the bounds. Both bounded meshes must therefore be built before
        // this line.
        field.setSample(0, 0, 0, field.sample(0, 0, 0));
        EXPECT_EQ(buildMesh(field, false).bytes(), bounded[0]) << "round " << round;
        EXPECT_EQ(buildMesh(field, true).bytes(), bounded[1]) << "round " << round;
    }
}

TEST(MetaBallField, SlabsCutTheSlicesEvenlyWithTheRestInTheLast) {
    struct SlabCase {
        int resolution;
        int slabCount;
        std::vector<int> lengths;
    };
    // The common length is the integer quotient: 16 / 3 is 5, and the last slab takes the rest as
    // well, 5 + 1 = 6.
    const SlabCase cases[] = {
        {16, 4, {4, 4, 4, 4}}, {16, 3, {5, 5, 6}}, {16, 1, {16}},
        {4, 4, {1, 1, 1, 1}},  {9, 2, {4, 5}},
    };
    for (const SlabCase& c : cases) {
        Field field;
        field.setResolution(16, 16, c.resolution);
        std::vector<int> lengths;
        int next = 0;
        for (int slab = 0; slab < c.slabCount; ++slab) {
            const SlabRange range = field.slabRange(slab, c.slabCount);
            EXPECT_EQ(range.start, next);
            next = range.end;
            lengths.push_back(range.end - range.start);
        }
        EXPECT_EQ(lengths, c.lengths) << c.resolution << " / " << c.slabCount;
        // nz counts samples, one more than the cells along z. Together with the check of start
        // against next, this shows that the slabs leave no gap and do not overlap.
        EXPECT_EQ(next, field.nz() - 1);
    }
}

TEST(MetaBallField, SettersMarkOnlyWhatChanged) {
    struct SetterCase {
        const char* name;
        void (*set)(Field&);
        std::uint8_t dirty;
    };
    // A new field starts with dirty at 0. The thresholds take their sign from the surface, not
    // from the argument: -0.5 matches the default positive 0.5, and 0.5 matches the default
    // negative -0.5.
    const SetterCase cases[] = {
        {"same mode", [](Field& f) { f.setMode(0); }, 0},
        {"other mode", [](Field& f) { f.setMode(1); }, 7},
        {"size", [](Field& f) { f.setSize(-3.0f); }, 0},
        {"same positive", [](Field& f) { f.setPositiveThreshold(-0.5f); }, 0},
        {"other positive", [](Field& f) { f.setPositiveThreshold(0.7f); }, 2},
        {"same negative", [](Field& f) { f.setNegativeThreshold(0.5f); }, 0},
        {"NaN negative", [](Field& f) { f.setNegativeThreshold(std::nanf("")); }, 4},
        {"resolution without cells", [](Field& f) { f.setResolution(20, 1, 3); }, 0},
        {"same resolution with cells",
         [](Field& f) {
             f.setResolution(16, 16, 16);
             // Sampling builds the cells and leaves both surfaces stale, 2 + 4 = 6. Setting the
             // same resolution again adds nothing, while 17 cells in the next case add the
             // samples' bit and give 7.
             f.prepareSamples();
             f.setResolution(16, 16, 16);
         },
         6},
        {"resolution with cells",
         [](Field& f) {
             f.prepareSamples();
             f.setResolution(16, 16, 17);
         },
         7},
    };
    for (const SetterCase& c : cases) {
        Field field;
        c.set(field);
        EXPECT_EQ(int(field.dirty()), int(c.dirty)) << c.name;
    }

    Field field;
    field.setSize(-3.0f);
    // An axis is limited to 2 to 256 cells and has one sample more: 20 gives 21, 1 becomes 2 and
    // gives 3, 300 becomes 256 and gives 257. The scale divides the size by the largest sample
    // count.
    field.setResolution(20, 1, 300);
    EXPECT_EQ(field.size(), 3.0f);
    EXPECT_EQ(field.nx(), 21);
    EXPECT_EQ(field.ny(), 3);
    EXPECT_EQ(field.nz(), 257);
    EXPECT_EQ(field.scale(), 3.0f / 257.0f);
    EXPECT_FALSE(field.hasCells());
}

TEST(MetaBallField, BallChangesMarkTheirFieldStale) {
    Field field;
    field.addBall(ballAt(1, 2, 3, 1));
    EXPECT_EQ(int(field.dirty()), 7);
    field.prepareSamples();
    ASSERT_EQ(int(field.dirty()), 6);

    struct BallCase {
        const char* name;
        void (*set)(Ball&);
        bool stale;
    };
    const BallCase cases[] = {
        {"same position", [](Ball& b) { b.setPosition(1, 2, 3); }, false},
        {"moved", [](Ball& b) { b.setPosition(1, 2, 3.5f); }, true},
        {"same magnitude", [](Ball& b) { b.setMagnitude(1); }, false},
        {"magnitude", [](Ball& b) { b.setMagnitude(-1); }, true},
        {"period of the same frequency", [](Ball& b) { b.setPeriod(-0.0f); }, false},
        {"period", [](Ball& b) { b.setPeriod(-2.0f); }, true},
        {"NaN attenuation", [](Ball& b) { b.setAttenuation(std::nanf("")); }, true},
    };
    for (const BallCase& c : cases) {
        c.set(field.ball(0));
        // The surface bits stay set because no surface is built here, so the check looks at the
        // samples' bit alone. The cases build on one another, since they change the same ball in
        // place.
        EXPECT_EQ((field.dirty() & Field::samplesStale) != 0, c.stale) << c.name;
        field.prepareSamples();
    }
    // The period -2 set above is still in place; its sign is dropped on the way to the frequency.
    EXPECT_FLOAT_EQ(field.ball(0).frequency(), 2.0f * 16.0f / 3.14159265f);
}

} // namespace

} // namespace metaball_field_test
