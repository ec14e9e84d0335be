// The player's capture end to end: the built program captures a short production made by the test
// (a block of its own colour for every frame, with music) without a display, into PNG files with a
// WAV file and into videos that ffprobe and ffmpeg read back. Each run waits for the program's
// end, or for what it writes: never for a time.

#include "base/direct_file_system.h"
#include "player/audio/decoding/vorbis_decoder.h"
#include "player/capture/capture_timing.h"
#include "player/capture/png_frame_files.h"
#include "player/project/project.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/linux/grey_and_blend_project.h"
#include "tests/player/linux/program/program_test_support.h"
#include "tests/player/linux/program/screen_reader.h"
#include "tests/player/linux/program/terminal_job.h"
#include "tests/support/build_paths.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace capture_program_test {

namespace {

using namespace FrontEndTest;

constexpr int fps = 25;
constexpr std::uint64_t frameMs = 1000 / fps;
constexpr std::uint64_t shortLengthMs = 3000;
constexpr std::uint64_t shortFrames = shortLengthMs / frameMs;
constexpr std::uint64_t musicFrames = 44100 * shortLengthMs / 1000;
// A whole capture of a sanitized build on a loaded machine: nothing waits longer.
constexpr milliseconds captureTimeout{600000};

// Frame n's colour: never black, and never that of the frame before or after.
ColourBlock frameBlock(std::uint64_t n, std::uint64_t length) {
    const unsigned code = static_cast<unsigned>(n % 7) + 1;
    return {n * length, length, float(code & 1u), float(code >> 1 & 1u), float(code >> 2 & 1u)};
}

Colour frameColour(std::uint64_t n) {
    const ColourBlock block = frameBlock(n, 1);
    return {int(block.red * 255), int(block.green * 255), int(block.blue * 255)};
}

class Capture : public ::testing::Test {
protected:
    void SetUp() override { nodeRegistry(); }

    // data.ky: demo.demo of lengthMs with blocks of blockMs, cycling through the colours, and
    // (when music is set) 3 s of stereo music at 44.1 kHz, or of a tone on each of toneChannels
    // channels (MusicTest::makeChannelTones); title.txt and a loading project too, which the
    // capture never shows.
    void makeData(std::uint64_t lengthMs, std::uint64_t blockMs, bool music = true,
                  int toneChannels = 0) {
        std::filesystem::create_directories(dir_.file("src"));
        std::vector<std::string> entries = {"demo.demo", "title.txt", "loading.demo"};
        std::string musicPath;
        if (music) {
            musicPath = toneChannels > 0
                            ? MusicTest::makeChannelTones(dir_, "src/music.ogg", toneChannels,
                                                          shortLengthMs)
                            : MusicTest::makeOgg(dir_, {"src/music.ogg", 44100, 2, shortLengthMs,
                                                        "sine 300-3000 sine 500-5000 vol 0.5"});
            entries.push_back("music.ogg");
        }
        std::vector<ColourBlock> blocks;
        for (std::uint64_t n = 0; n * blockMs < lengthMs; ++n)
            blocks.push_back(frameBlock(n, blockMs));
        writeColourProject(dir_.file("src/demo.demo"), lengthMs, blocks, musicPath);
        writeColourProject(dir_.file("src/loading.demo"), 60000, {{0, 60000, 0, 0, 1}});
        dir_.write("src/title.txt", "capture\n");
        pack(dir_.file("data.ky"), dir_.file("src"), entries);
    }

    // Runs the player with the arguments in the scratch folder as from a terminal without a
    // display, with PATH as given.
    void start(const std::vector<std::string>& arguments, const std::string& path,
               FilePermissions permissions = FilePermissions::AsTheTest) {
        std::filesystem::create_directories(dir_.file("tmp"));
        player_.reset();
        player_.emplace(dir_.path().string(), arguments, environment(path), permissions);
    }

    // The environment of a run without a display, with PATH as given and the temporary folder
    // "tmp" of the scratch folder.
    std::vector<std::string> environment(const std::string& path) const {
        const char* asanOptions = std::getenv("ASAN_OPTIONS");
        return {"DISPLAY",
                "WAYLAND_DISPLAY",
                "SDL_VIDEODRIVER",
                "SDL_AUDIODRIVER=dummy",
                llvmpipeThreads(),
                "PATH=" + path,
                "TMPDIR=" + dir_.file("tmp"),
                "ASAN_OPTIONS=" + std::string(asanOptions != nullptr ? asanOptions : "") +
                    ":detect_leaks=0"};
    }

    static std::string systemPath() {
        const char* path = std::getenv("PATH");
        return path != nullptr ? path : "/usr/bin:/bin";
    }

    // What the last run wrote on standard error.
    std::string errors() const { return PlayerProcess::fileText(dir_.file("player.err")); }

    // The test's music as the decoder alone decodes it.
    MusicTest::Pcm decodedMusic() const {
        Kyen::DirectFileSystem files;
        Kyed::VorbisDecoder decoder =
            Kyed::VorbisDecoder::open(dir_.file("src/music.ogg").c_str(), true, files);
        return MusicTest::decodeRest(decoder);
    }

    // The path of frame n of a capture into the folder "frames".
    std::string framePath(std::uint64_t n) const {
        return dir_.file("frames/" + Kyed::pngFrameName(n));
    }

