// The node pools are process-wide: sets on several threads fill and empty at once.

#include "player/project/node_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace renderer_node_set_threads_test {

namespace {

// Four threads each refill their own set fifty times, so clearing and inserting overlap across
// threads; each writes its final size to its own preallocated slot, which the main thread checks
// only after joining them all.
TEST(NodeSetThreads, SetsOnSeveralThreadsShareThePools) {
    constexpr int threads = 4;
    constexpr std::uintptr_t entries = 2000;
    std::vector<std::size_t> sizes(threads);
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([w, &sizes] {
            Kyed::NodeSet set(10);
            for (int round = 0; round < 50; ++round) {
                set.clear();
                // Each worker gets its own range of non-null values: worker 0 ends at 32000,
                // worker 1 starts at 32016.
                for (std::uintptr_t i = 0; i < entries; ++i)
                    set.insert(reinterpret_cast<Kyed::Effect::Node*>(16 * (i + 1 + w * entries)));
            }
            sizes[w] = set.size();
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (std::size_t size : sizes)
        EXPECT_EQ(size, entries);
}

} // namespace

} // namespace renderer_node_set_threads_test
