/*
 * Builds the sample project in memory and holds it to fixed expectations: the placement of its
 * blocks, the set of node types in use, and the values that animated properties take at chosen
 * times. One shape check serves the project from three sources: freshly built, saved and loaded
 * again in either encoding, and read from the packed archive. The animation tests find a node by
 * its name, take the block covering a time and evaluate a property from that block's track. They
 * build under a posed driver and need no GL context, while the tests that load a project run on
 * the GL fixture.
 */
#include "base/archive.h"
#include "base/direct_file_system.h"
#include "base/file_system.h"
#include "effect/core/graph/node_registry.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "effect/nodes/flow/switch_nodes.h"
#include "effect/nodes/flow/toggle_nodes.h"
#include "effect/nodes/generators/perlin_anim_nodes.h"
#include "effect/nodes/light/light_ray_nodes.h"
#include "gfx/binding/reference_driver.h"
#include "player/audio/output/audio_output.h"
#include "player/project/main_channel.h"
#include "tests/support/build_paths.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scratch_directory.h"
#include "tests/tools/project_walk.h"
#include "tools/make_sample/night_flight.h"
#include "tools/make_sample/night_scene.h"
#include "tools/make_sample/sample_projects.h"
#include "tools/make_sample/sequences_scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sample_production_test {

namespace {

using namespace ShippedProjects;
using Kyed::MainTimeBlock;
using Kyed::Project;

// Opened in binary mode so that no line ends are translated: the files are compared byte for byte
// in the text encoding too.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return readAll(in);
}

// The texture nodes read the driver's version and limits when they are made: without a context
// the tests pose as the driver the sample is played on.
std::unique_ptr<Project> built() {
    // A local that stays alive until the function returns, so the pose covers the installing of
    // the nodes as well as the build that creates them.
    const Ky::ReferenceDriverPose referenceDriver;
    Kyed::Effect::installAllNodes();
    auto project = std::make_unique<Project>();
    SampleProduction::buildSampleProject(*project, "");
    return project;
}

// The file system is a parameter, so the same steps load from a directory and from an archive.
// Unlike the project made by built(), this one is given a function that opens its music, which the
// archive test relies on when it asks for the music output.
std::unique_ptr<Project> loadFrom(const std::string& path, Kyen::FileSystem& fs) {
    const Ky::ReferenceDriverPose referenceDriver;
    Kyed::Effect::installAllNodes();
    auto project = std::make_unique<Project>(AudioOutput::openProjectMusic);
    Project::load(*project, path, true, fs, {});
    return project;
}