    // What ffprobe says of one entry of a stream of the file ("v:0", "nb_read_frames").
    std::string probe(const std::string& file, const std::string& stream,
                      const std::string& entry) {
        std::string text = commandText("ffprobe -v error -count_frames -select_streams " + stream +
                                       " -show_entries stream=" + entry +
                                       " -of default=noprint_wrappers=1:nokey=1 " +
                                       quoted(dir_.file(file)) + " 2>&1");
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // The frames a capture of frames into file says it captured before it was stopped, once its
    // message is checked (with what it says of a file kept elsewhere); empty (a failure) without
    // the message.
    std::string framesWhenStopped(std::uint64_t frames, const std::string& file,
                                  const std::string& elsewhere = "") {
        const std::string text = errors();
        const std::string stopped = "capture stopped at frame ";
        const std::size_t at = text.find(stopped);
        if (at == std::string::npos) {
            ADD_FAILURE() << "not stopped: " << text;
            return {};
        }
        const std::size_t start = at + stopped.size();
        const std::string count = text.substr(start, text.find(' ', start) - start);
        EXPECT_NE(text.find(stopped + count + " of " + std::to_string(frames) + ": " + file +
                            " holds the frames captured until then" + elsewhere + "\n"),
                  std::string::npos)
            << text;
        return count;
    }

    // The names in a folder of the scratch folder ("" for itself), sorted.
    std::vector<std::string> namesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.file(folder)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDirectory dir_;
    std::optional<PlayerProcess> player_;
};

// Signals that end a capture while its writer thread and the music's read-ahead run (a signal may
// land on any thread): run in the ThreadSanitizer build too.
class CaptureThreads : public Capture {};

// What a capture holds (frames, sound, containers, rates, parts): the program's output, run in the
// optimised build. The capture's glue (signals, keys and the terminal, files and names, failures)
// is tested in the sanitized build by the cases of Capture, with the sample's frames.
class CaptureOutput : public Capture {};

// The centre pixel of a PNG file as ImageMagick decodes it.
Colour pngCentre(const std::string& path, int width, int height) {
    const std::vector<unsigned char> rgb =
        commandOutput("convert " + quoted(path) + " -depth 8 rgb:- 2>/dev/null",
                      static_cast<std::size_t>(width * height * 3));
    if (rgb.size() != static_cast<std::size_t>(width * height * 3))
        return {};
    const std::size_t at = static_cast<std::size_t>(((height / 2) * width + width / 2) * 3);
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

TEST_F(CaptureOutput, FramesAreTheProductionsFramesAtTheirTimesAndTheSoundTheDecodersSamples) {
    makeData(shortLengthMs, frameMs);
    // Without ffmpeg on the path: the frames need none. A quality changes nothing, and is said so.
    start({"--capture-frames", "frames", "-w", "64x36", "-m", "0", "--fps", std::to_string(fps),
           "--crf", "20"},
          dir_.file("nothing"));
    ASSERT_EQ(player_->exitCode(captureTimeout), 0) << errors();
    EXPECT_EQ(errors().find("--crf is ignored: PNG frames have no quality to set\n"), 0u)
        << errors();
    EXPECT_NE(
        errors().find("capture: " + std::to_string(shortFrames) + " frames written to frames\n"),
        std::string::npos)
        << errors();

    EXPECT_TRUE(std::filesystem::exists(dir_.file("frames/frame_000074.png")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("frames/frame_000075.png")));
    for (std::uint64_t n : {0, 1, 2, 3, 36, 37, 73, 74}) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const std::string name = framePath(n);
        const Colour seen = pngCentre(name, 64, 36);
        const Colour expected = frameColour(n);
        EXPECT_TRUE(near(seen, expected, 0)) << "seen " << seen << ", expected " << expected;
    }

    // The WAV file holds the music's samples as the decoder gives them, the pictures' span long.
    const std::string wav = PlayerProcess::fileText(dir_.file("frames/sound.wav"));
    ASSERT_EQ(wav.size(), 44 + musicFrames * 4);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    const MusicTest::Pcm decoded = decodedMusic();
    ASSERT_EQ(decoded.size(), musicFrames * 2);
    EXPECT_EQ(std::memcmp(wav.data() + 44, decoded.data(), decoded.size() * 2), 0);
}

// Surround music in a video: each channel's tone on its own speaker, the layout named (5.1 from
// the Vorbis order FL C FR RL RR LFE); Matroska's FLAC keeps the samples as they were.
TEST_F(CaptureOutput, SurroundMusicReachesItsSpeakersInTheVideo) {
    makeData(shortLengthMs, frameMs, true, 6);
    start({"--capture", "surround.mkv", "-w", "64x36", "-m", "0", "--fps", std::to_string(fps)},
          systemPath());
    ASSERT_EQ(player_->exitCode(captureTimeout), 0) << errors();
    EXPECT_EQ(probe("surround.mkv", "a:0", "channels,channel_layout"), "6\n5.1");
    // The sound as ffmpeg decodes it, in the layout's order: FL FR FC LFE BL BR.
    const std::vector<unsigned char> bytes =
        commandOutput("ffmpeg -v error -i " + quoted(dir_.file("surround.mkv")) +
                          " -map 0:a -f s16le - 2>/dev/null",
                      musicFrames * 12 + 4096);
    MusicTest::Pcm sound(bytes.size() / 2);
    std::memcpy(sound.data(), bytes.data(), sound.size() * 2);
    const int speakers[] = {0, 2, 1, 5, 3, 4}; // the music channel of each
    for (int channel = 0; channel < 6; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(MusicTest::toneHeard(sound, 6, channel, 6), speakers[channel]);
    }
}

// The sample production's frames show what its player shows at their times: the colours of the
// sample's whole-production test, mid-tones included (sRGB-encoded as on screen).
TEST_F(Capture, TheSamplesFramesShowWhatItsPlayerShows) {
    std::filesystem::copy_file(std::string(KyBuildPaths::dataDir) + "/data.ky",
                               dir_.file("data.ky"));
    start({"--capture-frames", "frames", "-w", "160x90", "-m", "0", "--fps", "1"}, systemPath());
    ASSERT_EQ(player_->exitCode(captureTimeout), 0) << errors();
    EXPECT_TRUE(std::filesystem::exists(dir_.file("frames/frame_000131.png")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("frames/frame_000132.png")));
    const struct {
        int frame;
        Colour sky; // above the strips and meters, a tenth down the frame
    } frames[] = {{0, {0, 0, 0}}, {2, {61, 74, 116}}, {8, {195, 107, 158}}, {10, {137, 123, 202}}};
    for (const auto& f : frames) {
        SCOPED_TRACE("frame " + std::to_string(f.frame));
        const std::string name = framePath(static_cast<std::uint64_t>(f.frame));
        const std::vector<unsigned char> rgb = commandOutput(
            "convert " + quoted(name) + " -crop 1x1+80+9 -depth 8 rgb:- 2>/dev/null", 3);
        ASSERT_EQ(rgb.size(), 3u);
        const Colour seen{rgb[0], rgb[1], rgb[2]};
        EXPECT_TRUE(near(seen, f.sky, 1)) << "seen " << seen << ", expected " << f.sky;
    }
}

// A part holds the whole capture's frames and sound of its span: its frames are the whole's at the
// same times, byte for byte, and its sound track the whole's samples from the part's start on; in
// a video too, where a --to past the production's end ends with the production.
TEST_F(CaptureOutput, APartHoldsTheWholesFramesAndSoundOfItsSpan) {
    makeData(shortLengthMs, frameMs);
    const std::vector<std::string> common = {"-w", "64x36", "-m",
                                             "0",  "--fps", std::to_string(fps)};
    auto run = [&](std::vector<std::string> arguments, const std::string& path) {
        arguments.insert(arguments.end(), common.begin(), common.end());
        start(arguments, path);
        return player_->exitCode(captureTimeout);
    };
    ASSERT_EQ(run({"--capture-frames", "whole"}, dir_.file("nothing")), 0) << errors();
    ASSERT_EQ(
        run({"--capture-frames", "part", "--from", "1.2", "--to", "2.2"}, dir_.file("nothing")), 0)
        << errors();
    EXPECT_NE(errors().find("capture: 25 frames written to part\n"), std::string::npos) << errors();
    constexpr std::uint64_t firstFrame = 1200 / frameMs;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("part/" + Kyed::pngFrameName(25))));
    for (std::uint64_t n = 0; n < 25; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const std::string part =
            PlayerProcess::fileText(dir_.file("part/" + Kyed::pngFrameName(n)));
        ASSERT_FALSE(part.empty());
        EXPECT_TRUE(part == PlayerProcess::fileText(
                                dir_.file("whole/" + Kyed::pngFrameName(firstFrame + n))));
    }
    const std::string whole = PlayerProcess::fileText(dir_.file("whole/sound.wav"));
    const std::string part = PlayerProcess::fileText(dir_.file("part/sound.wav"));
    constexpr std::size_t firstSample = 44100 * 1200 / 1000;
    ASSERT_EQ(part.size(), 44u + 44100 * 4);
    EXPECT_TRUE(part.compare(44, std::string::npos, whole, 44 + firstSample * 4, 44100 * 4) == 0);

