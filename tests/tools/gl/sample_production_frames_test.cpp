// The sample production played frame by frame through the player's renderer on a GL context (no
// window of the player's own, no music): once the production has been played through, drawing a
// frame allocates nothing. A node that allocates in its frames fails this test, named by the
// effect shown at that time. And a frame's picture follows from the project times and the
// wall-clock times passed to the frames so far, nothing else: a player of a project loaded afresh,
// given the same times, draws the same pixels again, however long its frames really take.
//
// Two passes come before the one checked. Some objects outlive the frame that made them (a
// texture stored by name, what a cache keeps after its scene), and the block pools grow a chunk at
// a time: in the second pass, where those objects meet the live ones of a frame before the point
// of the first pass that made them, a pool may take its last chunk. From the third pass on the
// frames repeat with nothing new to hold.

#include "base/allocation.h"
#include "gfx/state/gl_state_cache.h"
#include "player/player.h"
#include "player/project/project.h"
#include "tests/support/gl_fixture.h"
#include "tests/tools/gl/loaded_sample.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sample_production_frames_test {

namespace {

// The frames of a smooth play, 50 a second, where a test follows one scene's frames in turn.
constexpr std::uint64_t frameMs = 20;
// The passes' step, 20 frames a second: every block of every scene is drawn at least once (the
// shortest, a flash of 100 ms, twice), each beat and bar on its first millisecond, and a node that
// allocates in its frames does so in these as in any others. What a frame makes at a time of its
// own (a blur's program for the kernel size of that time) is made for the same times in the first
// pass. A finer step draws the same nodes more often, and the frames cost their fixed-size targets
// however small the picture: the passes would take three times as long.
constexpr std::uint64_t passStepMs = 50;

class SampleProductionFrames : public KyTest::GlTest {};

TEST_F(SampleProductionFrames, AThirdPassAllocatesNothingInAnyFrame) {
    KyTest::LoadedSample sample;
    Kyed::Project& project = sample.project();
    Player player(project, nullptr);
    // A small frame: what a frame allocates does not hang on its size, and the three passes draw
    // some 8,000 frames.
    const int width = 64;
    const int height = width * 9 / 16;
    glStateCache.bindFramebuffer(0);
    glStateCache.setViewport(0, 0, width, height);

    const std::uint64_t length = project.lengthMs();
    // Allocations by the effects shown, over the frames of the checked pass.
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> allocationsAndFirstTime;
    constexpr int checkedPass = 2;
    for (int pass = 0; pass <= checkedPass; ++pass) {
        for (std::uint64_t t = 0; t < length; t += passStepMs) {
            const std::uint64_t before = totalAllocationCount();
            player.seek(t);
            player.render();
            const std::uint64_t allocated = totalAllocationCount() - before;
            if (pass == checkedPass && allocated != 0) {
                auto& [count, first] =
                    allocationsAndFirstTime.try_emplace(KyTest::effectsAt(project, t), 0, t)
                        .first->second;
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

// The lights scene drawn by a player of the sample loaded afresh: frames from 109.96 s to 110 s,
// each given a wall clock 20 ms on from the one before (the spot's depth map, the variance maps
// and the hex field's height state are made at the first frame and drawn again in each; the
// field's heights follow that wall clock), really paused for `pause` before each. The pixels of
// the last, and the effects it shows.
std::pair<std::vector<KyTest::Rgba8>, std::string>
lastLightsFrame(int width, int height, std::chrono::milliseconds pause) {
    KyTest::LoadedSample sample;
    std::uint64_t wallClock = 0;
    Player player(sample.project(), nullptr, [&wallClock] { return wallClock; });
    glStateCache.bindFramebuffer(0);
    glStateCache.setViewport(0, 0, width, height);
    constexpr std::uint64_t last = 110000;
    for (std::uint64_t t = last - 2 * frameMs; t <= last; t += frameMs) {
        std::this_thread::sleep_for(pause);
        player.seek(t);
        player.render();
        wallClock += frameMs;
    }
    glStateCache.bindFramebuffer(0);
    return {KyTest::readBackBufferPixels(0, 0, width, height),
            KyTest::effectsAt(sample.project(), last)};
}

TEST_F(SampleProductionFrames, FreshPlayersGivenTheSameTimesDrawTheLightsSceneAlike) {
    const int width = window().width();
    const int height = width * 9 / 16;
    const auto [first, shown] = lastLightsFrame(width, height, std::chrono::milliseconds(0));
    ASSERT_EQ("scenes: lights, overlay: song progress", shown);
    const auto second = lastLightsFrame(width, height, std::chrono::milliseconds(30)).first;
    ASSERT_EQ(first.size(), second.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differing += first[i] != second[i] ? 1 : 0;
    EXPECT_EQ(0u, differing) << "of " << first.size()
                             << " pixels differ: the picture depends on more than the times given "
                                "(a target read before it was drawn, a clock of its own, a race)";
}

} // namespace

} // namespace sample_production_frames_test
