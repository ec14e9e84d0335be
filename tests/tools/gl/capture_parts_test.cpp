// Parts of a capture of the sample production against the whole capture: a part started inside
// any block of the sample shows the very pixels that a capture from the start shows at the same
// times, also where a node's picture follows from the frames it drew before (a texture stored by
// one effect and loaded by the next, the hex field's heights, the swimmer's swinging fronds). At
// 64x36 without multisampling and 5 frames a second: the whole once, then a part of three frames
// from the middle of every block of the scenes' channel, each of a sample loaded afresh, as the
// player's process of a capture loads it. Small projects built here show the run-in's edges: a
// node's blocks the look-ahead span apart or a little more, a publishing block inside a reading one.
// A part of a capture from later on draws unseen only the run-in that its history in the production
// needs, and a split's measure counts each part's run-in so.

#include "player/capture/capture_timing.h"
#include "player/capture/frame_capture.h"
#include "player/capture/frame_costs.h"
#include "player/project/main_channel.h"
#include "player/project/project.h"
#include "player/render/renderer.h"
#include "tests/player/capture/frames_in_memory.h"
#include "tests/support/gl_fixture.h"
#include "tests/tools/gl/loaded_sample.h"
#include "tools/make_sample/hexfield_scene.h"
#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/rgb_clear.h"

#include "effect/core/graph/graph_walks.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "effect/nodes/texture/load_store_texture_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace capture_parts_test {

