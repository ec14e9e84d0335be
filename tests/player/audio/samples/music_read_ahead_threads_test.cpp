// The music decoded ahead on a thread of its own: the reader gets exactly the samples the source
// gives, never waits, plays nothing from before a seek once it is asked, and, when it found the
// music not there (a seek being served, or the thread behind), drops as many frames as it missed
// so that the music stays in step.

#include "player/audio/samples/music_read_ahead.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/gated_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace music_read_ahead_threads_test {

namespace {

using MusicTest::Pcm;

constexpr std::size_t deviceFrames = 2048;
// Far more than any wait takes: the waits end when the music is ready, not at a time.
constexpr std::chrono::seconds ready{30};

class MusicReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override { ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep); }

    Kyed::MusicSampleSource source() {
        return Kyed::MusicSampleSource(Kyed::VorbisDecoder::open(ogg.c_str(), true, files));
    }
    // The source's samples from ms on.
    Pcm expected(std::uint64_t ms = 0) {
        Kyed::MusicSampleSource music = source();
        music.seekMs(ms);
        Pcm all;
        Pcm buffer(4096 * 2);
        for (std::size_t got; (got = music.read(buffer.data(), 4096)) != 0;)
            all.insert(all.end(), buffer.begin(), buffer.begin() + long(got * 2));
        return all;
    }
    // Reads in device buffers, each once it is decoded, to the music's end.
    static Pcm readToTheEnd(Kyed::MusicReadAhead& music) {
        Pcm all;
        Pcm buffer(deviceFrames * 2);
        for (;;) {
            EXPECT_TRUE(MusicTest::waitUntil([&] { return music.canRead(deviceFrames); }, ready));
            const std::size_t got = music.read(buffer.data(), deviceFrames);
            all.insert(all.end(), buffer.begin(), buffer.begin() + long(got * 2));
            if (got < deviceFrames)
                return all;
        }
    }

    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    std::string ogg;
};

TEST_F(MusicReadAheadTest, GivesTheSourcesSamplesAndItsPosition) {
    Kyed::MusicReadAhead music(source(), deviceFrames);
    EXPECT_EQ(music.rate(), 44100);
    EXPECT_EQ(music.channels(), 2);
    EXPECT_EQ(music.lengthMs(), 4000u);
    EXPECT_EQ(music.positionMs(), 0u);
    EXPECT_EQ(readToTheEnd(music), expected());
    EXPECT_EQ(music.positionMs(), 4000u);
    Pcm buffer(deviceFrames * 2);
    EXPECT_EQ(music.read(buffer.data(), deviceFrames), 0u) << "after the end";
}

// The time a reader is told after a seek is served, in a callback that gets no frames, is the
// seek's; a device's seek (asked at a moment) starts its music a device buffer before its time, the
// time since it was asked dropped, so the time told then lies no further before it.
TEST_F(MusicReadAheadTest, TellsTheTimeOfASeekServedInACallbackThatGetsNoFrames) {
    Kyed::MusicReadAhead music(source(), deviceFrames);
    Pcm buffer(deviceFrames * 2);
    music.seekMs(1500);
    ASSERT_TRUE(music.waitUntilReady(ready));
    EXPECT_EQ(music.read(buffer.data(), 0), 0u);
    EXPECT_EQ(music.positionMs(), 1500u);
    EXPECT_EQ(music.read(buffer.data(), deviceFrames), deviceFrames);
    EXPECT_EQ(music.positionMs(), 1500u + deviceFrames * 1000 / 44100);
    music.seekMsAsked(2500);
    ASSERT_TRUE(music.waitUntilReady(ready));
    EXPECT_EQ(music.read(buffer.data(), 0), 0u);
    const std::uint64_t bufferMs = deviceFrames * 1000 / 44100;
    EXPECT_GE(music.positionMs(), 2500u - bufferMs);
    EXPECT_LE(music.positionMs(), 2500u + 30000u) << "no more than the time waited";
}