    ASSERT_EQ(run({"--capture", "part.mkv", "--from", "1.2", "--to", "60"}, systemPath()), 0)
        << errors();
    EXPECT_EQ(probe("part.mkv", "v:0", "nb_read_frames"), std::to_string(shortFrames - firstFrame));
    const std::vector<unsigned char> sound = commandOutput(
        "ffmpeg -v error -i " + quoted(dir_.file("part.mkv")) + " -map 0:a -f s16le -",
        musicFrames * 4);
    ASSERT_EQ(sound.size(), (musicFrames - firstSample) * 4);
    EXPECT_EQ(std::memcmp(sound.data(), whole.data() + 44 + firstSample * 4, sound.size()), 0);
}

// A part that starts where the picture follows from earlier frames (the sample's texture stored
// in one effect, loaded by its name in the next) holds the frames that a part from before that
// history shows at the same times, byte for byte: those of the whole capture.
TEST_F(CaptureOutput, APartStartedInsideAScenesHistoryHoldsTheWholesFrames) {
    std::filesystem::copy_file(std::string(KyBuildPaths::dataDir) + "/data.ky",
                               dir_.file("data.ky"));
    const auto run = [&](const std::string& folder, const std::string& from) {
        start({"--capture-frames", folder, "-w", "64x36", "-m", "0", "--fps", "10", "--from", from,
               "--to", "81.3"},
              systemPath());
        return player_->exitCode(captureTimeout);
    };
    // The store's effect begins at 78 s, the one that loads what it stored at 80 s.
    ASSERT_EQ(run("stored", "78"), 0) << errors();
    ASSERT_EQ(run("loaded", "81.1"), 0) << errors();
    EXPECT_NE(errors().find("capture: 2 frames written to loaded\n"), std::string::npos)
        << errors();
    for (std::uint64_t n = 0; n < 2; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const std::string part =
            PlayerProcess::fileText(dir_.file("loaded/" + Kyed::pngFrameName(n)));
        ASSERT_FALSE(part.empty());
        EXPECT_TRUE(part ==
                    PlayerProcess::fileText(dir_.file("stored/" + Kyed::pngFrameName(31 + n))));
    }
}

// The first pixel where a width x height PNG file differs from the screenshot by more than
// tolerance in a channel; empty when none does.
std::string pngMismatch(const std::string& path, const Screenshot& shot, int tolerance) {
    const auto size = static_cast<std::size_t>(shot.width() * shot.height() * 3);
    const std::vector<unsigned char> rgb =
        commandOutput("convert " + quoted(path) + " -depth 8 rgb:- 2>/dev/null", size);
    if (rgb.size() != size)
        return "the file cannot be read";
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const std::size_t at = static_cast<std::size_t>((y * shot.width() + x) * 3);
            const Colour seen{rgb[at], rgb[at + 1], rgb[at + 2]};
            if (!near(seen, shot.pixel(x, y), tolerance)) {
                std::ostringstream text;
                text << "pixel (" << x << ", " << y << ") is " << seen << ", on screen "
                     << shot.pixel(x, y);
                return text.str();
            }
        }
    }
    return {};
}

// A capture holds the frames the player shows on screen, to the pixel: mid-tones sRGB-encoded,
// colours blended in light, black bars above and below where the frame is taller than the
// production's aspect, with multisampling and without. (On Mesa the player encodes by shader, on
// screen as in a capture; the front end's GL tests pose a driver whose frame buffers encode.)
TEST_F(CaptureOutput, FramesAreWhatThePlayerShowsOnScreen) {
    constexpr std::uint64_t greyEndMs = 2000;
    constexpr std::uint64_t lengthMs = 5000;
    std::filesystem::create_directories(dir_.file("src"));
    {
        Kyed::Project project;
        makeGreyThenBlendProject(project, greyEndMs, lengthMs);
        Kyen::DirectFileSystem fileSystem;
        Kyed::Project::save(project, dir_.file("src/demo.demo"), 1, "", fileSystem);
    }
    pack(dir_.file("data.ky"), dir_.file("src"), {"demo.demo"});

    // A 4:3 screen and a window that fills it: the 16:9 picture with bars above and below.
    constexpr int width = 64;
    constexpr int height = 48;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const struct {
        std::uint64_t frame; // at 1 fps
        Colour centre;
    } pictures[] = {{0, {shownGrey.red, shownGrey.green, shownGrey.blue}},
                    {greyEndMs / 1000 + 1, {shownBlend.red, shownBlend.green, shownBlend.blue}}};
    std::vector<Screenshot> shown;
    {
        const VirtualDisplay display(width, height);
        const ScreenReader screen(display);
        player_.emplace(dir_.path().string(), std::vector<std::string>{"-w", size, "-m", "0"},
                        playerEnvironment(display));
        // The picture fills the window's width; the bars are a sixth of its height together.
        const auto showsAll = [&](const Screenshot& shot, const Colour& colour) {
            for (int y : {height / 8 + 1, height / 2, height * 7 / 8 - 2}) {
                for (int x : {1, width / 2, width - 2}) {
                    if (!near(shot.pixel(x, y), colour, 1))
                        return false;
                }
            }
            return true;
        };
        for (const auto& picture : pictures) {
            std::optional<Screenshot> shot;
            eventually(
                [&] {
                    shot.emplace(screen.take());
                    return showsAll(*shot, picture.centre) || !player_->running();
                },
                captureTimeout);
            ASSERT_TRUE(showsAll(*shot, picture.centre))
                << "on screen " << shot->pixel(width / 2, height / 2) << ", expected "
                << picture.centre << "; " << errors();
            ASSERT_TRUE(near(shot->pixel(width / 2, 1), {0, 0, 0}, 0)) << "no bar on screen";
            shown.push_back(*shot);
        }
        player_.reset();
    }

    for (const char* samples : {"0", "4"}) {
        SCOPED_TRACE(std::string("-m ") + samples);
        const std::vector<std::string> arguments = {
            "--capture-frames", "frames", "-w", size, "-m", samples, "--fps", "1", "--overwrite"};
        start(arguments, dir_.file("nothing"));
        ASSERT_EQ(player_->exitCode(captureTimeout), 0) << errors();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(pictures[i].frame));
            EXPECT_EQ(pngMismatch(framePath(pictures[i].frame), shown[i], 1), "");
        }
    }
}

struct VideoCase {
    const char* file;
    const char* multisampling;
    const char* soundCodec;
};

