// Archives and the data bank read from several threads at once, as the main thread and the image
// queue's workers do through the process-wide file system.

#include "base/archive.h"
#include "base/data_bank.h"
#include "tests/base/archive_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace archive_threads_test {

namespace {

using namespace ArchiveTest;

// Six threads make ten reads each of one archive, once per holder. Thread t takes files[(t +
// round) % 3], so threads 0 and 3 both start on a.txt while the others start on b.png and c.glsl,
// which mixes same-entry and different-entry reads across the three encodings.
TEST(ArchiveThreads, ConcurrentReadsOfOneArchive) {
    const std::vector<File> files = {
        {"a.txt", text(20000), Kyar::EntryEncoding::Zlib},
        {"b.png", noise(9000), Kyar::EntryEncoding::Stored},
        {"c.glsl", text(700), Kyar::EntryEncoding::Gzip},
    };
    const std::vector<char> bytes = pack(files, Kyar::DirectoryLayout::Packed);
    for (Holder holder : allHolders) {
        SCOPED_TRACE(holder);
        ScratchDirectory dir;
        // Declared after dir, so the archive is destroyed before the directory that holds its host
        // file.
        Kyar::Archive archive = openArchive(holder, bytes, dir);
        std::vector<int> mismatches(6, 0);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < mismatches.size(); ++t) {
            // t is captured by value because the loop goes on changing it. Each thread writes only
            // mismatches[t], and the vector is not resized while they run, so the counters need no
            // lock.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 10; ++round) {
                    const File& file = files[(t + round) % files.size()];
                    if (archive.modifiedTime(file.name.c_str()) != 1 ||
                        readEntry(archive, file.name.c_str()) != file.contents) {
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
}

TEST(ArchiveThreads, DataBankFirstUseFromSeveralThreads) {
    // Sized before the threads start, so each can assign its own string without the vector moving.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&results, i] {
            Kyed::Effect::DataBank bank(nullptr, 0);
            if (auto stream = bank.openRead("post-v.glsl", nullptr)) {
                results[i] = readAll(*stream);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // A failed openRead leaves its string empty. Without this check, eight failures would compare
    // equal and pass.
    EXPECT_FALSE(results[0].empty());
    for (const std::string& result : results) {
        EXPECT_EQ(result, results[0]);
    }
}

} // namespace

} // namespace archive_threads_test
