/*
 * Runs Kyen::DirectFileSystem against real files on a POSIX host: opening with a size, refusing
 * whatever is not a regular file, truncating on write, and modification stamps in which 0 means
 * absent. Each test makes its own ScratchDirectory and builds its paths with dir.file, so the
 * tests do not depend on each other's files.
 */
#include "base/direct_file_system.h"
#include "base/file_system.h"

#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace direct_file_system_test {

namespace {

namespace fs = std::filesystem;

TEST(DirectFileSystem, OpensRegularFilesWithTheirSize) {
    ScratchDirectory dir;
    // The length 9 counts the NUL in the middle; without it the string would end after "head".
    dir.write("data.bin", std::string("head\0tail", 9));
    dir.write("empty", "");
    Kyen::DirectFileSystem host;

    std::size_t size = 0;
    auto stream = host.openRead(dir.file("data.bin").c_str(), &size);
    ASSERT_TRUE(stream);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(readAll(*stream), std::string("head\0tail", 9));

    // The size is optional: a null pointer must not stop the file from opening.
    EXPECT_TRUE(host.openRead(dir.file("data.bin").c_str(), nullptr));

    // An empty file must give an empty vector, which callers can tell from the null of a failed
    // read.
    auto empty = readFile(dir.file("empty").c_str(), host);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(DirectFileSystem, OpensNothingButRegularFiles) {
    ScratchDirectory dir;
    fs::create_directory(dir.file("subdir"));
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Holding the FIFO open for reading and writing keeps a faulty open from blocking the test:
    // it would then return a stream instead of hanging.
    const int fifoHolder = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifoHolder, 0);

    // Covers a directory with and without a trailing slash, a FIFO, a device, a missing file and
    // the empty name.
    const std::string names[] = {dir.file("subdir"), dir.file("subdir") + "/", fifo,
                                 "/dev/null",        dir.file("missing"),      ""};
    Kyen::DirectFileSystem host;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // An arbitrary start value: finding it unchanged afterwards shows that a refused open
        // leaves the caller's size alone.
        std::size_t size = 777;
        EXPECT_FALSE(host.openRead(name.c_str(), &size));
        EXPECT_FALSE(host.openRead(name.c_str(), nullptr));
        EXPECT_EQ(size, 777u);
        EXPECT_FALSE(readFile(name.c_str(), host));
    }
    EXPECT_FALSE(host.openRead(nullptr, nullptr));
    ::close(fifoHolder);
}

TEST(DirectFileSystem, WritesTruncatingAndRefusesImpossiblePaths) {
    ScratchDirectory dir;
    dir.write("out.txt", "old and long contents");
    Kyen::DirectFileSystem host;

    {
        // The inner scope destroys the stream, which flushes and closes the file before it is read
        // back.
        auto out = host.openWrite(dir.file("out.txt").c_str());
        ASSERT_TRUE(out);
        *out << "new";
    }
    auto data = readFile(dir.file("out.txt").c_str(), host);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "new");

    fs::create_directory(dir.file("subdir"));
    // A missing parent directory is not created on the way, and a directory cannot be opened as a
    // file.
    const std::string refused[] = {dir.file("no-such-dir/out.txt"), dir.file("subdir"), ""};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(host.openWrite(name.c_str()));
    }
    EXPECT_FALSE(host.openWrite(nullptr));
}

TEST(DirectFileSystem, ModifiedTimeIsZeroWhenAbsentAndFollowsChanges) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem host;
    const std::string path = dir.file("stamped");
    EXPECT_EQ(host.modifiedTime(path.c_str()), 0);
    EXPECT_EQ(host.modifiedTime(""), 0);
    EXPECT_EQ(host.modifiedTime(nullptr), 0);

    dir.write("stamped", "x");
    // utimes takes the access time and then the modification time, each as seconds and
    // microseconds. Setting them outright keeps the test independent of the clock.
    const timeval first[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimes(path.c_str(), first), 0);
    const std::int64_t before = host.modifiedTime(path.c_str());
    EXPECT_GT(before, 0);

    // A change within the same second still gives a different stamp.
    const timeval later[2] = {{1000, 500}, {1000, 500}};
    ASSERT_EQ(::utimes(path.c_str(), later), 0);
    EXPECT_GT(host.modifiedTime(path.c_str()), before);

    // A file stamped at the epoch is still present.
    const timeval epoch[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(::utimes(path.c_str(), epoch), 0);
    // The plain time would be 0 here, the value reserved for absent files, so the stamp has to
    // differ from it.
    EXPECT_GT(host.modifiedTime(path.c_str()), 0);
}

} // namespace

} // namespace direct_file_system_test