TEST_F(CaptureOutput, VideosHoldEveryFrameAndTheMusicsLength) {
    makeData(shortLengthMs, frameMs);
    for (const VideoCase& c :
         {VideoCase{"capture.mp4", "0", "aac"}, VideoCase{"capture.mkv", "4", "flac"}}) {
        SCOPED_TRACE(c.file);
        start({"--capture", c.file, "-w", "64x36", "-m", c.multisampling, "--fps",
               std::to_string(fps)},
              systemPath());
        ASSERT_EQ(player_->exitCode(captureTimeout), 0) << errors();
        EXPECT_FALSE(std::filesystem::exists(dir_.file(std::string(c.file) + ".part")));
        EXPECT_FALSE(std::filesystem::exists(dir_.file(std::string(c.file) + ".part.wav")));
        EXPECT_EQ(probe(c.file, "v:0", "codec_name,width,height,pix_fmt,nb_read_frames"),
                  "h264\n64\n36\nyuv420p\n" + std::to_string(shortFrames));
        EXPECT_EQ(probe(c.file, "a:0", "codec_name,sample_rate,channels"),
                  std::string(c.soundCodec) + "\n44100\n2");
        EXPECT_EQ(probe(c.file, "v:0", "color_range,color_space,color_transfer,color_primaries"),
                  "tv\nbt709\nbt709\nbt709");
        // x264 notes its settings in the stream: the default quality.
        EXPECT_NE(PlayerProcess::fileText(dir_.file(c.file)).find("crf=18.0"), std::string::npos);
    }
    // MP4: the sound track lasts as long as the pictures (AAC's leading samples are skipped).
    EXPECT_EQ(probe("capture.mp4", "a:0", "duration"), "3.000000");
    // Matroska: a lossless sound track, the decoder's samples from the first picture on.
    const std::vector<unsigned char> sound = commandOutput(
        "ffmpeg -v error -i " + quoted(dir_.file("capture.mkv")) + " -map 0:a -f s16le -",
        musicFrames * 4 + 1);
    const MusicTest::Pcm decoded = decodedMusic();
    ASSERT_EQ(sound.size(), decoded.size() * 2);
    EXPECT_EQ(std::memcmp(sound.data(), decoded.data(), sound.size()), 0);
}

TEST_F(Capture, FailuresEndWithTheirMessageStatusOneAndNoFile) {
    makeData(shortLengthMs, frameMs);
    {
        SCOPED_TRACE("no ffmpeg on the path: nothing is drawn");
        start({"--capture", "capture.mp4", "-w", "64x36"}, dir_.file("nothing"));
        EXPECT_EQ(player_->exitCode(captureTimeout), 1);
        EXPECT_NE(errors().find("capture failed:\nffmpeg was not found on PATH"), std::string::npos)
            << errors();
        EXPECT_EQ(errors().find("frame "), std::string::npos) << errors();
    }
    {
        SCOPED_TRACE("a folder that does not exist");
        start({"--capture", "missing/capture.mp4", "-w", "64x36"}, systemPath());
        EXPECT_EQ(player_->exitCode(captureTimeout), 1);
        EXPECT_NE(errors().find("capture failed:\nmissing/capture.mp4: cannot be written: the "
                                "folder missing does not exist\n"),
                  std::string::npos)
            << errors();
    }
    {
        SCOPED_TRACE("a folder that cannot be written in: nothing is drawn");
        std::filesystem::create_directories(dir_.file("read-only"));
        std::filesystem::permissions(dir_.file("read-only"),
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_exec);
        start({"--capture", "read-only/capture.mp4", "-w", "64x36"}, systemPath(),
              FilePermissions::Held);
        EXPECT_EQ(player_->exitCode(captureTimeout), 1);
        EXPECT_NE(errors().find("capture failed:\nread-only/capture.mp4: cannot be written in "
                                "read-only: Permission denied\n"),
                  std::string::npos)
            << errors();
        EXPECT_TRUE(std::filesystem::is_empty(dir_.file("read-only")));
    }
    {
        SCOPED_TRACE("ffmpeg failing: an odd size is refused before drawing");
        start({"--capture", "capture.mp4", "-w", "65x36"}, systemPath());
        EXPECT_EQ(player_->exitCode(captureTimeout), 1);
        EXPECT_NE(errors().find("capture failed:\na video of 65x36 cannot be encoded: H.264 in "
                                "yuv420p needs an even width and height\n"),
                  std::string::npos)
            << errors();
    }
    {
        SCOPED_TRACE("an extension of no known container");
        start({"--capture", "capture.avi", "-w", "64x36"}, systemPath());
        EXPECT_EQ(player_->exitCode(captureTimeout), 1);
        EXPECT_NE(errors().find("capture.avi: the video file's name must end in .mp4"),
                  std::string::npos)
            << errors();
    }
    {
        SCOPED_TRACE("ffmpeg failing while it writes");
        // A stand-in that writes a little of its output file (its last argument) and fails as
        // ffmpeg does on a full disk: the unfinished file goes.
        std::filesystem::create_directories(dir_.file("bin"));
        dir_.write("bin/ffmpeg",
                   "#!/bin/sh\nfor output; do :; done\n/usr/bin/head -c 1000 >\"${output#file:}\"\n"
                   "echo \"Error writing trailer of $output: No space left on device\" >&2\n"
                   "exit 1\n");
        run("chmod +x " + quoted(dir_.file("bin/ffmpeg")));
        start({"--capture", "capture.mp4", "-w", "64x36"}, dir_.file("bin"));
        EXPECT_EQ(player_->exitCode(captureTimeout), 1);
        EXPECT_NE(errors().find("capture failed:\nffmpeg failed ("), std::string::npos) << errors();
        // The user's file is named, not the descriptor ffmpeg wrote it through, with what is kept.
        EXPECT_NE(errors().find("Error writing trailer of capture.mp4: No space left on "
                                "device\ncapture.mp4 was not made: nothing of the capture is "
                                "kept\n"),
                  std::string::npos)
            << errors();
    }
    {
        SCOPED_TRACE("ffmpeg killed by a signal once it has read all its input");
        dir_.write("bin/ffmpeg", "#!/bin/sh\n/bin/cat >/dev/null\n/bin/kill -KILL $$\n");
        start({"--capture", "capture.mp4", "-w", "64x36"}, dir_.file("bin"));
        EXPECT_EQ(player_->exitCode(captureTimeout), 1);
        EXPECT_NE(errors().find("capture failed:\nffmpeg failed (killed by signal 9"),
                  std::string::npos)
            << errors();
        EXPECT_NE(errors().find("capture.mp4 was not made: nothing of the capture is kept\n"),
                  std::string::npos)
            << errors();
    }
    {
        SCOPED_TRACE("a part that starts at the production's end");
        start({"--capture", "span.mp4", "-w", "64x36", "--from", "3"}, systemPath());
        EXPECT_EQ(player_->exitCode(captureTimeout), 1);
        EXPECT_NE(errors().find("--from 3 leaves nothing to capture: the production ends at 3\n"),
                  std::string::npos)
            << errors();
        EXPECT_EQ(errors().find("frame "), std::string::npos) << errors();
    }
    {
        SCOPED_TRACE("a rate that gives less than one frame in the part");
        start({"--capture-frames", "rate", "-w", "64x36", "--fps", "1/1000", "--to", "1"},
              systemPath());
        EXPECT_EQ(player_->exitCode(captureTimeout), 1);
        EXPECT_NE(errors().find("the 1 s to capture (0 to 1) is shorter than one frame at "
                                "1/1000 frames a second\n"),
                  std::string::npos)
            << errors();
        EXPECT_FALSE(std::filesystem::exists(dir_.file("rate")));
    }
    {
        SCOPED_TRACE("a sound track beyond what a WAV file holds");
        // Two frames of 25,000 s: 50,000 s of sound, 8.8 GB at 44.1 kHz stereo.
        makeData(25001000, 5000000);
        start({"--capture-frames", "wav", "-w", "64x36", "--fps", "1/25000"}, systemPath());
        EXPECT_EQ(player_->exitCode(captureTimeout), 1);
        EXPECT_NE(errors().find("capture failed:\nthe sound track of 50000 s needs 8820.0 MB: more "
                                "than a WAV file holds (4 GB)\n"),
                  std::string::npos)
            << errors();
        EXPECT_FALSE(std::filesystem::exists(dir_.file("wav")));
    }
    for (const char* file : {"capture.mp4", "capture.avi", "capture.mp4.part",
                             "capture.mp4.part.wav", "missing", "span.mp4", "span.mp4.part"})
        EXPECT_FALSE(std::filesystem::exists(dir_.file(file))) << file;
}

