// The audio output's operations that need no open device.

#include "player/audio/output/audio_output.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace audio_output_test {

namespace {

TEST(AudioOutput, CreateTakesTheLengthAndLeavesTheDeviceClosed) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    // Both ways of reading the music must give the same length and the same untouched state.
    for (bool inMemory : {true, false}) {
        auto output = AudioOutput::create(ogg.c_str(), inMemory, files);
        EXPECT_EQ(output->lengthMs(), 4000u);
        EXPECT_FALSE(output->isPlaying());
        EXPECT_EQ(output->deviceId(), 0u);
        EXPECT_EQ(output->position(), 0u);
        EXPECT_EQ(output->callbackCount(), 0);
    }
}

TEST(AudioOutput, CreatePassesDecoderErrorsOn) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    // The empty file exists and the missing one does not, so reading and opening fail separately.
    dir.write("empty.ogg", "");
    const std::string missing = dir.file("missing.ogg");
    const std::string empty = dir.file("empty.ogg");
    EXPECT_THROW(AudioOutput::create(missing.c_str(), false, files), std::runtime_error);
    try {
        AudioOutput::create(empty.c_str(), true, files);
        // Reached only when create returns normally; it records a failure without throwing, so the
        // handler below cannot hide it.
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "file is empty");
    }
}

// Without an open device, stop does nothing, a seek only moves the music, and the latency (two
// device buffers at the rate the device will play) is known.
TEST(AudioOutput, StopSeekAndTheLatencyDoNotOpenTheDevice) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    auto output =
        AudioOutput::create(MusicTest::makeOgg(dir, MusicTest::stereoSweep).c_str(), true, files);
    // Two buffers in 371 ms make one about 186 ms long.
    EXPECT_EQ(output->latencyMs(), 371u);
    output->stop();
    output->seek(1500);
    output->seek(99000); // refused by the decoder: the music stays where it was
    EXPECT_EQ(output->deviceId(), 0u);
    EXPECT_FALSE(output->isPlaying());
    // The position is the time asked for, even past the 4000 ms of music, because no callback has
    // run to replace it.
    EXPECT_EQ(output->position(), 99000u);
    EXPECT_EQ(output->callbackCount(), 0);
}

TEST(AudioOutput, InitFailsWithSdlsText) {
    // SDL reads this variable when its audio starts, so it must be set before initAudio.
    MusicTest::ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    try {
        AudioOutput::initAudio();
        // Runs only if the start unexpectedly succeeds, so that later tests do not find audio
        // still running.
        AudioOutput::quitAudio();
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        // Searching backwards from index 0 can match only there, which makes this a prefix test.
        // The prefix is 5 characters, so a longer text carries a reason after it.
        EXPECT_EQ(text.rfind("SDL: ", 0), 0u) << text;
        EXPECT_GT(text.size(), 5u);
    }
}

TEST(AudioOutput, NamesDevicesWithinTheGivenCapacity) {
    MusicTest::ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    AudioOutput::initAudio();
    EXPECT_GE(AudioOutput::deviceCount(), 1);

    char name[128];
    const char* listed = SDL_GetAudioDeviceName(0, 0);
    AudioOutput::deviceName(0, name, sizeof name);
    EXPECT_EQ(std::string(name), std::string("dummy: ") + (listed ? listed : "Default"));
    AudioOutput::deviceName(99, name, sizeof name);
    EXPECT_STREQ(name, "dummy: Default") << "no device under that index";

    // The filler makes a stray write visible. A capacity of 6 holds the five letters of "dummy"
    // and the terminator at index 5, so index 6 must keep its x.
    std::memset(name, 'x', sizeof name);
    AudioOutput::deviceName(0, name, 6);
    EXPECT_STREQ(name, "dummy");
    EXPECT_EQ(name[6], 'x') << "nothing written beyond the capacity";

    AudioOutput::deviceName(0, name, 1);
    EXPECT_STREQ(name, "");
    // The call before left a terminator here, so the mark is set again to show that zero capacity
    // writes nothing.
    name[0] = 'x';
    AudioOutput::deviceName(0, name, 0);
    EXPECT_EQ(name[0], 'x');
    // A null buffer is tolerated even with a capacity given; returning at all is the check.
    AudioOutput::deviceName(0, nullptr, 10);
    AudioOutput::quitAudio();
}

} // namespace

} // namespace audio_output_test
