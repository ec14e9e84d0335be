// A play prepared as the player prepares it while the loading screen shows: a blur whose radius
// swells and settles between two of the frames the preparation draws in its corner is met at each
// kernel size it reaches, at the play's size, so that the play makes nothing anew.

#include "player/frame_preparation.h"

#include "effect/nodes/all/register_all_nodes.h"
#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/post/full_blur_nodes.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "gfx/state/gl_state_cache.h"
#include "player/player.h"
#include "player/project/project.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"
#include "tools/make_sample/project_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace frame_preparation_test {

namespace {

using namespace Kyed::Effect;
using SampleProduction::Curve;
using SampleProduction::Key;

constexpr std::uint64_t lengthMs = 3000;
constexpr float largestRadius = 12;

class FramePreparation : public KyTest::GlTest {};

// 16:9, one block over the whole length: a red picture drawn into a target and shown blurred. The
// radius is 0 at every time the preparation draws in its corner (every second and the last
// instant) and swells to largestRadius and back within 0.3-0.7 s.
void makeSwellingBlur(Kyed::Project& project) {
    installAllNodes();
    project.setAspectRatio(16, 9);
    project.setLength(lengthMs);
    SampleProduction::ProjectBuilder build(project);
    Node* red = build.node("rgb");
    build.setFloat(red, RgbNodeSlots::red, 1);
    Node* target = build.node("fbo.full");
    build.connect(target, FboFullNodeSlots::draw, red);
    Node* blur = build.node("blur.full.gauss");
    build.connect(blur, FullBlurNodeSlots::image, target);
    Kyed::MainTimeBlock& placed =
        build.place(build.channel("picture"), build.effect("swell", blur, blur), 0, lengthMs);
    build.animate(placed, blur, FullBlurNodeSlots::radius, {0, lengthMs}, Curve::Linear,
                  {{0, {0}}, {300, {0}}, {500, {largestRadius}}, {700, {0}}});
    build.finish();
}

TEST_F(FramePreparation,
       ABlurSwellingBetweenCornerFramesIsMetAtThePlaysSizeAndThePlayMakesNothing) {
    Kyed::Project project;
    makeSwellingBlur(project);
    Player player(project, nullptr);
    // Larger than the corner, so that the taps' interval, which follows the viewport's height,
    // reads other texels in the play than in the corner (texel passes of their own).
    glStateCache.bindFramebuffer(0);
    glStateCache.setViewport(0, 0, 4 * smallWidth, 4 * smallWidth * 9 / 16);

    KyTest::GlCallCounter counter;
    ASSERT_TRUE(prepareFrames(player, {}));
    // A blur uploads its weights (taps + 1 of them) for each kernel it draws.
    std::set<int> weightCounts;
    for (const KyTest::GlCall& call : counter.callsOf("glUniform1fv"))
        weightCounts.insert(static_cast<int>(call.args.at(1)));
    for (int taps = 1; taps <= static_cast<int>(largestRadius); ++taps)
        EXPECT_EQ(weightCounts.count(taps + 1), 1u) << "kernel of " << taps << " taps not drawn";

    counter.clear();
    std::set<std::string> made;
    for (std::uint64_t t = 0; t + 1 < lengthMs; t += 4) {
        player.seek(t);
        player.render();
        for (const KyTest::GlCall& call : counter.calls()) {
            if (KyTest::createsObjectOrStorage(call))
                made.insert(call.name + " at " + std::to_string(t) + " ms");
        }
        counter.clear();
    }
    EXPECT_TRUE(made.empty()) << "the play made: " << *made.begin();
}

// The frames a node asks for at the play's size are drawn there, and the corner frames after them
// in the corner again.
TEST_F(FramePreparation, AFrameAskedAtThePlaysSizeLeavesTheCornerToTheFramesAfterIt) {
    Kyed::Project project;
    makeSwellingBlur(project);
    Player player(project, nullptr);
    const GlStateCache::Box viewport{0, 0, 4 * smallWidth, 4 * smallWidth * 9 / 16};
    glStateCache.bindFramebuffer(0);
    glStateCache.setViewport(viewport);
    std::vector<std::uint64_t> cornerFrames;
    std::size_t askedFrames = 0;
    ASSERT_TRUE(prepareFrames(player, [&](float) {
        if (glStateCache.viewport.width == viewport.width)
            ++askedFrames;
        else
            cornerFrames.push_back(project.currentTimeMs());
        return true;
    }));
    EXPECT_GT(askedFrames, 0u);
    EXPECT_EQ(cornerFrames, preparationTimes(project, smallStepMs));
}

// The helper beside the player ends once the player's preparation is done, however it ends.
TEST_F(FramePreparation, TheHelperEndsOnceThePlayersPreparationIsDone) {
    Kyed::Project project;
    makeSwellingBlur(project);
    glStateCache.bindFramebuffer(0);
    glStateCache.setViewport(0, 0, 4 * smallWidth, 4 * smallWidth * 9 / 16);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "to the end");
        Player player(project, nullptr);
        std::size_t frames = 0;
        std::size_t helperDoneAfter = 0;
        int helperDone = 0;
        const bool finished = prepareFramesBesideHelper(
            player,
            [&](float) {
                ++frames;
                return !stopped;
            },
            [&] {
                ++helperDone;
                helperDoneAfter = frames;
            });
        EXPECT_EQ(finished, !stopped);
        EXPECT_EQ(helperDone, 1);
        EXPECT_EQ(helperDoneAfter, frames);
        EXPECT_GT(frames, 0u);
    }
}

