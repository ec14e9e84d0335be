// The Theora animation against ffmpeg's own decode of clips it makes at test time: every pixel
// format, an odd picture size, a Vorbis stream first, frames asked for in any order, a clip played
// again after a release, the reasons for refusing a file, a picture offset that the encoder never
// writes, and frames that a damaged file promises but does not hold.

#include "gfx/video/anim_theora.h"
#include "tests/gfx/theora_fixtures.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace anim_theora_test {

namespace {

using TheoraTest::Clip;

// An animation prepared over bytes held in memory.
struct OpenClip {
    std::shared_ptr<KyTest::MemoryFileSystem> files = std::make_shared<KyTest::MemoryFileSystem>();
    Ky::AnimTheora animation{false, false};

    explicit OpenClip(const std::string& bytes, bool ycbcr = false) {
        animation.setYcbcrOutput(ycbcr);
        files->write("clip.ogv", bytes);
        animation.open("clip.ogv", files);
        animation.prepare();
    }
};

class AnimTheoraTest : public ::testing::Test {
protected:
    static ScratchDirectory& dir() {
        static ScratchDirectory directory;
        return directory;
    }
    // The clip's file, encoded once for the suite: the tests that ask for the same clip share it
    // (ffmpeg's start takes most of an encode's time), named after its settings.
    static std::string clipPath(const Clip& clip) {
        const std::string name = std::to_string(clip.width) + "x" + std::to_string(clip.height) +
                                 "-" + std::to_string(clip.frames) + "-" + clip.pixelFormat + "-" +
                                 std::to_string(clip.keyframeInterval) +
                                 (clip.vorbisFirst ? "-vorbis" : "") +
                                 (clip.indexed ? "-indexed" : "") + ".ogv";
        static std::set<std::string> encoded;
        if (encoded.count(name) == 0) {
            TheoraTest::encode(dir(), name, clip);
            encoded.insert(name);
        }
        return dir().file(name);
    }
    static std::string clipBytes(const Clip& clip) { return TheoraTest::fileBytes(clipPath(clip)); }
    // ffmpeg's decode of the clip, made once for the suite.
    static const TheoraTest::Planes& planesOf(const Clip& clip) {
        static std::map<std::string, TheoraTest::Planes> decoded;
        const std::string path = clipPath(clip);
        auto found = decoded.find(path);
        if (found == decoded.end())
            found = decoded.emplace(path, TheoraTest::referencePlanes(dir(), path, clip)).first;
        return found->second;
    }
};

struct FormatCase {
    const char* name;
    Clip clip;
};

const FormatCase formatCases[] = {
    {"420.ogv", {64, 48, 6, "yuv420p"}},
    {"422.ogv", {64, 48, 6, "yuv422p"}},
    {"444.ogv", {64, 48, 6, "yuv444p"}},
    {"odd.ogv", {70, 50, 6, "yuv420p"}},
    {"audio_first.ogv", {64, 48, 6, "yuv420p", 0, true}},
};

TEST_F(AnimTheoraTest, FramesMatchFfmpegsPlanesInBothOutputs) {
    for (const FormatCase& c : formatCases) {
        SCOPED_TRACE(c.name);
        const TheoraTest::Planes& planes = planesOf(c.clip);
        ASSERT_EQ(planes.frameCount(), c.clip.frames);
        for (bool ycbcr : {false, true}) {
            OpenClip open(clipBytes(c.clip), ycbcr);
            ASSERT_EQ(open.animation.frameCount(), c.clip.frames);
            EXPECT_EQ(open.animation.firstFrame(), 0);
            for (int frame = 0; frame < c.clip.frames; ++frame) {
                const Ky::Image* image = open.animation.decodeFrame(frame);
                ASSERT_NE(image, nullptr) << "frame " << frame;
                EXPECT_EQ(image->width(), std::uint32_t(c.clip.width));
                EXPECT_EQ(image->height(), std::uint32_t(c.clip.height));
                EXPECT_FALSE(image->bgr());
                EXPECT_EQ(TheoraTest::imageBytes(*image),
                          TheoraTest::expectedImage(planes, frame, ycbcr))
                    << "frame " << frame << (ycbcr ? " Y'CbCr" : " RGB");
            }
        }
    }
}

// Frame orders over the indexed clip: forward, backward, long strides and a shuffle.
std::vector<std::vector<int>> frameOrders(int count) {
    std::vector<int> forward(count);
    std::iota(forward.begin(), forward.end(), 0);
    std::vector<int> backward(forward.rbegin(), forward.rend());
    std::vector<int> strides;
    for (int i = 0; i < count; ++i)
        strides.push_back(i * 97 % count);
    std::vector<int> shuffled = forward;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(30));
    // Beyond the count and below 0 wraps.
    const std::vector<int> wrapped = {count + 5, -1, 3 * count - 2, -count};
    return {forward, backward, strides, shuffled, wrapped};
}

