// The sample production's swimmer: written by the writer, read back by the model loader in both
// encodings, and packed into data.ky.

#include "base/archive.h"
#include "effect/core/math/object_matrix.h"
#include "tests/effect/kym/file/scene_comparison.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/support/build_paths.h"
#include "tools/make_sample/swimmer_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace swimmer_model_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kyed::Effect::Matrix4;
using Kym::KymEncoding;

// compare() clamps the range to the name's length, so a name shorter than the prefix is simply
// unequal and does not throw.
bool startsWith(const std::string& name, const std::string& prefix) {
    return name.compare(0, prefix.size(), prefix) == 0;
}

// Every bone's rest placement in the model (its parents' matrices and its own) followed by its
// binding gives the identity: the mesh at rest is drawn as modelled. Counts the bones by kind.
void expectBoundAtRest(const std::vector<std::unique_ptr<Kym::Bone>>& bones, const Matrix4& parent,
                       int& curveBones, int& tendrils) {
    // Walks the bones depth first. The two counters are references shared by every level, so the
    // caller must set them to zero and reads totals for the whole tree afterwards.
    for (const auto& bone : bones) {
        SCOPED_TRACE(bone->name);
        // The parent stands on the left, so a bone's own matrix is applied within its parent's
        // space.
        const Matrix4 rest = Kyed::Effect::affineProduct(parent, bone->matrix);
        const Matrix4 bound = Kyed::Effect::affineProduct(rest, bone->binding);
        // Element 4 * c + r is row r of column c, so the translation sits in elements 12 to 14 and
        // rest[14], used below, is the z position. The fourth row is not compared.
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(bound[4 * c + r], c == r ? 1.0f : 0.0f, 1e-5f) << c << ", " << r;
        }
        if (startsWith(bone->name, "curve.")) {
            ++curveBones;
            // Counted anew for each curve bone: totals alone would not notice one bone with three
            // tendrils and another with one.
            int sideTendrils = 0;
            for (const auto& child : bone->children)
                sideTendrils += startsWith(child->name, "tendril.") ? 1 : 0;
            EXPECT_EQ(sideTendrils, 2);
            // Laid along z, as the path takes it, within the body.
            EXPECT_GT(rest[14], 0.0f);
            EXPECT_LT(rest[14], SampleProduction::swimmerLength);
        } else {
            // A bone is either of the curve or a tendril, and a tendril ends its branch, so the
            // recursion below does nothing for it.
            EXPECT_TRUE(startsWith(bone->name, "tendril."));
            EXPECT_TRUE(bone->children.empty());
            ++tendrils;
        }
        // This bone's rest placement becomes the parent matrix of its children.
        expectBoundAtRest(bone->children, rest, curveBones, tendrils);
    }
}

// Checks a model that was written and read back in the binary encoding; the text encoding is held
// to the same content by the next test.
TEST(SwimmerModel, IsABodyAlongZFrondsOnCurveAndTendrilBonesAndAClosedPath) {
    const KyTest::SrgbPose pose(true);
    KyTest::KymLoader loader;
    const Kym::ScenePtr scene =
        loader.load(SampleProduction::buildSwimmerModel(KymEncoding::Binary),
                    SampleProduction::swimmerModelFile);
    EXPECT_EQ(scene->name, "swimmer");
    ASSERT_EQ(scene->meshes.size(), 2u);

    const Kym::Mesh* body = scene->findMesh(0, SampleProduction::swimmerBodyLayer);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->name, "Body");
    EXPECT_EQ(body->boneCount, 0u);
    EXPECT_EQ(body->vertexCount(),
              std::size_t{SampleProduction::swimmerRings} * SampleProduction::swimmerRingVertices);
    ASSERT_EQ(body->ranges.size(), 2u);
    // The two ranges together must account for as many faces as the mesh has.
    EXPECT_EQ(body->ranges[0].faceCount + body->ranges[1].faceCount, body->faces.size());

    const Kym::Mesh* fronds = scene->findMesh(0, SampleProduction::swimmerFrondLayer);
    ASSERT_NE(fronds, nullptr);
    EXPECT_EQ(fronds->name, "Fronds");
    // Three bones for each curve bone: itself and its two tendrils, which the walk below counts
    // separately.
    EXPECT_EQ(fronds->boneCount, std::uint32_t(3 * SampleProduction::swimmerCurveBones));
    int curveBones = 0;
    int tendrils = 0;
    // The walk starts from the identity because the top bones have no parent.
    expectBoundAtRest(fronds->bones, Kyed::Effect::identityMatrix4, curveBones, tendrils);
    EXPECT_EQ(curveBones, SampleProduction::swimmerCurveBones);
    EXPECT_EQ(tendrils, 2 * SampleProduction::swimmerCurveBones);
    // Two fronds for each curve bone, each a strip of quads. Neighbouring quads share an edge, so
    // n quads need n + 1 edges of two vertices: 3 quads would take 8 vertices.
    EXPECT_EQ(fronds->vertexCount(), std::size_t(2 * SampleProduction::swimmerCurveBones * 2 *
                                                 (SampleProduction::swimmerFrondQuads + 1)));

    // The path: a closed ring of weight-1 points about the origin, outside the radius it runs at.
    ASSERT_EQ(scene->curves.size(), 1u);
    ASSERT_EQ(scene->curves[0]->points.size(), std::size_t(SampleProduction::swimmerPathPoints));
    for (const Kym::Vector4& point : scene->curves[0]->points) {
        EXPECT_EQ(point[3], 1);
        // The distance is taken in x and y only; z is left unchecked.
        EXPECT_GT(std::hypot(point[0], point[1]), SampleProduction::swimmerPathRadius);
    }
}

// The two scenes are compared with each other, not with fixed values, so a fault common to both
// encodings would have to show in the test above.
TEST(SwimmerModel, BothEncodingsLoadEqualRecords) {
    const KyTest::SrgbPose pose(false);
    KyTest::KymLoader loader;
    const Kym::ScenePtr text = loader.load(SampleProduction::buildSwimmerModel(KymEncoding::Text));
    const Kym::ScenePtr binary =
        loader.load(SampleProduction::buildSwimmerModel(KymEncoding::Binary));
    KyTest::expectSameScene(*text, *binary);
}

// Loads the swimmer by its file name through the archive. The name and the mesh count are enough
// to show that the right model was packed; its details are checked on the freshly written one.
TEST(SwimmerModel, IsPackedIntoTheSampleArchive) {
    const KyTest::SrgbPose pose(false);
    Kyar::Archive archive(KyBuildPaths::dataArchive);
    KyTest::RecordingGraphics graphics;
    const Kym::ScenePtr scene = Kym::loadKym(SampleProduction::swimmerModelFile, archive, graphics);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->name, "swimmer");
    EXPECT_EQ(scene->meshes.size(), 2u);
}

} // namespace

} // namespace swimmer_model_test
