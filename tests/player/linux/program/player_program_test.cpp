// The player program end to end: each test runs the built program on a virtual display of its own,
// in a scratch folder holding a data.ky made by the test, and watches the screen, the captured
// sound and the exit status.

#include "base/direct_file_system.h"
#include "player/audio/output/audio_output.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/player/linux/program/player_program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace player_program_test {

namespace {

using namespace FrontEndTest;

class PlayerProgram : public PlayerProgramFixture {};
// The play that drives every thread of the program (the image queue's workers, the music's
// read-ahead and its seeks, the metaballs pool, the preparation helper): run in the ThreadSanitizer
// build too.
class PlayerProgramThreads : public PlayerProgram {};
// The music as the program plays it: what it says of damaged music and whether what is heard is
// in step. Run in the optimised build (its timing; the music's memory errors show in the decoder's
// own tests and fuzz target).
class PlayerProgramMusic : public PlayerProgram {};

// Where the music's first samples lie in the recording of its play; the recording's size when they
// are not there, with the whole music after them.
std::size_t musicStartIn(const MusicTest::Pcm& sound, const MusicTest::Pcm& music) {
    const MusicTest::Pcm opening(music.begin(), music.begin() + 4096);
    std::size_t start = 0;
    const auto startsThere = [&](std::size_t at) {
        return std::equal(opening.begin(), opening.end(), sound.begin() + long(at));
    };
    while (start + music.size() <= sound.size() && !startsThere(start))
        start += 2;
    return start + music.size() <= sound.size() ? start : sound.size();
}

// Holds the recording from start against music sample by sample: each recorded sample is the
// music's own at its place, or silence where the device got nothing in time (a sanitized player's
// read-ahead on a loaded machine may leave a buffer empty; the music then goes on at its time).
// The samples that are neither, and the share of the music heard in place.
struct HeardInPlace {
    std::size_t misplaced = 0;
    double share = 0;
};
HeardInPlace heardInPlace(const MusicTest::Pcm& music, const MusicTest::Pcm& sound,
                          std::size_t start) {
    HeardInPlace heard;
    std::size_t inPlace = 0;
    std::size_t audible = 0;
    for (std::size_t i = 0; i < music.size(); ++i) {
        const std::int16_t recorded = start + i < sound.size() ? sound[start + i] : 0;
        if (music[i] != 0)
            ++audible;
        if (recorded == music[i])
            inPlace += music[i] != 0 ? 1 : 0;
        else if (recorded != 0)
            ++heard.misplaced;
    }
    heard.share = audible == 0 ? 1.0 : double(inPlace) / double(audible);
    return heard;
}

// How far ahead of the recording (in samples) the music heard lies: the first stretch of sound
// found in the music, sample for sample (every stretch of a sweep lies in one place); negative when
// the music lies behind it. Nothing when no stretch of the recording is the music's.
std::optional<std::int64_t> musicAheadOf(const MusicTest::Pcm& sound, const MusicTest::Pcm& music) {
    constexpr std::size_t stretch = 2 * 4096;
    for (std::size_t at = 0; at + stretch <= sound.size(); at += stretch) {
        const auto found = std::search(music.begin(), music.end(), sound.begin() + long(at),
                                       sound.begin() + long(at + stretch));
        if (found != music.end())
            return std::int64_t(found - music.begin()) - std::int64_t(at);
    }
    return std::nullopt;
}

// The recorded samples that are neither the music's own at its place ahead of the recording nor
// silence (a buffer the device got nothing for in time, or the time before and after the play).
std::size_t misplacedSamples(const MusicTest::Pcm& sound, const MusicTest::Pcm& music,
                             std::int64_t ahead) {
    std::size_t misplaced = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const std::int64_t at = std::int64_t(i) + ahead;
        const std::int16_t due =
            at >= 0 && at < std::int64_t(music.size()) ? music[std::size_t(at)] : 0;
        misplaced += sound[i] != 0 && sound[i] != due ? 1 : 0;
    }
    return misplaced;
}