// (start, length, effect name) of every block of a channel.
std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::string>>
placements(const Kyed::MainChannel& channel) {
    std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::string>> result;
    for (const auto& block : channel.blocks()) {
        // The cast is unchecked: it relies on a main channel holding main time blocks and nothing
        // else.
        const auto& placed = static_cast<const MainTimeBlock&>(*block);
        // A block without an effect gets an empty name, so it shows up as a mismatch in the
        // comparison instead of a null dereference here.
        result.push_back({{placed.start(), placed.length()},
                          placed.effect() == nullptr ? "" : placed.effect()->name()});
    }
    return result;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function, and
// the calling test carries on after it.
void expectSampleShape(const Project& project) {
    EXPECT_EQ(project.lengthMs(), SampleProduction::sampleLengthMs);
    EXPECT_EQ(project.aspectWidth(), 16u);
    EXPECT_EQ(project.aspectHeight(), 9u);
    EXPECT_EQ(project.musicStartMs(), 0u);
    // Asserted, not just expected, because the lines below index channels 0 and 1.
    ASSERT_EQ(project.channels().size(), 2u);
    EXPECT_STREQ(project.channels()[0]->name(), "scenes");
    EXPECT_STREQ(project.channels()[1]->name(), "overlay");
    using Placements = decltype(placements(*project.channels()[0]));
    // The scenes follow each other without a gap: each start is the previous start plus the
    // previous length. The three "stores" blocks of 2000 ms share one slot of 6000 ms, from 78000
    // to 84000, so the next scene is back on the six-second grid. The vectors are compared in
    // order, so a swapped pair of blocks fails as well as a moved one.
    EXPECT_EQ(placements(*project.channels()[0]), (Placements{{{0, 6000}, "dawn"},
                                                              {{6000, 6000}, "pulse"},
                                                              {{12000, 6000}, "bands"},
                                                              {{18000, 6000}, "medley"},
                                                              {{24000, 6000}, "chain"},
                                                              {{30000, 6000}, "night"},
                                                              {{36000, 6000}, "textures"},
                                                              {{42000, 6000}, "targets"},
                                                              {{48000, 6000}, "sequences"},
                                                              {{54000, 6000}, "noise"},
                                                              {{60000, 6000}, "blur"},
                                                              {{66000, 6000}, "passes"},
                                                              {{72000, 6000}, "hdr"},
                                                              {{78000, 2000}, "stores capture"},
                                                              {{80000, 2000}, "stores by name"},
                                                              {{82000, 2000}, "stores by link"},
                                                              {{84000, 6000}, "knot"},
                                                              {{90000, 6000}, "envmap"},
                                                              {{96000, 6000}, "metaballs"},
                                                              {{102000, 6000}, "hexfield"},
                                                              {{108000, 6000}, "lights"},
                                                              {{114000, 6000}, "model"},
                                                              {{120000, 6000}, "swim"},
                                                              {{126000, 6000}, "dusk"}}));
    Placements overlayBlocks;
    // One block of 6000 ms for each start below the sample's length, all showing the same effect.
    // The last one is also expected at its full 6000 ms, which ends with the song only if the
    // sample's length is a multiple of 6000.
    for (std::uint64_t start = 0; start < SampleProduction::sampleLengthMs; start += 6000)
        overlayBlocks.push_back({{start, 6000}, "song progress"});
    EXPECT_EQ(placements(*project.channels()[1]), overlayBlocks);

    // A set, since many nodes may share a type and only the kinds in use matter. Comparing it with
    // the intended keys works both ways: a listed type that no effect uses fails, and so does a
    // used type that is not listed.
    std::set<std::string> keys;
    for (Node* node : allNodes(project)) {
        keys.insert(node->typeKey());
        // The walk does not follow links, so each link is checked here to have a target. After a
        // load this also shows that links were resolved again from the file.
        if (node->isLink()) {
            EXPECT_NE(node->linkedNode(), nullptr) << node->name();
        }
    }
    const std::vector<std::string>& intended = SampleProduction::sampleNodeKeys();
    EXPECT_EQ(keys, std::set<std::string>(intended.begin(), intended.end()));
}

// Loading a project initialises its nodes, and the sky box, the sparks, the blurs, the colour
// grade and the bloom build their programs then: the tests that load the sample run on a GL
// context.
class SampleProductionFile : public KyTest::GlTest, public ::testing::WithParamInterface<int> {};
// Kept apart from the parameterised fixture because its test runs once, not once for each
// encoding.
class SampleProductionArchive : public KyTest::GlTest {};

// The parameter is passed to Project::save as the encoding, 0 for binary and 1 for text; the
// lambda turns it into the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Encodings, SampleProductionFile, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "Text" : "Binary"; });

// Looks up each intended key in the registry first, so a missing registration is reported by its
// key before the shape check builds the whole project.
TEST(SampleProduction, UsesEveryIntendedRegisteredKey) {
    const Ky::ReferenceDriverPose referenceDriver;
    Kyed::Effect::installAllNodes();
    for (const std::string& key : SampleProduction::sampleNodeKeys())
        EXPECT_TRUE(Kyed::Effect::NodeRegistry::instance().contains(key)) << key;
    expectSampleShape(*built());
}

// If loading dropped or altered something that saving writes, the second file would differ from
// the first. The shape check in between looks at the loaded project itself, which equal bytes
// alone would not do.
TEST_P(SampleProductionFile, SaveLoadSaveGivesTheSameBytes) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem fs;
    {
        // The built project is destroyed at the end of this scope, so only the file carries its
        // contents over to the load.
        std::unique_ptr<Project> project = built();
        Project::save(*project, dir.file("first.demo"), GetParam(), "", fs);
    }
    std::unique_ptr<Project> loaded = loadFrom(dir.file("first.demo"), fs);
    expectSampleShape(*loaded);
    Project::save(*loaded, dir.file("second.demo"), GetParam(), "", fs);
    EXPECT_EQ(fileBytes(dir.file("second.demo")), fileBytes(dir.file("first.demo")));
}

