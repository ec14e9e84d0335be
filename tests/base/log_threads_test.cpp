/*
 * Checks that one log capture can take messages from several threads at once without losing,
 * repeating or reordering any thread's texts. Each text carries its thread number and a running
 * count, which lets the check separate the interleaved threads afterwards.
 */
#include "base/log.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace log_threads_test {

namespace {

// Workers log while the capture stays in place: every text arrives once, and each thread's texts
// keep their order.
TEST(LogCaptureThreads, TextsFromSeveralThreadsAllArrive) {
    constexpr int threadCount = 4;
    constexpr int textsPerThread = 200;
    ScopedLogCapture capture;
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < threadCount; ++t) {
            workers.emplace_back([t] {
                for (int i = 0; i < textsPerThread; ++i)
                    Kyed::logMessage(std::to_string(t) + ":" + std::to_string(i));
            });
        }
        for (std::thread& worker : workers)
            worker.join();
    }
    // Read after the joins, when no worker can still be adding texts.
    const std::vector<std::string> texts = capture.messages();
    ASSERT_EQ(texts.size(), std::size_t(threadCount * textsPerThread));
    for (int t = 0; t < threadCount; ++t) {
        const std::string prefix = std::to_string(t) + ":";
        int next = 0;
        for (const std::string& text : texts) {
            if (text.compare(0, prefix.size(), prefix) == 0) {
                // Texts of other threads may lie in between, but those of thread 2 must read 2:0,
                // 2:1 and so on up to 2:199.
                EXPECT_EQ(text, prefix + std::to_string(next++));
            }
        }
        EXPECT_EQ(next, textsPerThread) << t;
    }
}

} // namespace

} // namespace log_threads_test
