#include "player/capture/capture_output.h"

#include "tests/player/capture/capture_test_support.h"
#include "tests/support/read_all.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace capture_output_test {

namespace {

using CaptureTest::errorOf;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return readAll(in);
}

// A scratch folder with an ffmpeg on the path that the video's checks find (nothing here starts
// it), a temporary folder of its own, and a 64x36 video to be captured into it.
struct VideoScene {
    VideoScene() {
        video.videoFile = dir.file("capture.mp4");
        video.width = 64;
        video.height = 36;
    }

    // Written before the path is changed: the writing looks for chmod on the path.
    static bool writeStandIns(const ScratchDirectory& dir) {
        std::filesystem::create_directories(dir.file("bin"));
        std::filesystem::create_directories(dir.file("tmp"));
        if (!CaptureTest::writeProgram(dir, "bin/ffmpeg", "#!/bin/sh\nexit 1\n"))
            throw std::runtime_error("cannot write the ffmpeg stand-in");
        return true;
    }

    ScratchDirectory dir;
    bool standInsWritten = writeStandIns(dir);
    ScopedEnvironment path{"PATH", dir.file("bin")};
    ScopedEnvironment temporary{"TMPDIR", dir.file("tmp")};
    Kyed::CaptureRequest video;
};

// While a capture's output exists, a second one to the same file or folder is refused, and the
// refused one leaves the first one's partial file and frames alone, even when asked to overwrite;
// once the first has gone, the name is free again, and an unfinished video leaves nothing behind.
TEST(CaptureOutput, ASecondCaptureToTheSameNameIsRefusedWhileTheFirstRuns) {
    VideoScene scene;
    ScratchDirectory& dir = scene.dir;
    Kyed::CaptureRequest video = scene.video;
    Kyed::CaptureRequest frames;
    frames.framesFolder = dir.file("frames");
    frames.width = 64;
    frames.height = 36;
    Kyed::CaptureRequest overwritingFrames = frames;
    overwritingFrames.overwrite = true;
    const std::string firstFrame = "frames/" + Kyed::pngFrameName(0);
    {
        std::optional<Kyed::CaptureOutput> first(std::in_place, video);
        EXPECT_TRUE(std::filesystem::exists(dir.file("capture.mp4.part")));
        EXPECT_EQ(errorOf([&] { Kyed::CaptureOutput second(video); }),
                  video.videoFile + ": another capture is writing this file (" + video.videoFile +
                      ".part)");
        EXPECT_TRUE(std::filesystem::exists(dir.file("capture.mp4.part")));

        Kyed::CaptureOutput firstFrames(frames);
        dir.write(firstFrame, "the first capture's");
        EXPECT_EQ(errorOf([&] { Kyed::CaptureOutput second(overwritingFrames); }),
                  frames.framesFolder + ": another capture is writing into this folder");
        EXPECT_TRUE(std::filesystem::exists(dir.file(firstFrame)));

        first.reset();
        EXPECT_FALSE(std::filesystem::exists(dir.file("capture.mp4.part")));
        EXPECT_EQ(errorOf([&] { Kyed::CaptureOutput again(video); }), "");
    }
    EXPECT_EQ(errorOf([&] { Kyed::CaptureOutput again(overwritingFrames); }), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file(firstFrame)));
    EXPECT_FALSE(std::filesystem::exists(dir.file("capture.mp4.part")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp")));
}

// H.264 in 4:2:0 takes only even sizes: a video of an odd width or height is refused before
// anything is made.
TEST(CaptureOutput, AVideoOfAnOddSideIsRefused) {
    ScratchDirectory dir;
    const struct {
        std::int32_t width;
        std::int32_t height;
    } table[] = {{64, 37}, {65, 36}, {1, 1}};
    for (const auto& size : table) {
        Kyed::CaptureRequest video;
        video.videoFile = dir.file("capture.mp4");
        video.width = size.width;
        video.height = size.height;
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        EXPECT_EQ(errorOf([&] { Kyed::CaptureOutput output(video); }),
                  "a video of " + name +
                      " cannot be encoded: H.264 in yuv420p needs an even width and height");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The staging file is made new: a file or a link of its name (the user's own, or one a killed
// capture left) is kept as it is and the capture refused before it draws. Unfinished, the output
// removes its own staging file and nothing that took the name meanwhile.
TEST(CaptureOutput, TheStagingFileIsMadeNewAndOnlyItIsRemoved) {
    VideoScene scene;
    ScratchDirectory& dir = scene.dir;
    Kyed::CaptureRequest video = scene.video;
    video.overwrite = true;
    const std::string staging = dir.file("capture.mp4.part");
    const std::string mine = "the user's own";
    dir.write("other.txt", mine);
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        if (link)
            std::filesystem::create_symlink(dir.file("other.txt"), staging);
        else
            dir.write("capture.mp4.part", mine);
        EXPECT_EQ(errorOf([&] { Kyed::CaptureOutput output(video); }),
                  staging + ": the file exists, and a capture of " + video.videoFile +
                      " is written under this name (remove or rename it)");
        EXPECT_EQ(std::filesystem::is_symlink(staging), link);
        EXPECT_EQ(fileText(staging), mine);
        std::filesystem::remove(staging);
    }
    {
        Kyed::CaptureOutput output(video);
        std::filesystem::rename(dir.file("other.txt"), staging);
    }
    EXPECT_EQ(fileText(staging), mine);
}

// Frames stopped before the first one leave nothing the capture made: its sound track, and the
// folder when it made it; a folder that was there stays.
TEST(CaptureOutput, FramesStoppedBeforeTheFirstLeaveNothingTheCaptureMade) {
    ScratchDirectory dir;
    std::filesystem::create_directories(dir.file("there"));
    for (const char* folder : {"new", "there"}) {
        SCOPED_TRACE(folder);
        Kyed::CaptureRequest frames;
        frames.framesFolder = dir.file(folder);
        frames.width = 4;
        frames.height = 4;
        {
            Kyed::CaptureOutput output(frames);
            Kyed::WavFileWriter wav = output.soundTrackWriter(44100, 2, 10);
            const std::int16_t samples[20] = {};
            wav.write(samples, 10);
            wav.finish();
            EXPECT_TRUE(std::filesystem::exists(dir.file(std::string(folder) + "/sound.wav")));
        }
        EXPECT_EQ(std::filesystem::exists(dir.file(folder)), std::string(folder) == "there");
        EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(folder) + "/sound.wav")));
    }
}