// The overlay is cut into blocks of 6000 ms, yet the bar must run on over their borders. The times
// 5999 and 6000 lie on either side of one: a bar that began anew in each block would show 0 at
// 6000 instead of 6000 / last.
TEST(SampleProduction, ProgressBarFollowsTheSongAcrossItsBlocks) {
    std::unique_ptr<Project> project = built();
    Node* bar = nodeNamed(*project, "song progress");
    ASSERT_NE(bar, nullptr);
    // The fraction is measured against the last millisecond, not the length, so it is 0 at the
    // first and exactly 1 at the last.
    const std::uint64_t last = SampleProduction::sampleLengthMs - 1;
    for (std::uint64_t t : {std::uint64_t(0), std::uint64_t(5999), std::uint64_t(6000),
                            std::uint64_t(12345), std::uint64_t(18000), last}) {
        // Looked up for every time, since the track that animates the bar belongs to the block
        // covering t.
        const auto* placed = project->channels()[1]->blockCovering(t);
        ASSERT_NE(placed, nullptr) << t;
        const auto shown =
            animatedFloat(*placed, bar, Kyed::Effect::SimpleProgressNodeSlots::fraction, t);
        ASSERT_TRUE(shown.has_value()) << t;
        EXPECT_NEAR(*shown, static_cast<float>(t) / static_cast<float>(last), 1e-4) << t;
    }
}

TEST(SampleProduction, MedleySwitchesScenesAndBlinksOnTheBeat) {
    std::unique_ptr<Project> project = built();
    Node* choice = nodeNamed(*project, "scene on the beat");
    Node* blink = nodeNamed(*project, "blink");
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(blink, nullptr);
    struct Beat {
        std::uint64_t t;
        std::int32_t index; // of the four scenes, counted round
        bool blinking;
    };
    // The rows fit a count of 500 ms beats that skips one scene every 2000 ms. At 20000 four beats
    // have passed and one skip, giving 5; at 23999 eleven beats and two skips give 13. The index
    // is not wrapped: 13 stands for scene 13 mod 4 = 1. The blink is on in the first half of a
    // beat at 18000 and 22000, but in the second half after 20000, so it is off at 20000 and on at
    // 20250.
    const Beat beats[] = {
        {18000, 0, true},  {18250, 0, false}, {18500, 1, true},  {19999, 3, false},
        {20000, 5, false}, {20250, 5, true},  {22000, 10, true}, {23999, 13, false},
    };
    const auto* placed = project->channels()[0]->blockCovering(18000);
    ASSERT_NE(placed, nullptr);
    for (const Beat& beat : beats) {
        // An optional without a value never equals a number, so a track with no block at this time
        // fails the comparison and nothing has to be dereferenced.
        EXPECT_EQ(animatedInt(*placed, choice, Kyed::Effect::SwitchNodeSlots::index, beat.t),
                  beat.index)
            << beat.t;
        EXPECT_EQ(animatedInt(*placed, blink, Kyed::Effect::ToggleNodeSlots::on, beat.t),
                  beat.blinking ? 1 : 0)
            << beat.t;
    }
}

TEST(SampleProduction, NoiseShowsEachPreviewAndFlowsWithTheBeat) {
    std::unique_ptr<Project> project = built();
    Node* preview = nodeNamed(*project, "noise preview");
    Node* flowing = nodeNamed(*project, "flowing noise");
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(flowing, nullptr);
    const auto* placed = project->channels()[0]->blockCovering(54000);
    ASSERT_NE(placed, nullptr);
    // Animated noise, plasma, animated noise, turbulence, 3D noise, animated noise: one a second.
    const std::pair<std::uint64_t, std::int32_t> shown[] = {
        {54000, 0}, {55000, 1}, {55999, 1}, {56000, 0}, {57000, 2}, {58000, 3}, {59999, 0}};
    // The pair 55999 and 56000 pins the moment of a change: the old preview holds to the last
    // millisecond of its second.
    for (const auto& [t, index] : shown)
        EXPECT_EQ(animatedInt(*placed, preview, Kyed::Effect::SwitchNodeSlots::index, t), index)
            << t;
    // The phase moves half a lattice cell (8 texels) on every beat.
    for (std::uint64_t beat = 0; beat < 12; ++beat) {
        // Twelve beats of 500 ms span the whole 6000 ms block. The phase grows without wrapping:
        // beat 3, at 55500, gives 24 and beat 11 gives 88.
        const auto phase = animatedFloat(
            *placed, flowing, Kyed::Effect::PerlinNoiseAnimNodeSlots::phase, 54000 + 500 * beat);
        ASSERT_TRUE(phase.has_value()) << beat;
        EXPECT_FLOAT_EQ(*phase, 8.0f * static_cast<float>(beat)) << beat;
    }
}

