#include "player/capture/capture_output.h"

#include "tests/player/capture/capture_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace capture_output_test {

namespace {

using CaptureTest::errorOf;

// While a capture's output exists, a second one to the same file or folder is refused, and the
// refused one leaves the first one's partial file and frames alone, even when asked to overwrite;
// once the first has gone, the name is free again, and an unfinished video leaves nothing behind.
// A partial file that no capture holds is a killed one's, and is taken over.
TEST(CaptureOutput, ASecondCaptureToTheSameNameIsRefusedWhileTheFirstRuns) {
    ScratchDirectory dir;
    // The video's checks look for ffmpeg on the path; nothing here starts it.
    std::filesystem::create_directories(dir.file("bin"));
    ASSERT_TRUE(CaptureTest::writeProgram(dir, "bin/ffmpeg", "#!/bin/sh\nexit 1\n"));
    ScopedEnvironment path("PATH", dir.file("bin"));
    std::filesystem::create_directories(dir.file("tmp"));
    ScopedEnvironment temporary("TMPDIR", dir.file("tmp"));

    Kyed::CaptureRequest video;
    video.videoFile = dir.file("capture.mp4");
    video.width = 64;
    video.height = 36;
    Kyed::CaptureRequest frames;
    frames.framesFolder = dir.file("frames");
    frames.width = 64;
    frames.height = 36;
    Kyed::CaptureRequest overwritingFrames = frames;
    overwritingFrames.overwrite = true;
    const std::string firstFrame = "frames/" + Kyed::pngFrameName(0);
    dir.write("capture.mp4.part", "left by a capture that was killed");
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

} // namespace

} // namespace capture_output_test
