#include "player/capture/png_frame_files.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace png_frame_files_test {

namespace {

// The RGB bytes of a picture file as ImageMagick decodes it, rows top first.
std::vector<unsigned char> decodedRgb(const std::string& path, std::size_t size) {
    std::vector<unsigned char> bytes(size + 1);
    FILE* pipe = ::popen(("convert '" + path + "' -depth 8 rgb:- 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return {};
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), pipe));
    ::pclose(pipe);
    return bytes;
}

TEST(PngFrameFiles, FramesAreNumberedFilesOfTheirPixelsTopRowFirst) {
    EXPECT_EQ(Kyed::pngFrameName(0), "frame_000000.png");
    EXPECT_EQ(Kyed::pngFrameName(123), "frame_000123.png");
    EXPECT_EQ(Kyed::pngFrameName(12345678), "frame_12345678.png");
    for (const char* name : {"frame_000000.png", "frame_12345678.png"})
        EXPECT_TRUE(Kyed::isPngFrameName(name)) << name;
    for (const char* name : {"frame_00000.png", "frame_00000a.png", "frame_000000.PNG",
                             "frame_000000.png.txt", "xframe_000000.png", "sound.wav", ""})
        EXPECT_FALSE(Kyed::isPngFrameName(name)) << name;

    ScratchDirectory dir;
    constexpr int width = 3;
    constexpr int height = 2;
    Kyed::PngFrameFiles files(dir.path().string(), width, height);
    // RGBA, bottom row first, as GL reads it back; every pixel and frame differs.
    std::vector<std::uint8_t> frame(width * height * 4);
    for (int n = 0; n < 2; ++n) {
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<std::uint8_t>(i * 7 + n * 100);
        files.writeFrame(frame.data());
    }
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const std::vector<unsigned char> rgb = decodedRgb(
            dir.file(Kyed::pngFrameName(static_cast<std::uint64_t>(n))), width * height * 3);
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width * height * 3));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t from =
                    static_cast<std::size_t>(((height - 1 - y) * width + x) * 4);
                const std::size_t to = static_cast<std::size_t>((y * width + x) * 3);
                const auto byte = [&](std::size_t i) {
                    return static_cast<std::uint8_t>(i * 7 + n * 100);
                };
                EXPECT_EQ(rgb[to], byte(from));
                EXPECT_EQ(rgb[to + 1], byte(from + 1));
                EXPECT_EQ(rgb[to + 2], byte(from + 2));
            }
        }
    }
}

TEST(PngFrameFiles, AFolderThatIsGoneIsNamedInTheError) {
    ScratchDirectory dir;
    Kyed::PngFrameFiles files(dir.file("gone"), 2, 2);
    const std::vector<std::uint8_t> frame(16, 0);
    try {
        files.writeFrame(frame.data());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  dir.file("gone") +
                      "/frame_000000.png: cannot be written: No such file or directory");
    }
}

// A file system with no room left, as a file size limit makes one for this process: the frame's
// file fails part-way and is removed, so that no cut-off picture is taken for a frame.
TEST(PngFrameFiles, AFrameThatCannotBeWrittenWholeLeavesNoFile) {
    ScratchDirectory dir;
    constexpr int side = 64;
    // Pixels that do not compress: the file is several times the limit.
    std::vector<std::uint8_t> frame(side * side * 4);
    std::uint32_t noise = 12345;
    for (std::uint8_t& byte : frame) {
        noise = noise * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(noise >> 24);
    }
    Kyed::PngFrameFiles files(dir.path().string(), side, side);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 4096;
    // Past the limit a write fails with EFBIG instead of the process being ended by SIGXFSZ.
    const sighandler_t previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    try {
        files.writeFrame(frame.data());
    } catch (const std::runtime_error& failure) {
        error = failure.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);
    const std::string name = dir.file(Kyed::pngFrameName(0));
    // The system's reason, as a full disk's "No space left on device", not libpng's own.
    EXPECT_EQ(error, name + ": cannot be written: " + std::strerror(EFBIG));
    EXPECT_FALSE(std::filesystem::exists(name));
}

// A frame's file is made new: a file or a link of its name is neither written over nor followed.
TEST(PngFrameFiles, AFileOfAFramesNameIsLeftAlone) {
    ScratchDirectory dir;
    dir.write("other.txt", "the user's");
    std::filesystem::create_symlink(dir.file("other.txt"), dir.file(Kyed::pngFrameName(0)));
    const std::vector<std::uint8_t> frame(4 * 4 * 4, 0x80);
    Kyed::PngFrameFiles files(dir.path().string(), 4, 4);
    std::string error;
    try {
        files.writeFrame(frame.data());
    } catch (const std::runtime_error& failure) {
        error = failure.what();
    }
    EXPECT_EQ(error, dir.file(Kyed::pngFrameName(0)) + ": cannot be written: File exists");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(Kyed::pngFrameName(0))));
    std::ifstream in(dir.file("other.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's");
}

} // namespace

} // namespace png_frame_files_test
