// Parts of a capture of the sample production against the whole capture: a part started inside
// any block of the sample shows the very pixels that a capture from the start shows at the same
// times, also where a node's picture follows from the frames it drew before (a texture stored by
// one effect and loaded by the next, the hex field's heights, the swimmer's swinging fronds). At
// 64x36 without multisampling and 5 frames a second: the whole once, then a part of three frames
// from the middle of every block of the scenes' channel, each of a sample loaded afresh, as the
// player's process of a capture loads it.

#include "player/capture/capture_timing.h"
#include "player/capture/frame_capture.h"
#include "player/project/main_channel.h"
#include "player/project/project.h"
#include "player/render/renderer.h"
#include "tests/player/capture/frames_in_memory.h"
#include "tests/support/gl_fixture.h"
#include "tests/tools/gl/loaded_sample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

// The blocks of the scenes' channel (the first): one part from the middle of each, its start a
// frame of the whole capture.
std::vector<std::uint64_t> partStarts(const Kyed::Project& project) {
    std::vector<std::uint64_t> starts;
    for (const auto& block : project.channels().front()->blocks()) {
        const std::uint64_t middle = block->start() + block->length() / 2;
        starts.push_back(
            Kyed::captureFrameTimeMs(Kyed::captureFrameCount(middle, rate), rate));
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
        for (std::uint64_t n = 0; n < partFrames; ++n) {
            const std::vector<std::uint8_t>& expected = whole[first + n];
            std::size_t differing = 0;
            for (std::size_t i = 0; i < part[n].size(); i += 4)
                differing += std::memcmp(&part[n][i], &expected[i], 4) != 0 ? 1 : 0;
            EXPECT_EQ(0u, differing) << "pixels of " << width * height << " differ in frame "
                                     << n;
        }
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
        EXPECT_EQ(c.runInStart, renderer.runInStart(c.from, end)) << c.from << " ms: " << c.why;
}

} // namespace

} // namespace capture_parts_test