TEST_F(AnimTheoraTest, IndexedClipGivesTheRightFrameInEveryOrder) {
    const Clip clip{96, 64, 240, "yuv420p", 16, false, true};
    const TheoraTest::Planes& planes = planesOf(clip);
    ASSERT_EQ(planes.frameCount(), clip.frames);
    // Each frame's picture worked out once: the orders ask for every frame several times.
    std::vector<std::vector<std::uint8_t>> expected;
    for (int frame = 0; frame < clip.frames; ++frame)
        expected.push_back(TheoraTest::expectedImage(planes, frame, true));
    OpenClip open(clipBytes(clip), true);
    ASSERT_EQ(open.animation.frameCount(), clip.frames);
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::vector<int>& order : frameOrders(clip.frames)) {
            for (int asked : order) {
                const int frame = (asked % clip.frames + clip.frames) % clip.frames;
                const Ky::Image* image = open.animation.decodeFrame(asked);
                ASSERT_NE(image, nullptr) << "frame " << asked;
                ASSERT_EQ(TheoraTest::imageBytes(*image), expected[std::size_t(frame)])
                    << "frame " << asked << " in pass " << pass;
            }
        }
        open.animation.release();
        EXPECT_EQ(open.animation.frameCount(), clip.frames);
        EXPECT_EQ(open.animation.decodeFrame(0), nullptr);
        open.animation.prepare();
    }
}

// A node shown again prepares its animation again: a clip decoded up to its end left the file's
// stream at the end, and the new decoder still gives every frame.
TEST_F(AnimTheoraTest, AClipPlayedToItsEndPlaysAgainAfterARelease) {
    const Clip clip{64, 48, 6, "yuv420p"};
    const TheoraTest::Planes& planes = planesOf(clip);
    OpenClip open(clipBytes(clip));
    for (int round = 0; round < 3; ++round) {
        for (int frame = 0; frame < clip.frames; ++frame) {
            const Ky::Image* image = open.animation.decodeFrame(frame);
            ASSERT_NE(image, nullptr) << "frame " << frame << " in round " << round;
            EXPECT_EQ(TheoraTest::imageBytes(*image),
                      TheoraTest::expectedImage(planes, frame, false))
                << "frame " << frame << " in round " << round;
        }
        open.animation.release();
        open.animation.prepare();
    }
}

TEST_F(AnimTheoraTest, AskingForTheFrameDecodedLastDecodesNothing) {
    OpenClip open(clipBytes({64, 48, 6, "yuv420p"}));
    ASSERT_NE(open.animation.decodeFrame(3), nullptr);
    const std::uint64_t decoded = open.animation.decodedPacketCount();
    const std::vector<std::uint8_t> first = TheoraTest::imageBytes(*open.animation.decodeFrame(3));
    EXPECT_EQ(open.animation.decodedPacketCount(), decoded);
    EXPECT_EQ(TheoraTest::imageBytes(*open.animation.decodeFrame(3 + 6)), first);
    EXPECT_EQ(open.animation.decodedPacketCount(), decoded);
}

std::string garbage(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(random());
    return bytes;
}

