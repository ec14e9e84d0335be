// The host's files on Windows: regular files only, with their sizes and modification times.

#include "base/direct_file_system.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

namespace direct_file_system_test {

namespace {

// The size is 10 + 2 + 6 = 18 bytes. A stream in text mode would turn the CR LF into one character
// and return 17.
TEST(WindowsFiles, RegularFilesReadWithTheirSize) {
    ScratchDirectory dir;
    dir.write("a.txt", "first line\r\nsecond");
    Kyen::DirectFileSystem files;
    std::size_t size = 0;
    auto stream = files.openRead(dir.file("a.txt").c_str(), &size);
    ASSERT_TRUE(stream);
    EXPECT_EQ(size, 18u);
    EXPECT_EQ(readAll(*stream), "first line\r\nsecond");
}

// The size pointer may be null when the caller does not want the size. A directory is refused for
// writing as well as for reading.
TEST(WindowsFiles, DirectoriesDevicesAndMissingFilesDoNotOpen) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    EXPECT_FALSE(files.openRead(dir.path().string().c_str(), nullptr));
    EXPECT_FALSE(files.openRead(dir.file("missing").c_str(), nullptr));
    EXPECT_FALSE(files.openRead("NUL", nullptr));
    EXPECT_FALSE(files.openWrite(dir.path().string().c_str()));
}

TEST(WindowsFiles, WrittenFilesReadBack) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    {
        // The stream lives only in this block, so its bytes are flushed and the file closed before
        // it is opened for reading. The four bytes are ones that text mode would spoil: \n would
        // gain a \r, and 0x1A can end a read.
        auto out = files.openWrite(dir.file("out.bin").c_str());
        ASSERT_TRUE(out);
        *out << std::string("\0\n\r\x1a", 4);
    }
    std::size_t size = 0;
    auto in = files.openRead(dir.file("out.bin").c_str(), &size);
    ASSERT_TRUE(in);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(readAll(*in), std::string("\0\n\r\x1a", 4));
}

// Times are nanoseconds since 1970: 1700000000 seconds become 1.7e18, which fits a signed 64-bit
// number. A missing file gives 0 and not an error, while a directory has a time of its own.
TEST(WindowsFiles, ModificationTimesCountFromTheUnixEpoch) {
    ScratchDirectory dir;
    dir.write("stamped.txt", "x", 1700000000);
    Kyen::DirectFileSystem files;
    EXPECT_EQ(files.modifiedTime(dir.file("stamped.txt").c_str()), 1700000000LL * 1000000000);
    EXPECT_GT(files.modifiedTime(dir.path().string().c_str()), 0);
    EXPECT_EQ(files.modifiedTime(dir.file("missing").c_str()), 0);
}

} // namespace

} // namespace direct_file_system_test
