// File-system operations that run on several threads at once; built into the threaded test program,
// which the test command also runs under ThreadSanitizer.

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "base/prefetch_file_system.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace file_system_threads_test {

namespace {

// The size pointer is null because only the bytes matter here. A name that does not open yields
// "<null>", so the caller sees a failed comparison instead of a dereferenced null stream.
std::string contentsOf(Kyen::FileSystem& files, const std::string& name) {
    auto stream = files.openRead(name.c_str(), nullptr);
    return stream ? readAll(*stream) : "<null>";
}

TEST(GlobalFileSystem, ReadersAndAReplacerRunTogether) {
    std::shared_ptr<Kyen::FileSystem> original = Kyen::globalFileSystem();
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&stop] {
            while (!stop.load()) {
                // Taking a shared_ptr of its own keeps this object alive through the call below,
                // even if the main thread installs another one in between.
                std::shared_ptr<Kyen::FileSystem> fs = Kyen::globalFileSystem();
                ASSERT_TRUE(fs);
                EXPECT_EQ(fs->modifiedTime("no-such-file-in-any-member"), 0);
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        Kyen::setGlobalFileSystem(std::make_shared<Kyen::FileSystemStack>());
    }
    // The readers loop until they see this flag, so it has to be set before the joins or they
    // would never return.
    stop.store(true);
    for (std::thread& reader : readers) {
        reader.join();
    }
    // Put back only after the joins, so later tests in this program find the file system they
    // started with.
    Kyen::setGlobalFileSystem(original);
}

TEST(PrefetchFileSystem, PrefetchRunsWhileOtherThreadsRead) {
    ScratchDirectory dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 16; ++i) {
        const std::string name = "f" + std::to_string(i);
        dir.write(name, "contents " + std::to_string(i), 1000 + i);
        paths.push_back(dir.file(name));
    }
    Kyar::PrefetchFileSystem files;
    files.setEnabled(1);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&files, &paths] {
            for (int round = 0; round < 20; ++round) {
                for (std::size_t i = 0; i < paths.size(); ++i) {
                    // All four threads hint and read the same 16 names, so a hint can overlap a
                    // read of the same name. The files never change, so f3 must give "contents 3"
                    // whether it comes from the cache or the disk.
                    files.prefetch(paths[i].c_str());
                    EXPECT_EQ(contentsOf(files, paths[i]), "contents " + std::to_string(i));
                    EXPECT_GT(files.modifiedTime(paths[i].c_str()), 0);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace

} // namespace file_system_threads_test