TEST_F(AnimTheoraTest, RefusedFilesGiveTheirReasonAndKeepThePreviousVideo) {
    const std::string clip = clipBytes({64, 48, 6, "yuv420p"});
    TheoraTest::run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi "
                    "-i sine=frequency=440:sample_rate=44100 -t 0.5 -c:a libvorbis "
                    "-fflags +bitexact -flags:a +bitexact -serial_offset 0 '" +
                    dir().file("audio.ogg") + "'");
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "empty/unseekable stream"},
        {"garbage", garbage(20000), "ran out of data before syncing"},
        {"vorbis only", TheoraTest::fileBytes(dir().file("audio.ogg")), "no theora stream"},
        {"cut in the headers", clip.substr(0, 100),
         "ran out of data while decoding theora headers"},
        {"one frame", clipBytes({64, 48, 1, "yuv420p"}), "no theora frame data found"},
    };
    OpenClip open(clip);
    const std::vector<std::uint8_t> frame2 = TheoraTest::imageBytes(*open.animation.decodeFrame(2));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open.files->write("bad.ogv", c.bytes);
        try {
            open.animation.open("bad.ogv", open.files);
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.reason);
        }
        EXPECT_EQ(open.animation.frameCount(), 6);
        EXPECT_EQ(TheoraTest::imageBytes(*open.animation.decodeFrame(2)), frame2);
    }
    try {
        open.animation.open("missing.ogv", open.files);
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "failed to open file");
    }
}

TEST_F(AnimTheoraTest, AFrameTheDataDoesNotHoldIsTriedOnceAndReportedOnce) {
    ScopedLogCapture log;
    const std::string bytes =
        TheoraTest::withLastGranuleRaised(clipBytes({64, 48, 6, "yuv420p"}), 4);
    OpenClip open(bytes);
    ASSERT_EQ(open.animation.frameCount(), 10);
    ASSERT_EQ(open.animation.decodeFrame(7), nullptr);
    const std::uint64_t decoded = open.animation.decodedPacketCount();
    EXPECT_EQ(open.animation.decodeFrame(7), nullptr);
    EXPECT_EQ(open.animation.decodedPacketCount(), decoded);
    EXPECT_NE(open.animation.decodeFrame(2), nullptr);
    const std::uint64_t afterFrame2 = open.animation.decodedPacketCount();
    EXPECT_EQ(open.animation.decodeFrame(7), nullptr);
    EXPECT_EQ(open.animation.decodedPacketCount(), afterFrame2);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"clip.ogv: the video data ends before frame 7"}));
    // Opening the file again forgets what failed.
    open.animation.open("clip.ogv", open.files);
    EXPECT_EQ(open.animation.decodeFrame(7), nullptr);
    EXPECT_GT(open.animation.decodedPacketCount(), 0u);
    EXPECT_EQ(log.messages().size(), 2u);
    // The file's name is reported with its control bytes escaped.
    open.files->write("cl\nip\x1B.ogv", bytes);
    open.animation.open("cl\nip\x1B.ogv", open.files);
    EXPECT_EQ(open.animation.decodeFrame(7), nullptr);
    EXPECT_EQ(log.messages().back(), "cl\\x0Aip\\x1B.ogv: the video data ends before frame 7");
}

TEST_F(AnimTheoraTest, AnOddPictureOffsetConvertsInsideThePlanes) {
    // The 70x50 picture lies in an 80x64 frame: shown whole, and moved to (9, 1).
    const std::string clip = clipBytes({70, 50, 4, "yuv420p"});
    OpenClip whole(TheoraTest::withPicture(clip, 80, 64, 0, 0), true);
    OpenClip moved(TheoraTest::withPicture(clip, 70, 50, 9, 1), true);
    for (int frame = 0; frame < 4; ++frame) {
        const Ky::Image* full = whole.animation.decodeFrame(frame);
        const Ky::Image* part = moved.animation.decodeFrame(frame);
        ASSERT_TRUE(full != nullptr && part != nullptr);
        ASSERT_EQ(full->width(), 80u);
        ASSERT_EQ(part->width(), 70u);
        std::vector<std::uint8_t> expected;
        // Image rows are bottom-up: picture row r is row 49 - r of the part, 63 - (r + 1) whole.
        for (int row = 49; row >= 0; --row) {
            const std::uint8_t* line = full->pixels().data() + ((63 - (row + 1)) * 80 + 9) * 4;
            expected.insert(expected.end(), line, line + 70 * 4);
        }
        EXPECT_EQ(TheoraTest::imageBytes(*part), expected) << "frame " << frame;
    }
}

} // namespace

} // namespace anim_theora_test