namespace {

using Frames = std::vector<std::vector<std::uint8_t>>;

constexpr int width = 64;
constexpr int height = 36;
constexpr Kyed::FrameRate rate{5};
constexpr std::uint64_t partFrames = 3;

class CaptureParts : public KyTest::GlTest {};

// The frames of the part from fromMs to toMs of the project at rate.
Frames capturePart(Kyed::Project& project, std::uint64_t fromMs, std::uint64_t toMs) {
    CaptureTest::FramesInMemory sink(std::size_t{width} * height * 4);
    const std::uint64_t count = Kyed::captureFrameCount(toMs - fromMs, rate);
    Kyed::FrameCapture capture(project, {width, height, 0}, rate, sink, fromMs, toMs);
    while (capture.framesDrawn() < count)
        capture.drawNextFrame();
    capture.finish();
    return std::move(sink.frames);
}

// The part's frames are the whole's from its frame first on, pixel for pixel.
void expectWholesPixels(const Frames& part, const Frames& whole, std::uint64_t first) {
    for (std::uint64_t n = 0; n < part.size(); ++n) {
        const std::vector<std::uint8_t>& expected = whole[first + n];
        std::size_t differing = 0;
        for (std::size_t i = 0; i < part[n].size(); i += 4)
            differing += std::memcmp(&part[n][i], &expected[i], 4) != 0 ? 1 : 0;
        EXPECT_EQ(0u, differing) << "pixels of " << width * height << " differ in frame " << n;
    }
}

// The blocks of the scenes' channel (the first): one part from the middle of each, its start a
// frame of the whole capture.
std::vector<std::uint64_t> partStarts(const Kyed::Project& project) {
    std::vector<std::uint64_t> starts;
    for (const auto& block : project.channels().front()->blocks()) {
        const std::uint64_t middle = block->start() + block->length() / 2;
        starts.push_back(Kyed::captureFrameTimeMs(Kyed::captureFrameCount(middle, rate), rate));
    }
    return starts;
}

TEST_F(CaptureParts, APartFromInsideEveryBlockIsTheWholeCapturesPixels) {
    Frames whole;
    std::vector<std::uint64_t> starts;
    {
        KyTest::LoadedSample sample;
        whole = capturePart(sample.project(), 0, sample.project().lengthMs());
        starts = partStarts(sample.project());
    }
    ASSERT_EQ(Kyed::captureFrameCount(132000, rate), whole.size());
    ASSERT_EQ(24u, starts.size());
    for (const std::uint64_t from : starts) {
        KyTest::LoadedSample sample;
        const std::string shown = KyTest::effectsAt(sample.project(), from);
        SCOPED_TRACE("a part from " + std::to_string(from) + " ms (" + shown + ")");
        const std::uint64_t first = Kyed::captureFrameCount(from, rate);
        const Frames part =
            capturePart(sample.project(), from, from + Kyed::captureFrameTimeMs(partFrames, rate));
        ASSERT_EQ(partFrames, part.size());
        expectWholesPixels(part, whole, first);
    }
}

// The frames of the project that build makes, from fromMs to toMs, built afresh for the capture,
// with the built archive as the file system its nodes' shaders come from.
Frames captureBuilt(const std::function<void(Kyed::Project&)>& build, std::uint64_t fromMs,
                    std::uint64_t toMs) {
    const std::shared_ptr<Kyen::FileSystem> previous = Kyen::globalFileSystem();
    Kyen::setGlobalFileSystem(std::make_shared<Kyar::Archive>(KyBuildPaths::dataArchive));
    struct Restore {
        std::shared_ptr<Kyen::FileSystem> previous;
        ~Restore() { Kyen::setGlobalFileSystem(previous); }
    } restore{previous};
    Kyed::Project project;
    build(project);
    return capturePart(project, fromMs, toMs);
}

// A project of lengthMs at 16:9 with a look-ahead of lookAheadMs, its nodes from place.
void buildProject(Kyed::Project& project, std::uint64_t lengthMs, std::uint64_t lookAheadMs,
                  const std::function<void(SampleProduction::ProjectBuilder&)>& place) {
    Kyed::Effect::installAllNodes();
    project.setAspectRatio(16, 9);
    project.setLength(lengthMs);
    project.setHeaderSpan(lookAheadMs);
    SampleProduction::ProjectBuilder build(project);
    place(build);
    build.finish();
    // As a loaded project's are: each effect made here has one root, its output.
    for (const auto& effect : project.effects())
        Kyed::Effect::initGraph(effect->output());
}

// The sample's hex field scene over [0, firstEnd), and its effect placed again, with the same
// field, from secondStart to lengthMs: the field's heights step once a frame while it is listed.
std::function<void(Kyed::Project&)> hexFieldTwice(std::uint64_t firstEnd, std::uint64_t secondStart,
                                                  std::uint64_t lengthMs,
                                                  std::uint64_t lookAheadMs) {
    return [=](Kyed::Project& project) {
        buildProject(project, lengthMs, lookAheadMs, [&](SampleProduction::ProjectBuilder& build) {
            Kyed::MainChannel* scenes = build.channel("scenes");
            SampleProduction::placeHexFieldScene(build, scenes, 0, firstEnd, 500);
            Kyed::EffectGroup* field =
                static_cast<const Kyed::MainTimeBlock&>(**scenes->blocks().begin()).effect();
            build.place(scenes, field, secondStart, lengthMs - secondStart);
        });
    };
}

// A reading block over the whole project on one channel (a navy clear, then the preview of a
// "tex.load.2d" named "published square"), and on a second channel a block from publishStart to
// publishEnd whose persistent "tex.store.2d" publishes, under that name, an "fbo" of a rose clear.
std::function<void(Kyed::Project&)> publishingInsideReading(std::uint64_t publishStart,
                                                            std::uint64_t publishEnd,
                                                            std::uint64_t lengthMs) {
    using namespace Kyed::Effect;
    return [=](Kyed::Project& project) {
        buildProject(project, lengthMs, 1000, [&](SampleProduction::ProjectBuilder& build) {
            constexpr const char* name = "published square";
            Node* reading = build.node("draw-seq", "reading");
            build.connect(reading, SeqNodeSlots::sequence,
                          SampleProduction::rgbClear(build, "navy", {0.05f, 0.08f, 0.3f}));
            Node* load = build.node("tex.load.2d", "loaded square");
            build.setText(load, LoadTextureSlots::textureName, name);
            build.connect(reading, SeqNodeSlots::sequence, load);
            build.place(build.channel("reader"), build.effect("reading", reading, reading), 0,
                        lengthMs);

            Node* square = build.node("fbo", "square");
            build.setStaticInt(square, FboNodeSlots::width, 64);
            build.setStaticInt(square, FboNodeSlots::samples, 0);
            build.connect(square, FboNodeSlots::draw,
                          SampleProduction::rgbClear(build, "rose", {0.9f, 0.4f, 0.5f}));
            Node* store = build.node("tex.store.2d", "square store");
            build.setStaticBool(store, StoreTextureSlots::persistent, true);
            build.setText(store, StoreTextureSlots::textureName, name);
            build.connect(store, StoreTextureSlots::source, square);
            Node* publishing = build.node("draw-seq", "publishing");
            build.connect(publishing, SeqNodeSlots::sequence, store);
            build.place(build.channel("publisher"),
                        build.effect("publishing", publishing, publishing), publishStart,
                        publishEnd - publishStart);
        });
    };
}

// The edges of the run-in, in small projects at the capture's rate of 5 frames a second: a part
// of three frames shows the very pixels that the whole capture shows at the same times.
TEST_F(CaptureParts, APartAtAnEdgeOfTheRunInIsTheWholeCapturesPixels) {
    struct Case {
        const char* why;
        std::function<void(Kyed::Project&)> build;
        std::uint64_t lengthMs;
        std::uint64_t from;
    };
    const Case cases[] = {
        {"the field's two blocks exactly the look-ahead apart (released at a frame between "
         "them), the part in the second",
         hexFieldTwice(1000, 2000, 3000, 1000), 3000, 2400},
        {"the field's two blocks a little more than the look-ahead apart, no frame in which "
         "neither lists the field, the part in the second",
         hexFieldTwice(1050, 2150, 3000, 1000), 3000, 2400},
        {"a publishing block starting inside the reading block, the part inside both",
         publishingInsideReading(1000, 2000, 3000), 3000, 1600},
        {"a publishing block starting inside the reading block, the part after it ended",
         publishingInsideReading(1000, 2000, 3000), 3000, 2400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ", a part from " + std::to_string(c.from) + " ms");
        const Frames whole = captureBuilt(c.build, 0, c.lengthMs);
        ASSERT_EQ(Kyed::captureFrameCount(c.lengthMs, rate), whole.size());
        const std::uint64_t first = Kyed::captureFrameCount(c.from, rate);
        const Frames part =
            captureBuilt(c.build, c.from, c.from + Kyed::captureFrameTimeMs(partFrames, rate));
        ASSERT_EQ(partFrames, part.size());
        expectWholesPixels(part, whole, first);
    }
}

// Where the run-in of a part begins: at the part's start where no node draws from its history,
// else where that history begins, and no further back.
TEST_F(CaptureParts, TheRunInBeginsWhereTheHistoryOfWhatThePartShowsBegins) {
    KyTest::LoadedSample sample;
    Kyed::Renderer renderer(sample.project());
    const std::uint64_t end = sample.project().lengthMs();
    struct Case {
        std::uint64_t from;
        std::uint64_t runInStart;
        const char* why;
    };
    const Case cases[] = {
        {45100, 45100, "targets: nothing drawn from history"},
        {79000, 78000, "the store's own block"},
        {81100, 78000, "loaded by name: the store's block before"},
        {83000, 78000, "loaded through a link, two blocks after the store's"},
        {87100, 87100, "knot: nothing loaded"},
        {105100, 102000, "the hex field since its scene's start"},
        {111100, 108000, "the lights scene's own hex field since its start"},
        {117100, 117100, "model: nothing drawn from history"},
        {123100, 120000, "the swimmer's fronds since the swim's start"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.runInStart, renderer.runInStart(c.from, end, Kyed::captureFrameSpacingMs(rate)))
            << c.from << " ms: " << c.why;
}

// A part of a capture from later on (--from 102 s, to 114 s) runs in from where the history of its
// first frame begins at that frame's time in the production, not in the capture: its unseen
// frames are counted by the frames it draws, for a part in the hex field scene (its history since
// the capture's start) and in the lights scene (its own field's since 108 s). The split measured
// of that capture counts each part's run-in so: its costliest part costs less than the whole (as a
// part whose run-in went back to the capture's start would) and no less than a scene.
TEST_F(CaptureParts, APartFromLaterOnRunsInFromItsHistoryInTheProduction) {
    constexpr std::uint64_t fromMs = 102000;
    constexpr std::uint64_t toMs = 114000;
    KyTest::LoadedSample sample;
    struct Case {
        std::uint64_t firstFrame;
        std::uint64_t runInFrames;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, "the capture's first frame, the hex field's first"},
        {15, 15, "105 s: the hex field since the capture's start"},
        {30, 0, "108 s: the lights scene's first frame"},
        {45, 15, "111 s: the lights scene's field since 108 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CaptureTest::FramesInMemory sink(std::size_t{width} * height * 4);
        Kyed::FrameCapture capture(sample.project(), {width, height, 0}, rate, sink, fromMs, toMs,
                                   c.firstFrame);
        std::uint64_t drawn = 0;
        while (capture.framesDrawn() < partFrames) {
            capture.drawNextFrame();
            ++drawn;
        }
        capture.finish();
        EXPECT_EQ(drawn, c.runInFrames + partFrames);
    }

    // The part that holds the hex field's last frame runs in from the capture's start, and the
    // last part, which starts in the lights scene, from that scene's start: one of them draws a
    // whole scene, half the capture's cost or more, and neither draws both.
    const std::uint64_t frames = Kyed::captureFrameCount(toMs - fromMs, rate);
    const Kyed::MeasuredSplit split =
        Kyed::measureSplit(sample.project(), {width, height, 0}, rate, fromMs, toMs, frames, 4);
    ASSERT_EQ(split.partSeconds.size(), 4u);
    const double slowest = *std::max_element(split.partSeconds.begin(), split.partSeconds.end());
    EXPECT_LT(slowest, split.wholeSeconds) << "a part's run-in went back to the capture's start";
    EXPECT_GE(slowest, split.wholeSeconds / 2 * (1 - 1e-9)) << "a part's run-in went uncounted";
}

} // namespace

} // namespace capture_parts_test
