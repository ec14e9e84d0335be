/*
 * Guards the loading screen's project: one built and saved on the spot must match the committed
 * file byte for byte, and the committed file, loaded back, must hold a single block with a bar
 * that fills over sixty seconds. The first test works on raw bytes read by fileBytes, the second
 * on the model that load returns. Both install the node kinds before a project is built or loaded.
 */
#include "base/direct_file_system.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "player/project/main_channel.h"
#include "tests/support/build_paths.h"
#include "tests/support/scratch_directory.h"
#include "tests/tools/project_walk.h"
#include "tools/make_sample/sample_projects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

namespace loading_project_test {

namespace {

using namespace ShippedProjects;
using Kyed::Project;

// Opened in binary, so that no platform translates line ends and the comparison sees the bytes as
// they lie on disk.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return readAll(in);
}

std::unique_ptr<Project> load(const std::string& path) {
    Kyed::Effect::installAllNodes();
    auto project = std::make_unique<Project>();
    Kyen::DirectFileSystem fs;
    Project::load(*project, path, true, fs, {});
    return project;
}

TEST(LoadingProject, CommittedFileIsWhatTheToolWritesNow) {
    Kyed::Effect::installAllNodes();
    ScratchDirectory dir;
    {
        Project project;
        SampleProduction::buildLoadingProject(project);
        Kyen::DirectFileSystem fs;
        Project::save(project, dir.file("loading.demo"), 1, "", fs);
    }
    const std::string committed = fileBytes(KyBuildPaths::loadingDemo);
    ASSERT_FALSE(committed.empty()) << KyBuildPaths::loadingDemo << " is missing";
    EXPECT_EQ(fileBytes(dir.file("loading.demo")), committed)
        << "data/loading/loading.demo is stale: build the target update_loading_demo";
    EXPECT_EQ(committed.substr(0, 5), "KYEDa") << "the loading project is text encoded";
    EXPECT_LT(committed.size(), 8192u) << "the loading project is built into the player";
}

TEST(LoadingProject, IsSixtySecondsOfAFillingBarWithoutOutroOrMusic) {
    std::unique_ptr<Project> project = load(KyBuildPaths::loadingDemo);
    EXPECT_EQ(project->lengthMs(), 60000u);
    EXPECT_EQ(project->aspectWidth(), 16u);
    EXPECT_EQ(project->aspectHeight(), 9u);
    EXPECT_EQ(project->musicFile(), "");
    EXPECT_EQ(project->musicOutput(), nullptr);

    ASSERT_EQ(project->channels().size(), 1u);
    const auto& blocks = project->channels()[0]->blocks();
    ASSERT_EQ(blocks.size(), 1u);
    // The size check above has to come first, as begin() of an empty container may not be
    // dereferenced.
    const auto& placed = static_cast<const Kyed::MainTimeBlock&>(**blocks.begin());
    EXPECT_EQ(placed.start(), 0u);
    EXPECT_EQ(placed.length(), 60000u);
    ASSERT_NE(placed.effect(), nullptr);
    ASSERT_NE(placed.effect()->output(), nullptr);

    std::vector<std::string> keys;
    for (Node* node : allNodes(*project))
        keys.emplace_back(node->typeKey());
    // Sorting takes the order of the walk out of the comparison; duplicates stay, so a second node
    // of one kind would fail.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"clear", "draw-seq", "progress.simple"}));

    // The loading screen seeks to floor(59999 x fraction): the bar shows the fraction.
    Node* bar = nodeNamed(*project, "loading bar");
    ASSERT_NE(bar, nullptr);
    for (float fraction : {0.0f, 0.25f, 0.5f, 0.999f, 1.0f}) {
        // The cut to whole milliseconds loses less than 1 in 59999, about 0.000017: for 0.25,
        // 14999.75 becomes 14999, still well within the tolerance of 0.0001.
        const auto t = static_cast<std::uint64_t>(59999.0f * fraction);
        const auto shown =
            animatedFloat(placed, bar, Kyed::Effect::SimpleProgressNodeSlots::fraction, t);
        ASSERT_TRUE(shown.has_value()) << t;
        EXPECT_NEAR(*shown, fraction, 1e-4) << t;
    }
}

} // namespace

} // namespace loading_project_test