// Three red blocks: 0-1.5 s drawn through a frame-sized target of its own, 1.5-2.5 s drawn
// plainly, 2.5-4 s through a target of its own again.
void makeThreeBlocks(Kyed::Project& project) {
    installAllNodes();
    project.setAspectRatio(16, 9);
    project.setLength(4000);
    SampleProduction::ProjectBuilder build(project);
    Kyed::MainChannel* channel = build.channel("picture");
    for (const auto& [name, start, length, throughTarget] :
         {std::tuple{"first", 0, 1500, true}, std::tuple{"second", 1500, 1000, false},
          std::tuple{"third", 2500, 1500, true}}) {
        Node* red = build.node("rgb");
        build.setFloat(red, RgbNodeSlots::red, 1);
        Node* shown = red;
        if (throughTarget) {
            shown = build.node("fbo.full");
            build.connect(shown, FboFullNodeSlots::draw, red);
        }
        build.place(channel, build.effect(name, shown, shown), start, length);
    }
    build.finish();
}

// A frame drawn in the preparation: its time and whether it was drawn at the play's size.
struct DrawnFrame {
    std::uint64_t time;
    bool playSize;
    bool operator==(const DrawnFrame& other) const {
        return time == other.time && playSize == other.playSize;
    }
};

std::ostream& operator<<(std::ostream& out, const DrawnFrame& frame) {
    return out << frame.time << (frame.playSize ? " ms at the play's size" : " ms in the corner");
}

TEST_F(FramePreparation,
       ThePlayerDrawsTheCornerForwardThenWhereItMadeTargetsBackwardAndAHelperTheCornerBackward) {
    Kyed::Project project;
    makeThreeBlocks(project);
    const std::vector<std::uint64_t> corner = preparationTimes(project, smallStepMs);
    std::vector<DrawnFrame> playerFrames;
    for (const std::uint64_t t : corner)
        playerFrames.push_back({t, false});
    // The first corner frames of the blocks drawn through targets made them: at the play's size,
    // there and nowhere else.
    playerFrames.push_back({2500, true});
    playerFrames.push_back({0, true});
    std::vector<DrawnFrame> helperFrames;
    for (auto t = corner.rbegin(); t != corner.rend(); ++t)
        helperFrames.push_back({*t, false});
    const struct {
        const char* who;
        PreparationRole role;
        std::vector<DrawnFrame> frames;
    } cases[] = {{"the player", PreparationRole::Player, playerFrames},
                 {"a helper", PreparationRole::Helper, helperFrames}};

    const GlStateCache::Box viewport{0, 0, 4 * smallWidth, 4 * smallWidth * 9 / 16};
    glStateCache.bindFramebuffer(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        Player player(project, nullptr);
        player.seek(700);
        glStateCache.setViewport(viewport);
        std::vector<DrawnFrame> frames;
        ASSERT_TRUE(prepareFrames(
            player,
            [&](float) {
                frames.push_back(
                    {project.currentTimeMs(), glStateCache.viewport.width == viewport.width});
                return true;
            },
            c.role));
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(project.currentTimeMs(), 700u);
        EXPECT_EQ(glStateCache.viewport.width, viewport.width);
        EXPECT_EQ(glStateCache.viewport.height, viewport.height);
        if (c.role != PreparationRole::Player)
            continue;
        KyTest::GlCallCounter counter;
        for (std::uint64_t t = 0; t + 1 < project.lengthMs(); t += 50) {
            player.seek(t);
            player.render();
        }
        for (const KyTest::GlCall& call : counter.calls())
            EXPECT_FALSE(KyTest::createsObjectOrStorage(call)) << "the play made " << call.name;
    }
}

} // namespace

} // namespace frame_preparation_test
