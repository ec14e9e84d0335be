// The player program with music that real tools write at any rate and channel count: it plays,
// answers seeks and pauses, and ends when asked, whatever the music and however many seeks a held
// key asks for; and music copied by ffmpeg with its time stamps kept plays through seeks and
// pauses, time after time, without a fault.

#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/player/linux/program/player_program_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace music_program_test {

namespace {

using namespace FrontEndTest;

class MusicProgram : public PlayerProgramFixture {
protected:
    // data.ky with a minute of demo (red for two seconds, then green) and the music.
    void makeMusicData(const std::string& music) {
        std::filesystem::create_directories(dir_.file("src"));
        dir_.write("src/music.ogg", music);
        writeColourProject(dir_.file("src/demo.demo"), 60000,
                           {{0, 2000, 1, 0, 0}, {2000, 58000, 0, 1, 0}},
                           dir_.file("src/music.ogg"));
        packData({"music.ogg"});
    }
    std::string musicFile(const MusicTest::Music& music) {
        return MusicTest::fileContents(MusicTest::makeOgg(dir_, music));
    }
};

// Music at 8 kHz (plain oggenc), at 1 Hz (whose device buffer at its own rate would last over two
// hours) and of twelve channels: each plays, without a word, through a seek and a pause, and the
// program ends at once when asked: with SIGTERM, or Esc.
TEST_F(MusicProgram, AnyRateOrChannelCountPlaysAndTheProgramEndsWhenAsked) {
    const struct {
        const char* what;
        std::string music;
        bool escape;
    } cases[] = {
        {"8 kHz", musicFile({"eight.ogg", 8000, 1, 3000, "sine 300-3000 vol 0.5"}), false},
        {"1 Hz", MusicTest::withRate(musicFile(MusicTest::blip), 1), true},
        {"12 channels",
         musicFile({"twelve.ogg", 44100, 12, 3000, "sine 300 sine 400 sine 500 vol 0.5"}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeMusicData(c.music);
        start();
        expectOneOf({red, green}, startTimeout);
        press("Up"); // 10 s on
        expectColour(green);
        press("space"); // paused
        press("Next");  // back to 0: red, the music's start
        expectColour(red);
        if (c.escape) {
            EXPECT_EQ(quit(), 0) << player_->standardError();
        } else {
            player_->signal(SIGTERM);
            EXPECT_EQ(player_->exitCode(stepTimeout), 0) << player_->standardError();
        }
        EXPECT_EQ(linesStartingWith(player_->standardError(), "player: "),
                  std::vector<std::string>{})
            << player_->standardError();
    }
}

// ffmpeg's stream copies that keep the source's time stamps (cut at 4 s, or shifted by a minute):
// played with seeks both ways and pauses between, each run ends cleanly when asked (a heap fault,
// or a sanitizer's report, ends it otherwise). The audio output's threaded tests race such music
// many more times, under ThreadSanitizer too.
TEST_F(MusicProgram, TimeStampedStreamCopiesPlayThroughSeeksAndPausesTimeAfterTime) {
    const std::string source =
        MusicTest::makeOgg(dir_, {"source.ogg", 44100, 2, 12000, "sine 300-3000 vol 0.5"});
    const std::string cut = dir_.file("cut.ogg");
    const std::string shifted = dir_.file("shifted.ogg");
    MusicTest::run("ffmpeg -loglevel error -y -ss 4 -i '" + source + "' -c copy -copyts '" + cut +
                   "'");
    MusicTest::run("ffmpeg -loglevel error -y -i '" + source + "' -c copy -output_ts_offset 60 '" +
                   shifted + "'");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        makeMusicData(MusicTest::fileContents(run % 2 == 0 ? cut : shifted));
        start();
        expectOneOf({red, green}, startTimeout);
        press("Right Right Right"); // 3 s on: green
        expectColour(green);
        press("space Left Left Left space Right Left"); // paused, back, running again
        press("Down Up space Next");                    // 0, 10 s, paused, 0
        expectColour(red);
        press("space Right Right Right"); // running, 3 s on
        expectColour(green);
        EXPECT_EQ(quit(), 0) << player_->standardError();
        const std::string errors = player_->standardError();
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("free()"), std::string::npos) << errors;
    }
}

// A held seek key (sixty presses 30 ms apart, forward and back in the music), then Esc: the
// player ends at once, however many seeks are still to be served. (SIGTERM and a closed window
// reach the same loop as Esc.) A seek that held the player for a device buffer left it deaf to Esc
// for seconds.
TEST_F(MusicProgram, AHeldSeekKeyLeavesThePlayerQuittingAtOnce) {
    makeMusicData(musicFile({"sweep.ogg", 44100, 2, 30000, "sine 300-3000 sine 500-5000 vol 0.5"}));
    std::string keys;
    for (int press = 0; press < 30; ++press)
        keys += " Right Left";
    start();
    expectOneOf({red, green}, startTimeout);
    press("Up"); // 10 s on, in the middle of the music
    expectColour(green);
    press(keys);
    // Escape as quit() presses it: the player may end before the key's release reaches its window.
    const auto asked = Clock::now();
    EXPECT_EQ(quit(), 0) << player_->standardError();
    // Generous against a loaded machine, yet short of what the seeks held the player for.
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(4));
}

} // namespace

} // namespace music_program_test
