// Numbered image sequences: the pattern of first and last file names, the name of each frame, the
// frame index and blend fraction of a position, and the memory of frames that failed to decode.

#include "base/global_file_system.h"
#include "gfx/objects/texture.h"
#include "gfx/video/anim_sequence.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace anim_sequence_test {

namespace {

struct PatternCase {
    const char* first;
    const char* last;
    std::int32_t count;
    // Frame index and its expected file name.
    std::vector<std::pair<std::int32_t, std::string>> names;
};

const PatternCase patternCases[] = {
    {"img_0007.png",
     "img_0012.png",
     6,
     {{0, "img_0007.png"},
      {5, "img_0012.png"},
      {8, "img_0009.png"},
      {-1, "img_0012.png"},
      {-6, "img_0007.png"},
      {-13, "img_0012.png"}}},
    {"a9.png", "a10.png", 0, {{0, ""}}},
    {"shot1a.png", "shot3a.png", 3, {{0, "shot1a.png"}, {1, "shot2a.png"}, {2, "shot3a.png"}}},
    // The part after the run comes from the first name.
    {"f01.png", "f03.jpg", 3, {{2, "f03.png"}}},
    // The last digit run counts, the earlier ones stay.
    {"take2/f08.png", "take2/f10.png", 3, {{2, "take2/f10.png"}, {3, "take2/f08.png"}}},
    // A last name before the first gives no frames.
    {"f5.png", "f3.png", 0, {{0, ""}}},
    // No digits: one frame, named as it is.
    {"still.png", "other.png", 1, {{0, "still.png"}, {7, "still.png"}}},
    {"still.png", "still1.png", 0, {{0, ""}}},
    // Nine digits are read, ten give no frames.
    {"f000000001.png", "f000000002.png", 2, {{1, "f000000002.png"}}},
    {"f9999999998.png", "f9999999999.png", 0, {{0, ""}}},
};

TEST(AnimSequencePattern, CountsAndNamesFramesOfTheTable) {
    for (const PatternCase& c : patternCases) {
        SCOPED_TRACE(std::string(c.first) + " .. " + c.last);
        Ky::AnimSequence sequence(false);
        sequence.parsePattern(c.first, c.last);
        EXPECT_EQ(sequence.frameCount(), c.count);
        for (const auto& [index, name] : c.names)
            EXPECT_EQ(sequence.frameFileName(index), name) << "frame " << index;
    }
}

TEST(AnimSequencePattern, ANewPatternReplacesTheOld) {
    Ky::AnimSequence sequence(false);
    sequence.parsePattern("img_0007.png", "img_0012.png");
    sequence.parsePattern("a9.png", "a10.png");
    EXPECT_EQ(sequence.frameCount(), 0);
    EXPECT_EQ(sequence.frameFileName(0), "");
}

struct PositionCase {
    std::int32_t count;
    double position;
    std::uint32_t index;
    double fraction;
};

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

const PositionCase positionCases[] = {
    {10, 0.5, 5, 0.0},    {10, -0.05, 9, 0.5},     {10, 1.0, 0, 0.0},    {10, 0.99, 9, 0.9},
    {10, 2.25, 2, 0.5},   {10, -1.0, 0, 0.0},      {10, -10.95, 0, 0.5}, {0, 0.5, 0, 0.0},
    {10, inf, 0, 0.0},    {10, -inf, 0, 0.0},      {10, nan, 0, 0.0},    {10, 1e300, 0, 0.0},
    {10, -1e300, 0, 0.0}, {3, 1e15 + 0.5, 1, 0.5},
};

TEST(AnimationFrameIndexAt, WrapsEveryPositionIntoTheFrames) {
    for (const PositionCase& c : positionCases) {
        SCOPED_TRACE(std::to_string(c.count) + " frames at " + std::to_string(c.position));
        double fraction = -1.0;
        Ky::AnimSequence sequence(false); // count frames named f0.png ...; no file is read
        sequence.parsePattern("f0.png", "f" + std::to_string(c.count - 1) + ".png");
        const std::uint32_t index = sequence.frameIndexAt(c.position, &fraction);
        EXPECT_EQ(index, c.index);
        EXPECT_NEAR(fraction, c.fraction, 1e-9);
        EXPECT_LT(index, std::uint32_t(std::max(c.count, 1)));
    }
}

// A file that is no picture fails before anything is allocated, so no context is needed.
TEST(AnimSequenceFailures, AFailedFrameIsDecodedAgainOnlyWhenItsFileChanges) {
    const std::shared_ptr<Kyen::FileSystem> previous = Kyen::globalFileSystem();
    auto files = std::make_shared<KyTest::MemoryFileSystem>();
    files->write("f1.png", "no picture", 5);
    files->write("f2.png", "no picture either", 5);
    Kyen::setGlobalFileSystem(files);
    ScopedLogCapture log;
    Ky::AnimSequence sequence(false);
    sequence.parsePattern("f1.png", "f2.png");
    const auto opensOf = [&files](const std::string& name) {
        return std::count(files->opened.begin(), files->opened.end(), name);
    };
    const auto ask = [&sequence](std::int32_t index) {
        return sequence.frame(index, Ky::TextureParams::defaults, nullptr);
    };

    EXPECT_FALSE(ask(0));
    const auto firstAttempt = opensOf("f1.png");
    EXPECT_GT(firstAttempt, 0);
    for (std::int32_t index : {0, 2, -2, 1, 0})
        EXPECT_FALSE(ask(index));
    EXPECT_EQ(opensOf("f1.png"), firstAttempt);
    EXPECT_EQ(opensOf("f2.png"), firstAttempt);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "f1.png: Not a JPEG file: starts with 0x6e 0x6f",
                                  "f2.png: Not a JPEG file: starts with 0x6e 0x6f"}));

    // A changed file is decoded again; so is every frame in another file system.
    files->touch("f1.png", 6);
    EXPECT_FALSE(ask(0));
    EXPECT_EQ(opensOf("f1.png"), 2 * firstAttempt);
    EXPECT_EQ(log.messages().size(), 3u);
    auto copy = std::make_shared<KyTest::MemoryFileSystem>(*files);
    copy->opened.clear();
    Kyen::setGlobalFileSystem(copy);
    EXPECT_FALSE(ask(1));
    EXPECT_GT(std::count(copy->opened.begin(), copy->opened.end(), "f2.png"), 0);
    EXPECT_EQ(log.messages().size(), 4u);
    Kyen::setGlobalFileSystem(previous);
}

} // namespace

} // namespace anim_sequence_test