// A device's request for music less than a device buffer after the music's beginning: its first
// read gives silence until the beginning is due, counted from the moment the request counts from,
// then the music whole from its first sample. askedNow moves that moment to now (as a start does
// when the device plays): without it, a request older than the silence due is read late, and the
// music's beginning comes at once, still whole.
TEST_F(MusicReadAheadTest, AStartBeforeTheMusicsFirstBufferIsSilentUntilItIsDue) {
    constexpr std::size_t buffer = 8192; // 185 ms, as the audio output's
    constexpr std::uint64_t dueMs = 35;  // the beginning due 150 ms after the request
    const std::size_t dueFrames = (buffer * 1000 / 44100 - dueMs) * 44100 / 1000;
    const Pcm all = expected();
    const auto silent = [](std::int16_t s) { return s == 0; };
    for (const bool now : {true, false}) {
        SCOPED_TRACE(now ? "counted from now" : "counted from the request");
        Kyed::MusicReadAhead music(source(), buffer);
        music.seekMsAsked(dueMs);
        ASSERT_TRUE(music.waitUntilReady(ready));
        // Time for the silence due to pass since the request.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (now)
            music.askedNow();
        Pcm read(buffer * 2);
        ASSERT_EQ(music.read(read.data(), buffer), buffer);
        const auto beginning =
            std::search(read.begin(), read.end(), all.begin(), all.begin() + 256);
        if (now) {
            ASSERT_NE(beginning, read.end()) << "the music's beginning is not in the first read";
            const std::size_t silentFrames = std::size_t(beginning - read.begin()) / 2;
            // (Less by the moments between askedNow and the read.)
            EXPECT_LE(silentFrames, dueFrames);
            EXPECT_GT(silentFrames, dueFrames / 2);
            EXPECT_TRUE(std::all_of(read.begin(), beginning, silent));
            EXPECT_TRUE(std::equal(beginning, read.end(), all.begin()));
        } else {
            EXPECT_EQ(beginning, read.begin()) << "silence, or the beginning cut";
            EXPECT_TRUE(std::equal(read.begin(), read.end(), all.begin()));
        }
    }
}

// Before a start, the music is ready from the start's seek five device buffers deep, however full
// the ring was of music read ahead from before it: those blocks make room for the seek's.
TEST_F(MusicReadAheadTest, AStartIsReadyFiveDeviceBuffersDeepFromItsSeek) {
    Kyed::MusicReadAhead music(source(), deviceFrames);
    // The ring full: a second of music read ahead from the beginning.
    ASSERT_TRUE(MusicTest::waitUntil([&] { return music.canRead(44100); }, ready));
    music.seekMs(1500);
    ASSERT_TRUE(music.waitUntilReady(ready));
    // Read at once, before the thread could decode more.
    Pcm buffer(5 * deviceFrames * 2);
    ASSERT_EQ(music.read(buffer.data(), 5 * deviceFrames), 5 * deviceFrames);
    const Pcm from = expected(1500);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), from.begin()));
}

// A device buffer that is no multiple of the blocks the music is decoded in (441 frames, 10 ms):
// after each read the position is the time of the frames read, within the block too, from the
// start and from a seek.
TEST_F(MusicReadAheadTest, ThePositionFollowsEachReadInsideABlock) {
    constexpr std::size_t shortBuffer = 441;
    Kyed::MusicReadAhead music(source(), shortBuffer);
    Pcm buffer(shortBuffer * 2);
    for (const std::uint64_t fromMs : {std::uint64_t{0}, std::uint64_t{1500}}) {
        SCOPED_TRACE(fromMs);
        music.seekMs(fromMs);
        ASSERT_TRUE(music.waitUntilReady(ready));
        for (std::uint64_t read = 1; read <= 12; ++read) {
            ASSERT_TRUE(MusicTest::waitUntil([&] { return music.canRead(shortBuffer); }, ready));
            ASSERT_EQ(music.read(buffer.data(), shortBuffer), shortBuffer);
            EXPECT_NEAR(double(music.positionMs()), double(fromMs + read * 10), 1.0) << read;
        }
    }
}