TEST_F(PlayerProgram, PlaysTheLoadingOutroThenTheDemoWithItsMusicToTheEnd) {
    std::filesystem::create_directories(dir_.file("src"));
    MusicTest::makeOgg(dir_,
                       {"src/music.ogg", 44100, 2, 4000, "sine 300-3000 sine 500-5000 vol 0.5"});
    makeData(4000, {{0, 2000, 1, 0, 0}, {2000, 2000, 0, 1, 0}}, "music.ogg", "", 2500);
    start();
    expectColour(magenta, startTimeout); // the loading project's outro
    expectColour(red);
    expectColour(green);
    EXPECT_EQ(player_->exitCode(stepTimeout), 0) << player_->standardError();

    const std::string sound = PlayerProcess::fileText(dir_.file("audio.raw"));
    std::size_t loud = 0;
    for (std::size_t i = 0; i + 1 < sound.size(); i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, sound.data() + i, 2);
        loud += sample > 2000 || sample < -2000;
    }
    EXPECT_GT(loud, 44100u) << "of " << sound.size() / 2 << " samples";
}

// Damaged music is refused: the demo plays to its end without music, following the clock, and
// standard error holds one line about it. Here a setup header with one code length changed, and a
// setup header that would divide by zero in the decoder, on a page flagged as the stream's first
// (a stray page, dropped: the setup is missing then).
TEST_F(PlayerProgramMusic, DamagedMusicIsReportedOnceAndTheDemoPlaysToItsEndWithoutIt) {
    std::filesystem::create_directories(dir_.file("src"));
    const std::string ogg = MusicTest::makeOgg(
        dir_, {"src/music.ogg", 44100, 2, 4000, "sine 300-3000 sine 500-5000 vol 0.5"});
    const std::string whole = MusicTest::fileContents(ogg);
    const MusicTest::VorbisFileParts parts = MusicTest::splitVorbisFile(whole);
    struct Case {
        std::string music;
        std::string line;
    };
    const Case cases[] = {
        {MusicTest::withOneCodeLengthChanged(parts),
         "player: music.ogg: vorbis: Invalid Vorbis setup header: codebook "},
        {MusicTest::withPagesEdited(MusicTest::withResidueTypeZero(parts, true),
                                    [](MusicTest::EditedPage& page) {
                                        if (page.index == 1) {
                                            page.header[5] = MusicTest::beginsStream;
                                        }
                                    }),
         "player: music.ogg: vorbis: Invalid Ogg data: a page of a Vorbis stream's headers is "
         "missing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The project is written while the music still opens, then the music is damaged.
        dir_.write("src/music.ogg", whole);
        writeColourProject(dir_.file("src/demo.demo"), 4000,
                           {{0, 2000, 1, 0, 0}, {2000, 2000, 0, 1, 0}}, ogg);
        const std::string errors = playRedThenGreenWithMusic(c.music);
        EXPECT_EQ(errors.compare(0, c.line.size(), c.line), 0) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

// Music found damaged when it is opened plays, and is named once on standard error: with pages
// lost, their time plays as silence and the sound after them lies where it lies in the undamaged
// music (the recording is compared with the undamaged decode, from the music's first sample on);
// cut short, it plays to the cut.
TEST_F(PlayerProgramMusic, MusicFoundDamagedIsNamedOnceAndPlaysInStep) {
    const MusicTest::Music& music = MusicTest::stereoNoise;
    std::filesystem::create_directories(dir_.file("src"));
    const std::string ogg = MusicTest::makeOgg(
        dir_, {"src/music.ogg", music.rate, music.channels, music.lengthMs, music.synth});
    const std::string bytes = MusicTest::fileContents(ogg);
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(bytes);
    const std::size_t lost = pages.size() / 2;
    Kyen::DirectFileSystem files;
    Kyed::VorbisDecoder whole = Kyed::VorbisDecoder::open(ogg.c_str(), true, files);
    const MusicTest::Pcm undamaged = MusicTest::decodeRest(whole);
    writeColourProject(dir_.file("src/demo.demo"), music.lengthMs,
                       {{0, 2500, 1, 0, 0}, {2500, music.lengthMs - 2500, 0, 1, 0}}, ogg);
    // A chain whose second link cannot be played, which only playing finds (a second of sine,
    // that link, then the music).
    const std::string chain =
        MusicTest::fileContents(
            MusicTest::makeOgg(dir_, {"src/sine.ogg", 44100, 2, 1000, "sine 441 vol 0.5"}, 101)) +
        MusicTest::undecodableLink(MusicTest::splitVorbisFile(MusicTest::fileContents(
                                       MusicTest::makeOgg(dir_, MusicTest::blip, 102))),
                                   125, 64) +
        bytes;
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"pages lost",
         MusicTest::withPagesDamaged(bytes, {lost / 2, lost, lost + 1}),
         {"player: music.ogg: damaged music: pages lost or out of order"}},
        {"cut short",
         bytes.substr(0, bytes.size() * 3 / 5),
         {"player: music.ogg: damaged music: cut short"}},
        {"a link that cannot be played",
         chain,
         {"player: music.ogg: damaged music: pages lost or out of order, packets that cannot be "
          "decoded",
          "player: music.ogg: damaged music: a link that cannot be played"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string errors = playRedThenGreenWithMusic(c.bytes);
        EXPECT_EQ(linesStartingWith(errors, "player: "), c.lines) << errors;
        if (c.bytes.size() != bytes.size())
            continue;
        // The music's start in the recording: where its first samples lie.
        const MusicTest::Pcm sound =
            MusicTest::toPcm(PlayerProcess::fileText(dir_.file("audio.raw")));
        const std::size_t start = musicStartIn(sound, undamaged);
        ASSERT_LT(start, sound.size()) << "the music's start is not recorded";
        // A second from two long blocks into the page after the last gap (the demo, as long as the
        // music, may end before the music's last buffer is recorded).
        const std::size_t after = std::size_t(pages[lost + 1].granule + 4096) * 2;
        const MusicTest::Pcm second(undamaged.begin() + long(after),
                                    undamaged.begin() + long(after + 2 * 44100));
        EXPECT_EQ(MusicTest::maxDifference(second, sound, start + after), 0);
    }
}

// Stream copies that ffmpeg cuts or shifts carry a first granule position far above 0: they play
// from their first sample, every sample in its place, and are named as nothing.
TEST_F(PlayerProgramMusic, MusicThatDoesNotStartAtGranuleZeroPlaysWhole) {
    const MusicTest::Music& music = MusicTest::stereoNoise;
    std::filesystem::create_directories(dir_.file("src"));
    const std::string ogg = MusicTest::makeOgg(
        dir_, {"src/original.ogg", music.rate, music.channels, music.lengthMs, music.synth});
    Kyen::DirectFileSystem files;
    for (const char* options : {"-ss 2 -i original.ogg -c copy -copyts",
                                "-i original.ogg -c copy -output_ts_offset 60"}) {
        SCOPED_TRACE(options);
        MusicTest::run("cd '" + dir_.file("src") + "' && ffmpeg -v error -nostdin -y " + options +
                       " music.ogg");
        const std::string copy = dir_.file("src/music.ogg");
        Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(copy.c_str(), true, files);
        const std::uint64_t lengthMs = decoder.lengthMs();
        const MusicTest::Pcm decoded = MusicTest::decodeRest(decoder);
        ASSERT_GT(lengthMs, 2500u);
        writeColourProject(dir_.file("src/demo.demo"), lengthMs,
                           {{0, 1500, 1, 0, 0}, {1500, lengthMs - 1500, 0, 1, 0}}, copy);
        const std::string errors = playRedThenGreenWithMusic(MusicTest::fileContents(copy));
        EXPECT_EQ(linesStartingWith(errors, "player: "), std::vector<std::string>{}) << errors;
        const MusicTest::Pcm sound =
            MusicTest::toPcm(PlayerProcess::fileText(dir_.file("audio.raw")));
        const std::size_t start = musicStartIn(sound, decoded);
        ASSERT_LT(start, sound.size()) << "the music's start is not recorded";
        // Its second second, where it lies: silence before it would have moved it.
        const MusicTest::Pcm second(decoded.begin() + 2 * 44100, decoded.begin() + 4 * 44100);
        EXPECT_EQ(MusicTest::maxDifference(second, sound, start + 2 * 44100), 0);
    }
}

// Music multiplexed with a picture, as ffmpeg writes an .ogv (its Theora stream first): the
// recording holds the samples of its Vorbis stream, each in its place from its start to its end,
// and nothing is named. (It played as silence, nothing said.)
TEST_F(PlayerProgramMusic, MusicMultiplexedWithAPicturePlaysWhole) {
    std::filesystem::create_directories(dir_.file("src"));
    const std::string wav = dir_.file("sweep.wav");
    // Thirteen device buffers long: the music's last buffer is whole.
    MusicTest::run("sox -R -r 44100 -c 2 -n -b 16 '" + wav + "' synth " +
                   std::to_string(13 * 8192) + "s sine 300-3000 sine 500-5000 vol 0.5");
    const std::string ogv = dir_.file("src/music.ogg");
    MusicTest::run("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=32x18:d=2.4 -i '" +
                   wav + "' -c:v libtheora -c:a libvorbis -fflags +bitexact -f ogg '" + ogv + "'");
    Kyen::DirectFileSystem files;
    Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(ogv.c_str(), true, files);
    const MusicTest::Pcm decoded = MusicTest::decodeRest(decoder);
    ASSERT_EQ(decoded.size(), 2u * 13u * 8192u);
    writeColourProject(dir_.file("src/demo.demo"), 4000,
                       {{0, 1500, 1, 0, 0}, {1500, 2500, 0, 1, 0}}, ogv);
    const std::string errors = playRedThenGreenWithMusic(MusicTest::fileContents(ogv));
    EXPECT_EQ(linesStartingWith(errors, "player: "), std::vector<std::string>{}) << errors;
    const MusicTest::Pcm sound = MusicTest::toPcm(PlayerProcess::fileText(dir_.file("audio.raw")));
    const std::size_t start = musicStartIn(sound, decoded);
    ASSERT_LT(start, sound.size()) << "the music's start is not recorded, or not all of it";
    const HeardInPlace heard = heardInPlace(decoded, sound, start);
    EXPECT_EQ(heard.misplaced, 0u);
    EXPECT_GE(heard.share, 0.9);
}

TEST_F(PlayerProgramThreads, KeysPauseSeekAndQuit) {
    makeData(50000, {{0, 1000, 1, 0, 0},
                     {1000, 19000, 0, 1, 0},
                     {20000, 15000, 0, 0, 1},
                     {35000, 15000, 1, 1, 0}});
    start();
    // The demo runs (a loaded machine may show its first block too briefly to be seen).
    expectOneOf({red, green}, startTimeout);
    press("space Next"); // paused, back to 0 (from anywhere before 30 s)
    expectColour(red);
    std::this_thread::sleep_for(milliseconds(1300));
    expectColour(red, milliseconds(0)); // still at 0: a running clock would be past 1000 by now
    press("Up");                        // 10000
    expectColour(green);
    press("Prior"); // 40000
    expectColour(yellow);
    press("Prior Down"); // 70000 is past the end and ignored; then 30000
    expectColour(blue);
    press("Right Right Right"); // 36000
    expectColour(yellow);
    press("Left Left Left Left"); // 28000
    expectColour(blue);
    press("Next"); // back past 0: 0
    expectColour(red);
    press("space"); // running again: green from 1000 on
    expectColour(green);
    EXPECT_EQ(quit(), 0) << player_->standardError();
}

// "--from" starts the play there with the music in step, "--to" ends it there: of four blocks of
// 2 s the second shows first (never the first), the third follows, the fourth never shows. The
// music, sox's sweep from 300 to 3000 Hz (tenfold over its 8 s, evenly on a log scale), is heard
// from 2.5 s on (plus the output's delay).
TEST_F(PlayerProgram, FromStartsThePlayThereWithItsMusicAndToEndsIt) {
    constexpr std::uint64_t lengthMs = 8000;
    std::filesystem::create_directories(dir_.file("src"));
    MusicTest::makeOgg(dir_, {"src/music.ogg", 44100, 2, lengthMs, "sine 300-3000 vol 0.5"});
    makeData(
        lengthMs,
        {{0, 2000, 1, 0, 0}, {2000, 2000, 0, 1, 0}, {4000, 2000, 0, 0, 1}, {6000, 2000, 1, 1, 0}},
        "music.ogg");
    start({"-w", "640x360", "-m", "0", "--from", "2.5", "--to", "5"});
    // The loading screen is blue too: the demo shows green first.
    const auto deadline = Clock::now() + startTimeout;
    Colour seen;
    while (!near(seen = screen_.pixel(screenWidth / 2, screenHeight / 2), green) &&
           player_->running() && Clock::now() < deadline) {
        ASSERT_FALSE(near(seen, red)) << "the part's start was not where the play started";
        std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_TRUE(near(seen, green)) << seen << "; " << programState();
    expectColour(blue);
    while (player_->running()) {
        seen = screen_.pixel(screenWidth / 2, screenHeight / 2);
        ASSERT_FALSE(near(seen, yellow)) << "played on past --to; " << programState();
    }
    EXPECT_EQ(player_->exitCode(stepTimeout), 0) << player_->standardError();

    // The music heard, held sample for sample against the music: how far ahead of the recording
    // it lies, and where it is first heard. What load changes is only how much of it is heard (a
    // sanitized player's read-ahead on a loaded machine may leave the device's first buffers, or
    // later ones, empty), never where it lies.
    const MusicTest::Pcm sound = MusicTest::toPcm(PlayerProcess::fileText(dir_.file("audio.raw")));
    Kyen::DirectFileSystem files;
    Kyed::VorbisDecoder decoder =
        Kyed::VorbisDecoder::open(dir_.file("src/music.ogg").c_str(), true, files);
    const MusicTest::Pcm music = MusicTest::decodeRest(decoder);
    const std::optional<std::int64_t> ahead = musicAheadOf(sound, music);
    ASSERT_TRUE(ahead) << "no stretch of the music recorded";
    EXPECT_EQ(misplacedSamples(sound, music, *ahead), 0u);
    std::size_t first = 0;
    while (first < sound.size() && sound[first] == 0)
        ++first;
    const double rate = 44100;
    const double recordingStart = double(*ahead / 2) / rate;
    const double firstHeard = recordingStart + double(first / 2) / rate;
    // The music starts as the picture does at 2.5 s: the recording begins as the play starts (the
    // device opens then), with the music due a device buffer later (what the device is handed is
    // heard a buffer later, the output's delay being two): later only by the time the device took
    // to call back, never by a buffer. The device's first buffer is silent: nothing is heard
    // before 2.5 s and two buffers, however late the music's first sound.
    const double buffer = AudioOutput::samplesPerBuffer / rate;
    EXPECT_GE(recordingStart, 2.5 + buffer - 0.005);
    EXPECT_LT(recordingStart, 2.5 + 2 * buffer);
    EXPECT_GE(firstHeard, 2.5 + 2 * buffer - 0.005);
}

TEST_F(PlayerProgram, FailuresEndWithTheirMessageAndStatusOne) {
    // A data.ky that cannot be opened is named with the folder it was looked for in, the working
    // directory, and with what it is when it is there: damaged (and how) or no file.
    const std::filesystem::path data = dir_.file("data.ky");
    const struct {
        const char* what;
        std::function<void()> make;
        const char* fault;
    } archives[] = {
        {"no data.ky", [] {}, ""},
        {"cut to half",
         [&] { std::filesystem::resize_file(data, std::filesystem::file_size(data) / 2); },
         ": damaged archive: its directory is cut short"},
        {"its header overwritten",
         [&] {
             std::string bytes = PlayerProcess::fileText(data.string());
             bytes.replace(0, 16, 16, 'X');
             dir_.write("data.ky", bytes);
         },
         ": damaged archive: its header is not a KYAR archive's"},
        {"empty", [&] { dir_.write("data.ky", ""); }, ": damaged archive: it is empty"},
        {"a name of 5000 bytes in its directory",
         [&] {
             dir_.write("data.ky", std::string("KYAR\x01\0\0\0", 8) + std::string(12, '\0') +
                                       std::string("\x88\x13\0\0", 4));
         },
         ": damaged archive: a name in its directory is longer than 4096 bytes"},
        {"a folder",
         [&] {
             std::filesystem::remove(data);
             std::filesystem::create_directory(data);
         },
         ": it is a folder, not an archive"},
    };
    for (const auto& c : archives) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data);
        if (std::strlen(c.fault) > 0)
            makeData(4000, {{0, 4000, 1, 0, 0}});
        c.make();
        start();
        EXPECT_EQ(player_->exitCode(startTimeout), 1);
        const std::string said = "failed to load data.ky in " +
                                 std::filesystem::canonical(dir_.path()).string() +
                                 " (the working directory)" + c.fault + "\n";
        EXPECT_NE(player_->standardError().find(said), std::string::npos)
            << player_->standardError();
    }
    std::filesystem::remove_all(data);
    const struct {
        const char* what;
        const char* key;
        const char* message;
    } unknownKeys[] = {
        {"unknown node key", "no.such.node",
         "load failed:\nnode unsupported/unavailable: no.such.node\n"},
        // A damaged file's bytes never reach the terminal as they are.
        {"damaged node key", "draw-s\xFF\x1B[2J",
         "load failed:\nnode unsupported/unavailable: draw-s\\xFF\\x1B[2J\n"},
    };
    for (const auto& c : unknownKeys) {
        SCOPED_TRACE(c.what);
        makeData(4000, {{0, 4000, 1, 0, 0}}, "", c.key);
        start();
        EXPECT_EQ(player_->exitCode(startTimeout), 1);
        EXPECT_NE(player_->standardError().find(c.message), std::string::npos)
            << player_->standardError();
    }
    {
        SCOPED_TRACE("--from at the end");
        makeData(4000, {{0, 4000, 1, 0, 0}});
        start({"-w", "640x360", "-m", "0", "--from", "3.999"});
        EXPECT_EQ(player_->exitCode(startTimeout), 1);
        EXPECT_NE(player_->standardError().find(
                      "--from 3.999 leaves nothing to play: the production ends at 4\n"),
                  std::string::npos)
            << player_->standardError();
    }
    {
        SCOPED_TRACE("--capture without its file: an error, not a play");
        start({"-w", "640x360", "-m", "0", "--capture"});
        EXPECT_EQ(player_->exitCode(startTimeout), 1);
        EXPECT_NE(player_->standardError().find("--capture requires a file argument\n"),
                  std::string::npos)
            << player_->standardError();
    }
    {
        SCOPED_TRACE("help after an unknown option");
        player_.reset();
        player_.emplace(dir_.path().string(), std::vector<std::string>{"-x", "-h"},
                        std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY"});
        EXPECT_EQ(player_->exitCode(stepTimeout), 0);
        EXPECT_NE(player_->standardError().find("Unrecognized option: -x\n"), std::string::npos)
            << player_->standardError();
        EXPECT_EQ(player_->standardOutput().substr(0, 9), "Options:\n");
    }
}

TEST_F(PlayerProgram, WithoutADisplayStartUpFailsUnlessOffScreenDrawingWasAsked) {
    {
        SCOPED_TRACE("no display: fails at start-up instead of playing its minute unseen");
        makeData(60000, {{0, 60000, 1, 0, 0}});
        startWithoutDisplay("");
        EXPECT_EQ(player_->exitCode(startTimeout), 1);
        EXPECT_NE(player_->standardError().find("SDL: init failed:\nno display was found"),
                  std::string::npos)
            << player_->standardError();
    }
    {
        SCOPED_TRACE("off-screen drawing asked for: plays to the end");
        makeData(2000, {{0, 2000, 1, 0, 0}});
        startWithoutDisplay("offscreen");
        EXPECT_EQ(player_->exitCode(startTimeout), 0) << player_->standardError();
    }
}

// On a display with fonts, where an error box shows and waits for its click.
class ErrorBoxProgram : public PlayerProgramFixture {
protected:
    ErrorBoxProgram() : PlayerProgramFixture(ServerFonts::Installed) {}

    // How many times the text is on standard error.
    std::size_t saidTimes(const std::string& text) {
        const std::string said = player_->standardError();
        std::size_t times = 0;
        for (std::size_t at = said.find(text); at != std::string::npos;
             at = said.find(text, at + text.size()))
            ++times;
        return times;
    }

    // Whether a window titled "Error" (SDL's box) is on the display.
    bool boxShown() {
        return commandText(display_.command("xwininfo -root -tree 2>/dev/null"))
                   .find("\"Error\": (") != std::string::npos;
    }
};

// A render runs in the background, maybe many at once: a capture's or a join's refusal, of its
// command line or of the render before it draws, goes to standard error and ends the program at
// once with status 1, on a display where an error box would show too.
TEST_F(ErrorBoxProgram, ARendersRefusalEndsAtOnceOnStandardErrorWithoutABox) {
    makeData(4000, {{0, 4000, 1, 0, 0}});
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--capture", "p.mp4", "--part", "5/4"},
         "--part 5/4: 5 is more than 4, the number of parts\n"},
        {{"--capture", "p.mp4", "--part", "0/4"}, "--part 0/4: the parts count from 1\n"},
        {{"--capture", "p.mp4", "--part", "1/1000"},
         "--part 1/1000: 1000 parts are more than 999, the most a render is split into\n"},
        {{"--part", "2/4"}, "--part is an option of --capture and --capture-frames\n"},
        {{"--capture-frames", "frames", "-m", "x"}, "--msaa requires a numerical argument\n"},
        {{"--join", "joined.mp4"}, "--join requires the parts after the file's name\n"},
        {{"--join", "joined.mp4", "missing.mkv"},
         "join refused: missing.mkv: the part is missing\n"},
        // Refused once the production's length is known, before the first frame.
        {{"--capture-frames", "frames", "--from", "3.999"},
         "the 0.001 s to capture (3.999 to 4) is shorter than one frame at 60 frames a second\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        start(c.arguments);
        ASSERT_TRUE(eventually([&] { return boxShown() || !player_->running(); }, startTimeout))
            << programState();
        ASSERT_FALSE(boxShown()) << programState();
        EXPECT_EQ(player_->exitCode(stepTimeout), 1) << player_->standardError();
        EXPECT_EQ(saidTimes(c.message), 1u) << player_->standardError();
        EXPECT_FALSE(std::filesystem::exists(dir_.file("frames")));
    }
}

// An error box waits for its click with its text on standard error already, so that a script sees
// why; a signal that ends the program ends it there too, at once and with status 1, and takes the
// box away. So it is for the error that ends the program (--from past the end) and for an option
// error, whose box comes before anything starts.
TEST_F(ErrorBoxProgram, ASignalEndsTheProgramWhileItsErrorBoxWaits) {
    makeData(4000, {{0, 4000, 1, 0, 0}});
    const std::vector<std::string> pastTheEnd = {"-w", "640x360", "-m", "0", "--from", "200"};
    const char* const pastTheEndText =
        "--from 200 leaves nothing to play: the production ends at 4\n";
    const std::vector<std::string> unknownOptions = {"-w", "640x360", "--no-such-option", "-y"};
    // What standard error holds while the first box waits, and after the signal: an option error
    // after the one the box shows is said there alone.
    const struct {
        int number;
        const char* name;
        std::vector<std::string> arguments;
        const char* waiting;
        const char* ended;
    } cases[] = {
        {SIGTERM, "SIGTERM", pastTheEnd, pastTheEndText, pastTheEndText},
        {SIGINT, "SIGINT", pastTheEnd, pastTheEndText, pastTheEndText},
        {SIGHUP, "SIGHUP", pastTheEnd, pastTheEndText, pastTheEndText},
        {SIGTERM, "SIGTERM", unknownOptions, "Unrecognized option: --no-such-option\n",
         "Unrecognized option: --no-such-option\nUnrecognized option: -y\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << ", " << c.ended);
        start(c.arguments);
        ASSERT_TRUE(eventually([&] { return boxShown() || !player_->running(); }, startTimeout))
            << programState();
        ASSERT_TRUE(player_->running()) << "the box waits; " << programState();
        EXPECT_EQ(saidTimes(c.waiting), 1u) << player_->standardError();
        player_->signal(c.number);
        EXPECT_EQ(player_->exitCode(stepTimeout), 1) << player_->standardError();
        EXPECT_TRUE(eventually([&] { return !boxShown(); }, stepTimeout)) << "the box stays";
        EXPECT_EQ(saidTimes(c.ended), 1u) << "said once: " << player_->standardError();
    }
    {
        SCOPED_TRACE("closed by its user");
        start(pastTheEnd);
        ASSERT_TRUE(eventually([&] { return boxShown() || !player_->running(); }, startTimeout))
            << programState();
        const std::string box = commandText(display_.command(
            "xwininfo -name Error | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'"));
        ASSERT_TRUE(pressKeysIn(display_, *player_, box.substr(0, box.find('\n')), "Return"));
        EXPECT_EQ(player_->exitCode(stepTimeout), 1) << player_->standardError();
        EXPECT_TRUE(eventually([&] { return !boxShown(); }, stepTimeout));
        EXPECT_EQ(saidTimes(pastTheEndText), 1u) << player_->standardError();
    }
}

} // namespace

} // namespace player_program_test
