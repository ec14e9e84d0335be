#include "player/capture/ffmpeg_process.h"

#include "player/capture/anonymous_file.h"
#include "player/capture/wav_file_writer.h"
#include "tests/player/capture/capture_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ffmpeg_process_test {

namespace {

using CaptureTest::errorOf;

TEST(FfmpegProcess, TheProgramIsFoundOnThePathOrNot) {
    ScratchDirectory dir;
    std::filesystem::create_directories(dir.file("bin"));
    std::filesystem::create_directories(dir.file("plain"));
    ASSERT_TRUE(CaptureTest::writeProgram(dir, "bin/tool", "#!/bin/sh\n"));
    dir.write("plain/tool", "not executable\n");
    {
        ScopedEnvironment path("PATH", dir.file("nothing") + ":" + dir.file("plain") + ":" +
                                           dir.file("bin"));
        EXPECT_EQ(Kyed::findOnPath("tool"), dir.file("bin") + "/tool");
        EXPECT_EQ(Kyed::findOnPath("ffmpeg-that-is-not"), "");
    }
    {
        ScopedEnvironment path("PATH", dir.file("plain"));
        EXPECT_EQ(Kyed::findOnPath("tool"), "");
    }
    // An empty entry, first, between two others or last, is the current folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.file("bin"));
    for (const std::string& entries :
         {":" + dir.file("plain"), dir.file("plain") + "::" + dir.file("nothing"),
          dir.file("plain") + ":"}) {
        SCOPED_TRACE(entries);
        ScopedEnvironment path("PATH", entries);
        EXPECT_EQ(Kyed::findOnPath("tool"), "./tool");
    }
    std::filesystem::current_path(previous);
}

TEST(FfmpegProcess, TheInputReachesTheProgramAndItsEndIsWaitedFor) {
    ScratchDirectory dir;
    const std::string out = dir.file("copy");
    Kyed::FfmpegProcess process("/bin/sh", {"sh", "-c", "cat > '" + out + "'"});
    const std::string text(100000, 'x');
    process.write(text.data(), text.size());
    process.finish();
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              text);
}

// The sound track's way to ffmpeg: a file without a name in the temporary folder, written through
// a WAV writer of its descriptor, reaches the program as /dev/fd/3, whole, and leaves nothing in
// the folder.
TEST(FfmpegProcess, AFileWithoutANameReachesTheProgramAsDescriptorThree) {
    ScratchDirectory dir;
    std::filesystem::create_directories(dir.file("tmp"));
    ScopedEnvironment temporary("TMPDIR", dir.file("tmp"));
    const int file = Kyed::makeAnonymousFile("a test");
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp")));
    {
        Kyed::WavFileWriter wav(file, "the test's file", 8000, 1);
        const std::vector<std::int16_t> samples(5000, 0x0107);
        wav.write(samples.data(), samples.size());
        wav.finish();
    }
    const std::string out = dir.file("copy");
    Kyed::FfmpegProcess process("/bin/sh", {"sh", "-c", "cat /dev/fd/3 > '" + out + "'"}, {file});
    process.finish();
    ::close(file);
    std::ifstream in(out, std::ios::binary);
    const std::string copy{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(copy.size(), 44u + 10000);
    EXPECT_EQ(copy.substr(0, 4), "RIFF");
    std::string samples;
    for (int n = 0; n < 5000; ++n)
        samples += "\x07\x01";
    EXPECT_TRUE(copy.substr(44) == samples);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp")));
}

// Inherited files reach the program at their places (the first at 3, the second at 4) wherever
// they are: on each other's numbers (the staging file at 3 and the sound track above it, as where
// the player's standard input is closed: none may be overwritten before it is placed), each on its
// own number already (a dup2 onto its own number would leave it closed on exec), or above a free
// 3 and 4.
TEST(FfmpegProcess, InheritedFilesReachTheirPlacesWhereverTheyAre) {
    ScratchDirectory dir;
    dir.write("first", "first");
    dir.write("second", "second");
    const struct {
        const char* what;
        int first;
        int second;
    } cases[] = {{"on each other's numbers", 4, 3},
                 {"each on its own number", 3, 4},
                 {"above a free 3 and 4", 5, 6}};
    // The test's own 3 to 6, if open, are put aside and given back.
    const int numbers[] = {3, 4, 5, 6};
    int saved[4];
    for (int i = 0; i < 4; ++i)
        saved[i] = ::fcntl(numbers[i], F_DUPFD_CLOEXEC, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int number : numbers)
            ::close(number);
        for (const auto& [name, number] : {std::pair{"first", c.first}, {"second", c.second}}) {
            const int file = ::open(dir.file(name).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(file, 0);
            if (file != number) {
                ASSERT_EQ(::dup3(file, number, O_CLOEXEC), number);
                ::close(file);
            }
        }
        const std::string out = dir.file("seen");
        {
            Kyed::FfmpegProcess process("/bin/sh",
                                        {"sh", "-c", "cat /dev/fd/3 /dev/fd/4 > '" + out + "'"},
                                        {c.first, c.second});
            process.finish();
        }
        std::ifstream in(out, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  "firstsecond");
    }
    for (int i = 0; i < 4; ++i) {
        if (saved[i] >= 0) {
            ::dup3(saved[i], numbers[i], O_CLOEXEC);
            ::close(saved[i]);
        } else {
            ::close(numbers[i]);
        }
    }
}

TEST(FfmpegProcess, AFailedProgramIsReportedWithItsOwnMessage) {
    // A writer whose reader has gone gets EPIPE, as the capture sets it.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    {
        Kyed::FfmpegProcess process("/bin/sh",
                                    {"sh", "-c", "echo 'No space left on device' >&2; exit 1"});
        EXPECT_EQ(errorOf([&] { process.finish(); }),
                  "ffmpeg failed (exit status 1):\nNo space left on device");
    }
    {
        // It ends without reading: the writes fail once the pipe's buffer is full.
        Kyed::FfmpegProcess process("/bin/sh", {"sh", "-c", "echo 'Invalid argument' >&2; exit 2"});
        const std::vector<char> frame(1 << 20, 0);
        const std::string error = errorOf([&] {
            for (int n = 0; n < 64; ++n)
                process.write(frame.data(), frame.size());
        });
        EXPECT_EQ(error.rfind("ffmpeg failed (exit status 2):\n", 0), 0u) << error;
        EXPECT_NE(error.find("Invalid argument"), std::string::npos) << error;
    }
    {
        // Killed while it reads: its end is told, not the broken pipe it leaves.
        Kyed::FfmpegProcess process("/bin/sh", {"sh", "-c", "head -c 1000 >/dev/null; kill -9 $$"});
        const std::vector<char> frame(1 << 20, 0);
        const std::string error = errorOf([&] {
            for (int n = 0; n < 64; ++n)
                process.write(frame.data(), frame.size());
        });
        EXPECT_EQ(error, "ffmpeg failed (killed by signal 9, Killed)");
    }
    ::signal(SIGPIPE, previous);
}

} // namespace

} // namespace ffmpeg_process_test