// A seek drops what was decoded ahead before it; a seek the music refuses leaves it where it was.
TEST_F(MusicReadAheadTest, PlaysFromASeekAndGoesOnPastARefusedOne) {
    Kyed::MusicReadAhead music(source(), deviceFrames);
    Pcm buffer(deviceFrames * 2);
    ASSERT_TRUE(music.waitUntilReady(ready));
    ASSERT_EQ(music.read(buffer.data(), deviceFrames), deviceFrames);
    music.seekMs(2500);
    ASSERT_TRUE(music.waitUntilReady(ready));
    music.seekMs(9000); // past the end: refused
    ASSERT_TRUE(music.waitUntilReady(ready));
    const Pcm rest = readToTheEnd(music);
    EXPECT_EQ(rest, expected(2500));
    EXPECT_EQ(music.positionMs(), 4000u);
    // Back to the start after the end.
    music.seekMs(0);
    EXPECT_EQ(readToTheEnd(music), expected());
}

// A read that finds a seek not yet served gets nothing and is owed: the frames it missed are
// dropped from the music after the seek. Whether the thread has served it by the read or not,
// the music continues from the target and the frames read since.
TEST_F(MusicReadAheadTest, ReadsThatFindNoMusicAreMadeUpBySkipping) {
    const Pcm from = expected(1000);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Kyed::MusicReadAhead music(source(), deviceFrames);
        Pcm buffer(deviceFrames * 2);
        music.seekMs(1000);
        const std::size_t first = music.read(buffer.data(), deviceFrames);
        if (first > 0) {
            ASSERT_EQ(first, deviceFrames);
            ASSERT_TRUE(std::equal(buffer.begin(), buffer.end(), from.begin()));
        }
        const Pcm rest = readToTheEnd(music);
        ASSERT_EQ(rest.size() + deviceFrames * 2, from.size());
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), from.begin() + long(deviceFrames * 2)));
    }
}

// Made and dropped at once, and while seeks are asked: the thread ends each time.
TEST_F(MusicReadAheadTest, EndsItsThreadWhateverItDoes) {
    for (int round = 0; round < 20; ++round) {
        Kyed::MusicReadAhead music(source(), deviceFrames);
        for (int seek = 0; seek < round % 4; ++seek)
            music.seekMs(std::uint64_t(seek) * 700);
    }
}

// A quit during a long seek does not wait for its decode: music that is decoded from its first
// page up to the time sought (no sample numbers, and every other page lost: no place after its
// first page to start from), read through a stream that holds the decode partway, is dropped
// while the seek waits there: once let go, the seek ends where it stands, and hardly any of the
// many bytes up to the time sought are read (counted).
TEST_F(MusicReadAheadTest, AQuitDuringALongSeekEndsTheSeekWhereItStands) {
    const std::string untimed = MusicTest::withoutSampleNumbers(
        MusicTest::withEveryOtherPageLost(MusicTest::makeNoise(dir, "long.ogg", 900, 0)));
    MusicTest::Gate gate;
    MusicTest::GatedFileSystem gated(untimed, gate);
    std::uint64_t givenBefore = 0;
    {
        Kyed::MusicReadAhead music(
            Kyed::MusicSampleSource(Kyed::VorbisDecoder::open("untimed.ogg", false, gated)),
            deviceFrames);
        ASSERT_TRUE(music.waitUntilReady(ready));
        ASSERT_NE(music.damage().find("no sample numbers"), std::string::npos);
        gate.close(untimed.size() / 4);
        music.seekMs(music.lengthMs() * 9 / 10);
        ASSERT_TRUE(MusicTest::waitUntil([&] { return gate.holding(); }, ready));
        givenBefore = gate.given();
        gate.open();
    }
    // Of the some 1.4 MB from the closed byte up to the time sought, the seek reads a page or two
    // once let go: less than a quarter of them.
    const std::uint64_t toTheTime = untimed.size() * 9 / 10 - untimed.size() / 4;
    EXPECT_LT(gate.given() - givenBefore, toTheTime / 4);
}

} // namespace

} // namespace music_read_ahead_threads_test
