// Archive files on Windows read at absolute offsets from several threads at once, as the image
// workers read them: the reads share no file position. (Whole archives read from several threads
// are tested by tests/base/archive_threads_test.cpp, which this program runs too.)

#include "base/archive_bytes.h"
#include "tests/base/archive_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace archive_reads_test {

namespace {

using namespace ArchiveTest;

// Eight threads share one ArchiveBytes without a lock. If readAt moved a common file position, one
// thread's seek could send another's read to the wrong place, and the noise would not match.
TEST(WindowsArchive, PositionedReadsFromManyThreadsMatch) {
    ScratchDirectory dir;
    const std::string contents = noise(1 << 20, 3);
    dir.write("bytes.bin", contents);
    const std::unique_ptr<Kyar::ArchiveBytes> bytes =
        Kyar::openArchiveFileBytes(dir.file("bytes.bin"));
    ASSERT_TRUE(bytes);

    // One counter per thread: no element is written by two threads, and the main thread reads them
    // only after the joins.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        // t is copied because the loop goes on changing it. The rest can be captured by reference,
        // since the threads are joined before it goes out of scope.
        threads.emplace_back([&, t] {
            std::vector<char> buffer(4093);
            for (std::size_t round = 0; round < 200; ++round) {
                // The modulus keeps at least 101 bytes after the offset, so each read returns
                // something, though one near the end is shorter than the buffer. For t = 7 and
                // round = 199 the sum 2547506 becomes offset 450554.
                const std::size_t offset = (t * 131071 + round * 8191) % (contents.size() - 100);
                const std::size_t got = bytes->readAt(offset, buffer.data(), buffer.size());
                const std::size_t expected = std::min(buffer.size(), contents.size() - offset);
                if (got != expected ||
                    std::string(buffer.data(), got) != contents.substr(offset, expected)) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}

TEST(WindowsArchive, ReadsEndAtTheEndOfTheFile) {
    ScratchDirectory dir;
    dir.write("short.bin", "0123456789");
    const auto bytes = Kyar::openArchiveFileBytes(dir.file("short.bin"));
    ASSERT_TRUE(bytes);
    char buffer[16] = {};
    EXPECT_EQ(bytes->readAt(6, buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(bytes->readAt(10, buffer, sizeof buffer), 0u);
    // Adding 16 to this offset wraps round to 13 in 64 bits, so a bounds check on the sum could be
    // fooled. The read must still return 0.
    EXPECT_EQ(bytes->readAt(UINT64_MAX - 2, buffer, sizeof buffer), 0u);
}

// A directory, a missing file and the NUL device all give a null pointer. NUL can be opened by
// name like a file, so a successful open is not proof enough.
TEST(WindowsArchive, OnlyRegularFilesOpen) {
    ScratchDirectory dir;
    EXPECT_FALSE(Kyar::openArchiveFileBytes(dir.path().string()));
    EXPECT_FALSE(Kyar::openArchiveFileBytes(dir.file("missing.ky")));
    EXPECT_FALSE(Kyar::openArchiveFileBytes("NUL"));
}

} // namespace

} // namespace archive_reads_test
