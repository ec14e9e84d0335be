#include "player/capture/ffmpeg_process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace ffmpeg_process_test {

namespace {

// The message of the std::runtime_error that call throws; empty when it throws none.
template <class Call> std::string errorOf(Call call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

TEST(FfmpegProcess, TheProgramIsFoundOnThePathOrNot) {
    ScratchDirectory dir;
    std::filesystem::create_directories(dir.file("bin"));
    std::filesystem::create_directories(dir.file("plain"));
    dir.write("bin/tool", "#!/bin/sh\n");
    dir.write("plain/tool", "not executable\n");
    ASSERT_EQ(std::system(("chmod +x '" + dir.file("bin/tool") + "'").c_str()), 0);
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
        EXPECT_EQ(error.rfind("ffmpeg failed (", 0), 0u) << error;
        EXPECT_NE(error.find("Invalid argument"), std::string::npos) << error;
    }
    ::signal(SIGPIPE, previous);
}

} // namespace

} // namespace ffmpeg_process_test