struct StagingCase {
    const char* name;
    std::string file;
    std::size_t nameMax;
    std::string staging;
};

// FILE.part beside FILE; a name with no room for the suffix is cut, never inside a character.
TEST(StagingName, IsTheFileAndPartCutToTheLongestName) {
    const std::string longest(255, 'n');
    const std::string accents = std::string(248, 'e') + "\xC3\xA9\xC3\xA9.mp4"; // 256 bytes: é é
    const StagingCase cases[] = {
        {"short", "take.mp4", 255, "take.mp4.part"},
        {"in a folder", "a/b.c/take.mp4", 255, "a/b.c/take.mp4.part"},
        {"fits exactly", std::string(250, 'n'), 255, std::string(250, 'n') + ".part"},
        {"the longest name", "out/" + longest, 255, "out/" + std::string(250, 'n') + ".part"},
        {"cut before a character", accents.substr(0, 255), 255,
         std::string(248, 'e') + "\xC3\xA9.part"},
    };
    for (const StagingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Kyed::stagingName(c.file, c.nameMax), c.staging);
    }
}

// A finished file takes its name only where nothing is: a file or a folder there stays.
TEST(RenameWithoutReplacing, ReplacesNothing) {
    ScratchDirectory dir;
    dir.write("new", "new");
    dir.write("file", "old");
    std::filesystem::create_directories(dir.file("folder"));
    EXPECT_FALSE(Kyed::renameWithoutReplacing(dir.file("new"), dir.file("file")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(Kyed::renameWithoutReplacing(dir.file("new"), dir.file("folder")));
    EXPECT_EQ(fileText(dir.file("file")), "old");
    EXPECT_TRUE(Kyed::renameWithoutReplacing(dir.file("new"), dir.file("free")));
    EXPECT_EQ(fileText(dir.file("free")), "new");
    EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
}

} // namespace

} // namespace capture_output_test
