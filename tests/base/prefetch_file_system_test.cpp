/*
 * Checks a file system that reads a file into memory when hinted and from then on serves its bytes
 * and modification time from there. The tests rewrite the file after the hint, so an answer shows
 * whether it came from the cache or the disk, and a direct file system supplies the times to
 * compare with. The cache is off until enabled. Names that were never hinted, or could not be
 * opened when hinted, are looked up on the host.
 */
#include "base/prefetch_file_system.h"

#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace prefetch_file_system_test {

namespace {

namespace fs = std::filesystem;

// The contents and reported size of name, or "<null>" when it does not open.
std::string contentsOf(Kyen::FileSystem& files, const std::string& name) {
    std::size_t size = 0;
    auto stream = files.openRead(name.c_str(), &size);
    if (!stream) {
        return "<null>";
    }
    std::string contents = readAll(*stream);
    // The reported size must match the bytes delivered, including any NUL among them.
    EXPECT_EQ(size, contents.size()) << name;
    return contents;
}

TEST(PrefetchFileSystem, WithTheCacheOffReadsTheHostFileEachTime) {
    ScratchDirectory dir;
    const std::string path = dir.file("a.txt");
    dir.write("a.txt", "first", 1000);
    Kyar::PrefetchFileSystem files;
    Kyen::DirectFileSystem host;

    files.prefetch(path.c_str());
    EXPECT_EQ(contentsOf(files, path), "first");
    EXPECT_EQ(files.modifiedTime(path.c_str()), host.modifiedTime(path.c_str()));

    dir.write("a.txt", "second", 2000);
    files.prefetch(path.c_str());
    EXPECT_EQ(contentsOf(files, path), "second");
    EXPECT_EQ(files.modifiedTime(path.c_str()), host.modifiedTime(path.c_str()));

    // Switched on and off again before the hint: still nothing cached.
    files.setEnabled(1);
    files.setEnabled(0);
    files.prefetch(path.c_str());
    // Rewritten between the hint and the read, so a cached copy would show up as "second".
    dir.write("a.txt", "third", 3000);
    EXPECT_EQ(contentsOf(files, path), "third");
}

TEST(PrefetchFileSystem, WithTheCacheOnServesTheBytesAndTimeItCached) {
    ScratchDirectory dir;
    const std::string path = dir.file("a.txt");
    // The length is given because a plain literal would end at the NUL: 6 bytes, the NUL and 5
    // more make 12.
    dir.write("a.txt", std::string("cached\0bytes", 12), 1000);
    dir.write("other.txt", "other", 1000);
    Kyar::PrefetchFileSystem files;
    Kyen::DirectFileSystem host;
    files.setEnabled(1);

    files.prefetch(path.c_str());
    // Taken before the file is rewritten, since this is the time the cache has to keep reporting.
    const std::int64_t cachedTime = host.modifiedTime(path.c_str());
    dir.write("a.txt", "changed on disk", 2000);
    // If the rewrite left the time unchanged, the time check below could not tell the cache from
    // the disk.
    ASSERT_NE(host.modifiedTime(path.c_str()), cachedTime);

    EXPECT_EQ(contentsOf(files, path), std::string("cached\0bytes", 12));
    EXPECT_EQ(files.modifiedTime(path.c_str()), cachedTime);
    // A second hint does not refresh a cached name.
    files.prefetch(path.c_str());
    EXPECT_EQ(contentsOf(files, path), std::string("cached\0bytes", 12));

    // Names never hinted still come from the host.
    EXPECT_EQ(contentsOf(files, dir.file("other.txt")), "other");

    // Streams over cached bytes are independent and seekable.
    auto first = files.openRead(path.c_str(), nullptr);
    auto second = files.openRead(path.c_str(), nullptr);
    // Position 7 is just past "cached" and the NUL. Moving one stream there must leave the other
    // at 0, although both read the same cached bytes.
    first->seekg(7);
    EXPECT_EQ(readAll(*first), "bytes");
    EXPECT_EQ(second->tellg(), 0);
}

TEST(PrefetchFileSystem, DoesNotCacheWhatCannotBeOpened) {
    ScratchDirectory dir;
    // A directory exists on disk but has no contents to read, so it must count as a name that does
    // not open.
    fs::create_directory(dir.file("subdir"));
    const std::string missing = dir.file("late.txt");
    Kyar::PrefetchFileSystem files;
    files.setEnabled(1);

    // The failure must not be remembered, or the file written further down would stay invisible.
    files.prefetch(missing.c_str());
    files.prefetch(dir.file("subdir").c_str());
    files.prefetch("");
    files.prefetch(nullptr);
    EXPECT_EQ(files.modifiedTime(missing.c_str()), 0);
    EXPECT_EQ(contentsOf(files, missing), "<null>");
    EXPECT_EQ(contentsOf(files, dir.file("subdir")), "<null>");

    // The file appears later and is read from the host.
    dir.write("late.txt", "here now", 1000);
    EXPECT_EQ(contentsOf(files, missing), "here now");
    EXPECT_GT(files.modifiedTime(missing.c_str()), 0);

    EXPECT_FALSE(files.openRead(nullptr, nullptr));
    EXPECT_FALSE(files.openRead("", nullptr));
    EXPECT_EQ(files.modifiedTime(nullptr), 0);
}

} // namespace

} // namespace prefetch_file_system_test