TEST_F(Capture, CtrlCStopsItAndWhatWasCapturedPlays) {
    // Two minutes of frames, without music: nine tenths of them are still to come when the line
    // of the first tenth is read, far more than are drawn before the stop arrives.
    constexpr std::uint64_t lengthMs = 120000;
    constexpr std::uint64_t frames = lengthMs / frameMs;
    makeData(lengthMs, 5000, false);
    start({"--capture", "capture.mp4", "-w", "32x18", "-m", "0", "--fps", std::to_string(fps)},
          systemPath());
    // Without a terminal a line comes at each tenth of the frames.
    ASSERT_TRUE(eventually(
        [&] { return errors().find("capture: 10 %") != std::string::npos || !player_->running(); },
        captureTimeout))
        << errors();
    player_->interrupt();
    EXPECT_EQ(player_->exitCode(captureTimeout), 1) << errors();
    const std::string count = framesWhenStopped(frames, "capture.mp4");
    ASSERT_FALSE(count.empty());
    // The file is whole and holds as many frames as were captured.
    EXPECT_EQ(probe("capture.mp4", "v:0", "nb_read_frames"), count);
    EXPECT_GE(std::atoll(count.c_str()), static_cast<long long>(frames / 10)) << count;
    EXPECT_LT(std::atoll(count.c_str()), static_cast<long long>(frames)) << count;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("capture.mp4.part")));
}

// A capture of frames that fails (a frame's name taken while it runs: its write fails as on a full
// disk) keeps the frames written and their sound, cut to those frames, and says so.
TEST_F(Capture, AFailedCaptureOfFramesKeepsItsFramesAndTheirSoundOnly) {
    constexpr std::uint64_t lengthMs = 120000;
    constexpr std::uint64_t frames = lengthMs / frameMs;
    makeData(lengthMs, 5000);
    start({"--capture-frames", "frames", "-w", "32x18", "-m", "0", "--fps", std::to_string(fps)},
          systemPath());
    ASSERT_TRUE(
        eventually([&] { return std::filesystem::exists(framePath(20)) || !player_->running(); },
                   captureTimeout))
        << errors();
    player_->freeze();
    std::uint64_t next = 20;
    while (std::filesystem::exists(framePath(next)))
        ++next;
    ASSERT_LT(next + 1, frames);
    for (std::uint64_t n = next; n < frames; ++n)
        std::ofstream(framePath(n), std::ios::app);
    player_->thaw();
    EXPECT_EQ(player_->exitCode(captureTimeout), 1) << errors();
    const std::string text = errors();
    const std::string holds = "frames holds the ";
    const std::size_t at = text.find(holds);
    ASSERT_NE(at, std::string::npos) << text;
    const auto kept = static_cast<std::uint64_t>(std::atoll(text.c_str() + at + holds.size()));
    EXPECT_NE(text.find(holds + std::to_string(kept) +
                        " frames written until then and their sound (sound.wav)\n"),
              std::string::npos)
        << text;
    EXPECT_GE(kept, 20u);
    EXPECT_LE(kept, next + 1);
    EXPECT_GT(std::filesystem::file_size(framePath(kept - 1)), 0u);
    EXPECT_EQ(std::filesystem::file_size(dir_.file("frames/sound.wav")),
              44 + 4 * Kyed::captureSoundFrames(kept, fps, 44100));
}

// Whether the terminal gives keys as typed lines with echo, as a shell leaves it.
bool linesWithEcho(const struct termios& settings) {
    return (settings.c_lflag & ICANON) != 0 && (settings.c_lflag & ECHO) != 0;
}

