#include "player/capture/ffmpeg_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ffmpeg_command_test {

namespace {

struct ContainerCase {
    const char* file;
    std::optional<std::string> muxer;
};

const ContainerCase containerCases[] = {
    {"sample.mp4", "mp4"},        {"SAMPLE.MP4", "mp4"},
    {"a/b.c/sample.m4v", "mp4"},  {"sample.mov", "mov"},
    {"x.mkv", "matroska"},        {"x.Mkv", "matroska"},
    {"sample.avi", std::nullopt}, {"sample", std::nullopt},
    {"mp4", std::nullopt},        {"sample.mp4.txt", std::nullopt},
};

TEST(FfmpegCommand, TheContainerFollowsTheExtension) {
    for (const ContainerCase& c : containerCases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Kyed::containerOf(c.file), c.muxer);
    }
    EXPECT_EQ(Kyed::knownVideoExtensions(), ".mp4, .m4v, .mov or .mkv");
}

// The value after the first occurrence of option; empty when absent.
std::string valueOf(const std::vector<std::string>& arguments, const std::string& option,
                    std::size_t from = 0) {
    const auto at =
        std::find(arguments.begin() + static_cast<std::ptrdiff_t>(from), arguments.end(), option);
    return at == arguments.end() || at + 1 == arguments.end() ? std::string() : *(at + 1);
}

TEST(FfmpegCommand, RawFramesInH264Yuv420pAndAacOut) {
    Kyed::VideoEncoding encoding;
    encoding.soundFile = "track.wav";
    encoding.outputFile = "out.mp4.part";
    encoding.muxer = "mp4";
    encoding.width = 1920;
    encoding.height = 1080;
    encoding.fps = 25;
    const std::vector<std::string> arguments = Kyed::ffmpegArguments(encoding);
    EXPECT_EQ(valueOf(arguments, "-f"), "rawvideo");
    EXPECT_EQ(valueOf(arguments, "-pix_fmt"), "rgba");
    EXPECT_EQ(valueOf(arguments, "-s"), "1920x1080");
    EXPECT_EQ(valueOf(arguments, "-framerate"), "25");
    EXPECT_EQ(valueOf(arguments, "-i"), "pipe:0");
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "track.wav"), arguments.end());
    EXPECT_EQ(valueOf(arguments, "-c:v"), "libx264");
    EXPECT_EQ(valueOf(arguments, "-c:a"), "aac");
    EXPECT_EQ(valueOf(arguments, "-vf"), "vflip");
    EXPECT_EQ(valueOf(arguments, "-movflags"), "+faststart");
    // The output's pixel format and container come after the input's.
    const auto output = std::find(arguments.begin(), arguments.end(), "-c:v") - arguments.begin();
    EXPECT_EQ(valueOf(arguments, "-pix_fmt", static_cast<std::size_t>(output)), "yuv420p");
    EXPECT_EQ(valueOf(arguments, "-f", static_cast<std::size_t>(output)), "mp4");
    EXPECT_EQ(arguments.back(), "out.mp4.part");

    encoding.muxer = "matroska";
    EXPECT_EQ(valueOf(Kyed::ffmpegArguments(encoding), "-c:a"), "flac");

    encoding.soundFile.clear();
    const std::vector<std::string> silent = Kyed::ffmpegArguments(encoding);
    EXPECT_EQ(std::find(silent.begin(), silent.end(), "-c:a"), silent.end());
    EXPECT_EQ(std::count(silent.begin(), silent.end(), "-i"), 1);
    EXPECT_EQ(std::find(silent.begin(), silent.end(), "-movflags"), silent.end());
}

} // namespace

} // namespace ffmpeg_command_test