TEST(SampleProduction, LightsSphereSwellsOnEveryBeat) {
    std::unique_ptr<Project> project = built();
    Node* sphere = nodeNamed(*project, "lights glow sphere");
    ASSERT_NE(sphere, nullptr);
    const auto* placed = project->channels()[0]->blockCovering(108000);
    ASSERT_NE(placed, nullptr);
    using Slots = Kyed::Effect::VariancePointRayNodeSlots;
    // Each beat is sampled at its start, its middle and its last millisecond, and the values must
    // fall strictly. Only their order is checked, so the strength of the swell may change freely.
    // The last sample, 113500 + 499 = 113999, still lies inside the block.
    for (std::uint64_t beat = 108000; beat < 114000; beat += 500) {
        for (const std::uint32_t slot : {Slots::radius, Slots::intensity}) {
            const auto onBeat = animatedFloat(*placed, sphere, slot, beat);
            const auto between = animatedFloat(*placed, sphere, slot, beat + 250);
            const auto before = animatedFloat(*placed, sphere, slot, beat + 499);
            // Tests that all three optionals hold a value, since the comparisons below dereference
            // them.
            ASSERT_TRUE(onBeat && between && before) << beat;
            EXPECT_GT(*onBeat, *between) << beat << " " << slot;
            EXPECT_GT(*between, *before) << beat << " " << slot;
        }
    }
}

// The data.ky that the build packs, read as the player reads it: the project and the music
// through the archive (the process-wide file system does not hold them).
TEST_F(SampleProductionArchive, HoldsTheProjectItsMusicAndTheTitle) {
    auto archive = std::make_shared<Kyar::Archive>(KyBuildPaths::dataArchive);
    const auto title = readFile("title.txt", *archive);
    // Ends the test before the title is dereferenced; the message names the archive that was
    // opened.
    ASSERT_NE(title, nullptr) << KyBuildPaths::dataArchive;
    EXPECT_FALSE(title->empty());

    std::unique_ptr<Project> project = loadFrom("demo.demo", *archive);
    // The same check as for the project built in memory, so an archive packed from a sample of
    // another shape fails here.
    expectSampleShape(*project);
    EXPECT_EQ(project->musicFile(), "music.ogg");
    ASSERT_NE(project->musicOutput(), nullptr);
    // The music may be longer than the sample, or end up to 100 ms before it.
    EXPECT_GE(project->musicOutput()->lengthMs(), SampleProduction::sampleLengthMs - 100);
    // The images and the clip of the scene of moving pictures, under the names the scene reads.
    for (const std::string name :
         {"sequences/glow01.png", "sequences/glow02.png", "sequences/glow03.png",
          "sequences/glow04.png", SampleProduction::sequenceClipFile})
        EXPECT_NE(readFile(name.c_str(), *archive), nullptr) << name;
    // Ties the scene's first and last file names to the ends of the list checked above.
    EXPECT_EQ(std::string(SampleProduction::sequenceFirstFile), "sequences/glow01.png");
    EXPECT_EQ(std::string(SampleProduction::sequenceLastFile), "sequences/glow04.png");
    // The night's sky faces, its spark, the production's own sky program and the camera flight.
    for (const char* name : SampleProduction::nightSkyFaces)
        EXPECT_NE(readFile(name, *archive), nullptr) << name;
    EXPECT_NE(readFile(SampleProduction::nightSpark, *archive), nullptr);
    for (const char* name : SampleProduction::nightSkyStages)
        EXPECT_NE(readFile(name, *archive), nullptr) << name;
    EXPECT_NE(readFile(SampleProduction::nightFlightFile, *archive), nullptr);
}

} // namespace

} // namespace sample_production_test