bool sameSettings(const struct termios& a, const struct termios& b) {
    return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// "player --capture bg.mp4 &": started in the background of its terminal, a capture neither reads
// it nor changes its settings (which would stop it, "Stopped (tty output)"), and runs to its end.
TEST_F(Capture, ABackgroundCaptureLeavesItsTerminalAloneAndRunsToItsEnd) {
    makeData(1000, frameMs);
    std::filesystem::create_directories(dir_.file("tmp"));
    TerminalJob job(dir_.path().string(),
                    {"--capture", "bg.mp4", "-w", "32x18", "-m", "0", "--fps", std::to_string(fps)},
                    environment(systemPath()), false);
    const struct termios before = job.settings();
    ASSERT_TRUE(linesWithEcho(before));
    job.type("\x1b");
    const std::optional<TerminalJob::Event> end = job.nextEvent(captureTimeout);
    ASSERT_TRUE(end.has_value());
    EXPECT_FALSE(end->stopped) << "stopped by signal " << end->number << "; " << errors();
    EXPECT_EQ(end->number, 0) << errors();
    EXPECT_NE(errors().find("capture: 25 frames written to bg.mp4\n"), std::string::npos)
        << errors();
    EXPECT_TRUE(sameSettings(job.settings(), before));
}

// In the foreground of its terminal, the keys that send sequences (an arrow, F1, Alt+x) do not
// stop a capture and a lone Esc does; Ctrl+Z stops the program with the terminal's settings put
// back, bg lets it go on in the background without touching the terminal, and fg gives it the
// keys again. The frames' sound track is then cut to the frames captured.
TEST_F(Capture, OnlyALoneEscStopsItAndCtrlZThenBgGoesOn) {
    // Two minutes with music at the highest rate: 120,000 frames, which take over a minute even
    // where these tiny frames are written 1,800 a second, far more than are drawn before Esc.
    constexpr std::uint64_t lengthMs = 120000;
    constexpr int rate = 1000;
    constexpr std::uint64_t frames = lengthMs * rate / 1000;
    makeData(lengthMs, 5000);
    std::filesystem::create_directories(dir_.file("tmp"));
    TerminalJob job(
        dir_.path().string(),
        {"--capture-frames", "frames", "-w", "32x18", "-m", "0", "--fps", std::to_string(rate)},
        environment(systemPath()), true);
    const struct termios before = job.settings();
    ASSERT_TRUE(linesWithEcho(before));
    const auto framesWritten = [&] {
        std::uint64_t count = 0;
        if (std::filesystem::exists(dir_.file("frames"))) {
            for (const auto& entry : std::filesystem::directory_iterator(dir_.file("frames")))
                count += Kyed::isPngFrameName(entry.path().filename().string()) ? 1 : 0;
        }
        return count;
    };
    // Frames drawn after now: each look for a stop (one a frame) read the keys typed until then.
    const auto framesGoOn = [&] {
        const std::uint64_t later = framesWritten() + 10;
        eventually([&] { return framesWritten() >= later || job.eventWaiting(); }, captureTimeout);
        return framesWritten() >= later;
    };
    const auto keysTaken = [&] {
        return eventually([&] { return !linesWithEcho(job.settings()); }, captureTimeout);
    };
    ASSERT_TRUE(keysTaken()) << errors();
    job.type("\x1b[C\x1bOP\x1bx");
    ASSERT_TRUE(framesGoOn()) << errors();

    job.type("\x1a");
    std::optional<TerminalJob::Event> event = job.nextEvent(captureTimeout);
    ASSERT_TRUE(event.has_value());
    ASSERT_TRUE(event->stopped) << "ended with " << event->number << "; " << errors();
    EXPECT_EQ(event->number, SIGTSTP);
    EXPECT_TRUE(sameSettings(job.settings(), before));

    job.background();
    ASSERT_TRUE(framesGoOn()) << errors();
    EXPECT_TRUE(sameSettings(job.settings(), before));
    job.foreground();
    ASSERT_TRUE(keysTaken()) << errors();
    job.type("\x1b");
    event = job.nextEvent(captureTimeout);
    ASSERT_TRUE(event.has_value());
    EXPECT_FALSE(event->stopped) << "stopped by signal " << event->number << "; " << errors();
    EXPECT_EQ(event->number, 1) << errors();
    EXPECT_TRUE(sameSettings(job.settings(), before));
    const std::string count = framesWhenStopped(frames, "frames");
    ASSERT_FALSE(count.empty());
    const auto captured = static_cast<std::uint64_t>(std::atoll(count.c_str()));
    EXPECT_EQ(framesWritten(), captured);
    EXPECT_EQ(std::filesystem::file_size(dir_.file("frames/sound.wav")),
              44 + 4 * Kyed::captureSoundFrames(captured, rate, 44100));
}

// SIGTERM (kill, timeout) and SIGHUP (a closed terminal) end a capture as Ctrl+C does: the file
// closed and playable with the frames captured, status 1, and nothing else left (the sound track
// never had a name). While a capture runs, a second one to the same file is refused before it
// draws (tried beside the first capture only: the refusal does not hang on the signal to come).
TEST_F(CaptureThreads, SignalsEndItCleanlyAndASecondCaptureOfTheFileIsRefused) {
    // Two minutes with music: far more frames than are drawn before the signal arrives, and a
    // sound track to stage.
    constexpr std::uint64_t lengthMs = 120000;
    constexpr std::uint64_t frames = lengthMs / frameMs;
    makeData(lengthMs, 5000);
    std::filesystem::create_directories(dir_.file("second"));
    const struct {
        std::string file;
        int signal;
    } cases[] = {{"term.mp4", SIGTERM}, {"hup.mp4", SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        start({"--capture", c.file, "-w", "32x18", "-m", "0", "--fps", std::to_string(fps)},
              systemPath());
        ASSERT_TRUE(eventually(
            [&] {
                return errors().find("capture: 10 %") != std::string::npos || !player_->running();
            },
            captureTimeout))
            << errors();
        player_->freeze();
        EXPECT_EQ(namesIn("tmp"), std::vector<std::string>{});
        EXPECT_TRUE(std::filesystem::exists(dir_.file(c.file + ".part")));
        if (&c == &cases[0]) {
            PlayerProcess second(dir_.file("second"), {"--capture", "../" + c.file, "-w", "32x18"},
                                 environment(systemPath()));
            EXPECT_EQ(second.exitCode(captureTimeout), 1);
            EXPECT_EQ(second.standardError(), "capture failed:\n../" + c.file +
                                                  ": another capture is writing this file (../" +
                                                  c.file + ".part)\n");
        }
        player_->signal(c.signal);
        player_->thaw();
        EXPECT_EQ(player_->exitCode(captureTimeout), 1) << errors();
        const std::string count = framesWhenStopped(frames, c.file);
        ASSERT_FALSE(count.empty());
        EXPECT_EQ(probe(c.file, "v:0", "nb_read_frames"), count);
        EXPECT_EQ(probe(c.file, "a:0", "codec_name"), "aac");
        EXPECT_LT(std::atoll(count.c_str()), static_cast<long long>(frames)) << count;
    }
    EXPECT_EQ(namesIn(""),
              (std::vector<std::string>{"data.ky", "hup.mp4", "player.err", "player.out", "second",
                                        "src", "term.mp4", "tmp"}));
    EXPECT_EQ(namesIn("tmp"), std::vector<std::string>{});
}

// "nohup player --capture ...": a signal ignored when the program starts stays ignored, and the
// capture runs to its end.
TEST_F(Capture, ASignalIgnoredAtTheStartStaysIgnored) {
    // Twelve seconds: frames enough that the signal comes while the capture runs.
    makeData(12000, 5000, false);
    // The player inherits the ignored signal as a program started by nohup does.
    const auto previous = ::signal(SIGHUP, SIG_IGN);
    start({"--capture", "nohup.mp4", "-w", "32x18", "-m", "0", "--fps", std::to_string(fps)},
          systemPath());
    ::signal(SIGHUP, previous);
    ASSERT_TRUE(eventually(
        [&] { return errors().find("capture: 10 %") != std::string::npos || !player_->running(); },
        captureTimeout))
        << errors();
    player_->freeze();
    player_->signal(SIGHUP);
    player_->thaw();
    EXPECT_EQ(player_->exitCode(captureTimeout), 0) << errors();
    EXPECT_NE(errors().find("capture: 300 frames written to nohup.mp4\n"), std::string::npos)
        << errors();
}

// A capture stopped with --overwrite leaves the older, complete FILE as it was and keeps its
// frames as FILE.part; a folder or file that appears at FILE during a capture is never replaced,
// the capture kept as FILE.part. Each is said.
TEST_F(Capture, WhatTakesTheNameIsKeptAndSoIsTheCapture) {
    // Two minutes: far more frames than are drawn before the signal arrives.
    constexpr std::uint64_t lengthMs = 120000;
    constexpr std::uint64_t frames = lengthMs / frameMs;
    makeData(lengthMs, 5000, false);
    const std::string old = "an older capture";
    dir_.write("old.mp4", old);
    const struct {
        std::string file;
        std::vector<std::string> options;
        std::string appearing; // "folder", "file" or none
        std::string elsewhere;
    } cases[] = {
        {"old.mp4",
         {"--overwrite"},
         "",
         "; old.mp4 is left as it was: --overwrite replaces it with a whole capture only"},
        {"folder.mp4",
         {},
         "folder",
         "; folder.mp4 appeared during the capture and is left as it is"},
        {"file.mp4",
         {"--overwrite"},
         "file",
         "; file.mp4 appeared during the capture and is left as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> arguments = {"--capture", c.file, "-w",    "32x18",
                                              "-m",        "0",    "--fps", std::to_string(fps)};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        start(arguments, systemPath());
        ASSERT_TRUE(eventually(
            [&] {
                return errors().find("capture: 10 %") != std::string::npos || !player_->running();
            },
            captureTimeout))
            << errors();
        if (c.appearing == "folder")
            std::filesystem::create_directories(dir_.file(c.file));
        else if (c.appearing == "file")
            dir_.write(c.file, old);
        player_->interrupt();
        EXPECT_EQ(player_->exitCode(captureTimeout), 1) << errors();
        const std::string count = framesWhenStopped(frames, c.file + ".part", c.elsewhere);
        ASSERT_FALSE(count.empty());
        EXPECT_EQ(probe(c.file + ".part", "v:0", "nb_read_frames"), count);
        if (c.appearing == "folder")
            EXPECT_TRUE(std::filesystem::is_directory(dir_.file(c.file)));
        else
            EXPECT_EQ(PlayerProcess::fileText(dir_.file(c.file)), old);
    }
}

// The centres of the frames ffmpeg decodes from input (a video, or numbered PNG files) through
// filter into 8-bit RGB: one colour a frame, at most frames of them.
std::vector<Colour> frameCentres(const std::string& input, const std::string& filter, int width,
                                 int height, std::size_t frames) {
    const auto frameBytes = static_cast<std::size_t>(width * height * 3);
    const std::vector<unsigned char> rgb =
        commandOutput("ffmpeg -v error -i " + quoted(input) + " -map 0:v -vf " + filter +
                          ",format=rgb24 -f rawvideo - 2>/dev/null",
                      frameBytes * frames);
    std::vector<Colour> centres;
    const std::size_t centre = static_cast<std::size_t>(((height / 2) * width + width / 2) * 3);
    for (std::size_t at = 0; at + frameBytes <= rgb.size(); at += frameBytes)
        centres.push_back({rgb[at + centre], rgb[at + centre + 1], rgb[at + centre + 2]});
    return centres;
}

// What ffprobe says of a file in one call: the entries of a stream ("v:0", "a:0") and the format's
// title, by name ("color_space", "TAG:title").
std::map<std::string, std::string> probeFields(const std::string& path, const std::string& stream,
                                               const std::string& entries) {
    std::istringstream text(commandText(
        "ffprobe -v error -count_frames -select_streams " + stream + " -show_entries stream=" +
        entries + ":format_tags=title -of default=noprint_wrappers=1 " + quoted(path) + " 2>&1"));
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(text, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

struct ContainerCase {
    const char* file;
    const char* rate;    // as --fps is given
    const char* quality; // --crf, or empty
    const char* videoCodec;
    const char* soundCodec;
    const char* soundRate;
};

// Every container holds BT.709 pictures tagged so, which ffmpeg reads back as the PNG frames'
// colours; the NTSC rate as its exact fraction with the frames of the span at their times; the
// quality asked for; the production's title.
TEST_F(CaptureOutput, VideosShowTheFramesColoursAtExactRatesInEveryContainer) {
    // A second in blocks of a quarter: red, green, yellow, blue; at 29.97 fps 30 frames, frame 7
    // at 233 ms the last of the first block, frame 8 at 266 ms the first of the second.
    constexpr std::uint64_t lengthMs = 1000;
    constexpr std::uint64_t blockMs = 250;
    constexpr std::size_t frames = 30;
    makeData(lengthMs, blockMs);
    start({"--capture-frames", "frames", "-w", "64x36", "-m", "0", "--fps", "29.97"}, systemPath());
    ASSERT_EQ(player_->exitCode(captureTimeout), 0) << errors();
    EXPECT_TRUE(std::filesystem::exists(framePath(frames - 1)));
    EXPECT_FALSE(std::filesystem::exists(framePath(frames)));
    const std::vector<Colour> pngs =
        frameCentres(dir_.file("frames/frame_%06d.png"), "null", 64, 36, frames);
    ASSERT_EQ(pngs.size(), frames);
    EXPECT_TRUE(near(pngs[7], frameColour(0), 0)) << pngs[7];
    EXPECT_TRUE(near(pngs[8], frameColour(1), 0)) << pngs[8];
    EXPECT_TRUE(near(pngs[29], frameColour(3), 0)) << pngs[29];

    for (const ContainerCase& c :
         {ContainerCase{"capture.mp4", "30000/1001", "23", "h264", "aac", "44100"},
          ContainerCase{"capture.webm", "29.97", "", "vp9", "opus", "48000"}}) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> arguments = {"--capture", c.file, "-w",    "64x36",
                                              "-m",        "0",    "--fps", c.rate};
        if (c.quality[0] != '\0')
            arguments.insert(arguments.end(), {"--crf", c.quality});
        start(arguments, systemPath());
        ASSERT_EQ(player_->exitCode(captureTimeout), 0) << errors();
        std::map<std::string, std::string> video =
            probeFields(dir_.file(c.file), "v:0",
                        "codec_name,pix_fmt,nb_read_frames,r_frame_rate,color_range,color_space,"
                        "color_transfer,color_primaries,start_time");
        // The first picture and the first sound (once the encoder's own leading samples are
        // skipped) start together.
        EXPECT_EQ(video["start_time"], "0.000000");
        EXPECT_EQ(commandText("ffprobe -v error -select_streams a:0 -show_entries frame=pts_time "
                              "-of csv=p=0 " +
                              quoted(dir_.file(c.file)) + " 2>&1 | head -n 1"),
                  "0.000000\n");
        EXPECT_EQ(video["codec_name"], c.videoCodec);
        EXPECT_EQ(video["pix_fmt"], "yuv420p");
        EXPECT_EQ(video["nb_read_frames"], std::to_string(frames));
        EXPECT_EQ(video["r_frame_rate"], "30000/1001");
        EXPECT_EQ(video["color_range"], "tv");
        EXPECT_EQ(video["color_space"], "bt709");
        EXPECT_EQ(video["color_transfer"], "bt709");
        EXPECT_EQ(video["color_primaries"], "bt709");
        EXPECT_EQ(video["TAG:title"], "capture");
        std::map<std::string, std::string> sound =
            probeFields(dir_.file(c.file), "a:0", "codec_name,sample_rate,duration");
        EXPECT_EQ(sound["codec_name"], c.soundCodec);
        EXPECT_EQ(sound["sample_rate"], c.soundRate);
        // The sound lasts as long as the 30 pictures, 30 * 1001 / 30000 s, to the sample (WebM
        // notes no duration of a stream).
        if (c.soundCodec == std::string("aac")) {
            EXPECT_EQ(sound["duration"], "1.000998");
        }

        // Read as the tags say (matrix and range), with exact rounding.
        const std::vector<Colour> seen = frameCentres(
            dir_.file(c.file),
            "scale=in_color_matrix=" + video["color_space"] + ":in_range=" + video["color_range"] +
                ":flags=accurate_rnd+full_chroma_int",
            64, 36, frames);
        ASSERT_EQ(seen.size(), frames);
        for (std::size_t n = 0; n < frames; ++n)
            EXPECT_TRUE(near(seen[n], pngs[n], 2))
                << "frame " << n << ": seen " << seen[n] << ", in the PNG " << pngs[n];
    }
    // x264 notes its settings in the stream: the quality asked for.
    EXPECT_NE(PlayerProcess::fileText(dir_.file("capture.mp4")).find("crf=23.0"),
              std::string::npos);
}

// Names reach ffmpeg as files whatever they look like, and are printed with their control bytes
// escaped; nothing is replaced unless --overwrite is given, and every refusal comes before the
// first frame.
TEST_F(Capture, AnyNameIsAFileAndNothingIsReplacedUnlessAsked) {
    makeData(400, 100, false);
    const std::vector<std::string> small = {"-w", "32x18", "-m", "0", "--fps", "25"};
    const auto capture = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), small.begin(), small.end());
        start(arguments, systemPath());
        return player_->exitCode(captureTimeout);
    };
    const std::string old = "an older capture";
    dir_.write("-x.mp4", old);
    {
        SCOPED_TRACE("an existing file is refused before drawing");
        EXPECT_EQ(capture({"--capture", "-x.mp4"}), 1);
        EXPECT_NE(errors().find("capture failed:\n-x.mp4: the file exists (--overwrite replaces "
                                "it)\n"),
                  std::string::npos)
            << errors();
        EXPECT_EQ(PlayerProcess::fileText(dir_.file("-x.mp4")), old);
        EXPECT_FALSE(std::filesystem::exists(dir_.file("-x.mp4.part")));
    }
    {
        SCOPED_TRACE("a name like an option, replaced as asked");
        EXPECT_EQ(capture({"--overwrite", "--capture", "-x.mp4"}), 0) << errors();
        EXPECT_EQ(probe("-x.mp4", "v:0", "nb_read_frames"), "10");
    }
    {
        SCOPED_TRACE("a name like a protocol, with a line feed");
        EXPECT_EQ(capture({"--capture", "take2:fi\nnal.mp4"}), 0) << errors();
        EXPECT_NE(errors().find("capture: 10 frames written to take2:fi\\x0Anal.mp4\n"),
                  std::string::npos)
            << errors();
        EXPECT_EQ(probe("take2:fi\nnal.mp4", "v:0", "nb_read_frames"), "10");
    }
    {
        SCOPED_TRACE("a name the file system refuses");
        const std::string name = std::string(300, 'n') + ".mp4";
        EXPECT_EQ(capture({"--capture", name}), 1);
        EXPECT_NE(errors().find(": cannot be written: File name too long\n"), std::string::npos)
            << errors();
        EXPECT_EQ(errors().find("capture: "), std::string::npos) << errors();
    }
    {
        SCOPED_TRACE("the longest name a file may have: its staging name is cut to fit");
        const std::string name = std::string(251, 'n') + ".mp4";
        EXPECT_EQ(capture({"--capture", name}), 0) << errors();
        EXPECT_EQ(probe(name, "v:0", "nb_read_frames"), "10");
    }
    {
        SCOPED_TRACE("a link of the staging name: nothing is followed");
        dir_.write("other.txt", old);
        std::filesystem::create_symlink("other.txt", dir_.file("sl.mp4.part"));
        EXPECT_EQ(capture({"--capture", "sl.mp4"}), 1);
        EXPECT_NE(errors().find("capture failed:\nsl.mp4.part: the file exists, and a capture of "
                                "sl.mp4 is written under this name (remove or rename it)\n"),
                  std::string::npos)
            << errors();
        EXPECT_EQ(PlayerProcess::fileText(dir_.file("other.txt")), old);
        EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("sl.mp4.part")));
        EXPECT_FALSE(std::filesystem::exists(dir_.file("sl.mp4")));
    }
    {
        SCOPED_TRACE("a folder of the video's name");
        std::filesystem::create_directories(dir_.file("folder.mkv"));
        EXPECT_EQ(capture({"--overwrite", "--capture", "folder.mkv"}), 1);
        EXPECT_NE(errors().find("capture failed:\nfolder.mkv: is a folder\n"), std::string::npos)
            << errors();
    }

    // A folder holding an older and longer capture's frames.
    std::filesystem::create_directories(dir_.file("frames"));
    for (std::uint64_t n = 0; n < 20; ++n)
        dir_.write("frames/" + Kyed::pngFrameName(n), old);
    dir_.write("frames/notes.txt", old);
    dir_.write("frames/sound.wav", old);
    {
        SCOPED_TRACE("frames are kept");
        EXPECT_EQ(capture({"--capture-frames", "frames"}), 1);
        EXPECT_NE(errors().find("capture failed:\nframes: the folder holds a capture's frames "
                                "(--overwrite replaces them)\n"),
                  std::string::npos)
            << errors();
        EXPECT_EQ(PlayerProcess::fileText(framePath(0)), old);
        EXPECT_EQ(PlayerProcess::fileText(framePath(19)), old);
        EXPECT_EQ(PlayerProcess::fileText(dir_.file("frames/sound.wav")), old);
    }
    {
        SCOPED_TRACE("frames are replaced, none of the old ones left");
        EXPECT_EQ(capture({"--capture-frames", "frames", "--overwrite"}), 0) << errors();
        EXPECT_NE(PlayerProcess::fileText(framePath(9)), old);
        EXPECT_FALSE(std::filesystem::exists(framePath(10)));
        EXPECT_FALSE(std::filesystem::exists(framePath(19)));
        // A production without music: the old sound is not left beside the new frames.
        EXPECT_FALSE(std::filesystem::exists(dir_.file("frames/sound.wav")));
        EXPECT_EQ(PlayerProcess::fileText(dir_.file("frames/notes.txt")), old);
    }
}

} // namespace

} // namespace capture_program_test
