// The sample production played frame by frame through the player's renderer on a GL context (no
// window of the player's own, no music): once the production has been played through, drawing a
// frame allocates nothing. A node that allocates in its frames fails this test, named by the
// effect shown at that time.
//
// Two passes come before the one checked. Some objects outlive the frame that made them (a
// texture stored by name, what a cache keeps after its scene), and the block pools grow a chunk at
// a time: in the second pass, where those objects meet the live ones of a frame before the point
// of the first pass that made them, a pool may take its last chunk. From the third pass on the
// frames repeat with nothing new to hold.

#include "base/allocation.h"
#include "base/archive.h"
#include "base/global_file_system.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "gfx/gl_state_cache.h"
#include "player/player.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/project.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace {

// 50 frames a second: the step of a smooth play, fine enough that every block of every scene is
// drawn at least once.
constexpr std::uint64_t frameMs = 20;

class SampleProductionFrames : public KyTest::GlTest {};

// The names of the effects placed at time t, channel by channel ("scenes: dawn, overlay: ...").
std::string effectsAt(const Kyed::Project& project, std::uint64_t t) {
    std::string names;
    for (const auto& channel : project.channels()) {
        const Kyed::MainTimeBlock* placed = channel->blockCovering(t);
        if (placed == nullptr || placed->effect() == nullptr)
            continue;
        names += (names.empty() ? "" : ", ") + std::string(channel->name()) + ": " +
                 placed->effect()->name();
    }
    return names;
}

TEST_F(SampleProductionFrames, AThirdPassAllocatesNothingInAnyFrame) {
    Kyed::Effect::installAllNodes();
    auto data = std::make_shared<Kyar::Archive>(KY_DATA_ARCHIVE);
    const std::shared_ptr<Kyen::FileSystem> previous = Kyen::globalFileSystem();
    Kyen::setGlobalFileSystem(data);
    struct RestoreFileSystem {
        std::shared_ptr<Kyen::FileSystem> previous;
        ~RestoreFileSystem() { Kyen::setGlobalFileSystem(previous); }
    } restore{previous};

    Kyed::Project project;
    Kyed::Project::load(project, "demo.demo", false, *data, {});
    Player player(project, nullptr);
    const int width = window().width();
    const int height = width * 9 / 16;
    glStateCache.bindFramebuffer(0);
    glStateCache.setViewport(0, 0, width, height);

    const std::uint64_t length = project.lengthMs();
    // Allocations by the effects shown, over the frames of the checked pass.
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> allocationsAndFirstTime;
    constexpr int checkedPass = 2;
    for (int pass = 0; pass <= checkedPass; ++pass) {
        for (std::uint64_t t = 0; t < length; t += frameMs) {
            const std::uint64_t before = totalAllocationCount();
            player.seek(t);
            player.render();
            const std::uint64_t allocated = totalAllocationCount() - before;
            if (pass == checkedPass && allocated != 0) {
                auto& [count, first] =
                    allocationsAndFirstTime.try_emplace(effectsAt(project, t), 0, t).first->second;
                count += allocated;
            }
        }
    }
    std::ostringstream report;
    for (const auto& [effects, countAndFirst] : allocationsAndFirstTime)
        report << countAndFirst.first << " allocations in the frames of " << effects
               << ", the first at " << countAndFirst.second << " ms\n";
    EXPECT_TRUE(allocationsAndFirstTime.empty()) << report.str();
}

} // namespace
