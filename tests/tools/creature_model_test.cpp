// The sample production's model: written by the writer, read back by the model loader in both
// encodings, and packed into data.ky.

#include "base/archive.h"
#include "tests/effect/kym/file/scene_comparison.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/support/build_paths.h"
#include "tools/make_sample/creature_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace creature_model_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kym::KymEncoding;

// Counts each bone and all its descendants depth first, so an empty list gives 0. The number of
// bones with at least one curve is added to animated, which the recursion shares and never resets:
// the caller must start it at 0.
int boneTotal(const std::vector<std::unique_ptr<Kym::Bone>>& bones, int& animated) {
    int total = 0;
    for (const auto& bone : bones) {
        total += 1 + boneTotal(bone->children, animated);
        if (!bone->curves.empty())
            ++animated;
    }
    return total;
}

TEST(CreatureModel, IsASkinnedAnimatedSceneWithEverythingAModelScenePlays) {
    const KyTest::SrgbPose pose(true);
    KyTest::KymLoader loader;
    const Kym::ScenePtr scene = loader.load(SampleProduction::buildCreatureModel(KymEncoding::Binary),
                                            SampleProduction::creatureModelFile);
    EXPECT_EQ(scene->name, "creature");
    // An ASSERT rather than an EXPECT, since the checks below index meshes 0 and 2 and would read
    // past the end of a shorter list. The later size asserts guard their indexing in the same way.
    ASSERT_EQ(scene->meshes.size(), 3u);
    EXPECT_EQ(scene->meshes[2]->name, "Floor") << "the mirror floor";
    EXPECT_EQ(scene->meshes[2]->layers, SampleProduction::creatureFloorLayer);
    const Kym::Mesh& body = *scene->meshes[0];
    EXPECT_EQ(body.name, "Creature");
    // The braces turn the ring count into std::size_t first, so the product has the type that the
    // vertex count is compared in.
    EXPECT_EQ(body.vertexCount(),
              std::size_t{SampleProduction::creatureRings} * SampleProduction::creatureRingVertices);
    EXPECT_EQ(body.boneCount, std::uint32_t(SampleProduction::creatureSpineBones));
    int animatedBones = 0;
    // The call must come before animatedBones is checked, as it fills that counter. Both numbers
    // equal the spine's bone count, which together means that no bone lacks a curve.
    EXPECT_EQ(boneTotal(body.bones, animatedBones), SampleProduction::creatureSpineBones);
    EXPECT_EQ(animatedBones, SampleProduction::creatureSpineBones);
    EXPECT_EQ(body.curves.size(), 2u);
    EXPECT_LT(body.firstFrame, body.lastFrame);
    ASSERT_EQ(body.ranges.size(), 2u);
    // The two ranges' face counts must add up to the whole mesh: a face left out of both, or
    // counted twice, changes the sum.
    EXPECT_EQ(body.ranges[0].faceCount + body.ranges[1].faceCount, body.faces.size());
    EXPECT_EQ(body.ranges[1].material->name(), "belly");
    ASSERT_EQ(scene->materials().size(), 4u);
    EXPECT_EQ(scene->materials()[SampleProduction::creatureSkinMaterial]->name(), "skin");
    const Kym::Mesh& floor = *scene->meshes[2];
    ASSERT_EQ(floor.ranges.size(), 1u);
    EXPECT_EQ(floor.ranges[0].material->name(), "floor");
    EXPECT_LT(floor.ranges[0].material->diffuse().a, 1.0f) << "a translucent mirror";
    ASSERT_EQ(scene->lamps.size(), 3u);
    EXPECT_EQ(scene->lamps[SampleProduction::creatureKeyLamp]->type, Kym::Lamp::Spot);
    EXPECT_EQ(scene->lamps[SampleProduction::creatureSunLamp]->type, Kym::Lamp::Sun);
    ASSERT_EQ(scene->cameras.size(), 1u);
    EXPECT_EQ(scene->activeCamera, scene->cameras[0].get());
    // Compares addresses: the camera must track the very mesh object the scene holds, and a copy
    // with the same name would not pass.
    EXPECT_EQ(scene->cameras[0]->trackTarget, &body);
    EXPECT_EQ(scene->markers.size(), 3u);
    EXPECT_EQ(scene->animEnd, 180);
    ASSERT_EQ(scene->curves.size(), 1u);
    // A closed path: its control points wrap round, each of weight 1.
    EXPECT_EQ(scene->curves[0]->points.size(), std::size_t(SampleProduction::creaturePathPoints));
    for (const Kym::Vector4& point : scene->curves[0]->points)
        EXPECT_EQ(point[3], 1);
}

TEST(CreatureModel, BothEncodingsLoadEqualRecords) {
    const KyTest::SrgbPose pose(false);
    KyTest::KymLoader loader;
    // Both scenes come from the same builder and loader and differ only in the encoding asked for,
    // so a mismatch points at writing or reading one of the encodings.
    const Kym::ScenePtr text = loader.load(SampleProduction::buildCreatureModel(KymEncoding::Text));
    const Kym::ScenePtr binary = loader.load(SampleProduction::buildCreatureModel(KymEncoding::Binary));
    KyTest::expectSameScene(*text, *binary);
}

TEST(CreatureModel, IsPackedIntoTheSampleArchive) {
    const KyTest::SrgbPose pose(false);
    // Loads the model by name from the archive the build made, without calling buildCreatureModel.
    // The archive and the graphics are declared before the scene and so outlive it.
    Kyar::Archive archive(KyBuildPaths::dataArchive);
    KyTest::RecordingGraphics graphics;
    const Kym::ScenePtr scene = Kym::loadKym(SampleProduction::creatureModelFile, archive, graphics);
    EXPECT_EQ(scene->name, "creature");
    EXPECT_EQ(scene->meshes.size(), 3u);
}

} // namespace

} // namespace creature_model_test
