/*
 * Sends the same hundred texts from four threads through one shared DistinctLogSink, then splits
 * the captured output into lines and tallies them by the number at their end.
 */
#include "base/distinct_log_sink.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace distinct_log_sink_threads_test {

namespace {

// Threads report the same texts at once: each text is written once, as one whole line.
TEST(DistinctLogSinkThreads, TextsReportedByEveryThreadAreWrittenOnce) {
    constexpr int threadCount = 4;
    constexpr int textCount = 100;
    std::ostringstream out;
    Kyed::DistinctLogSink sink("player", out);
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < threadCount; ++t) {
            workers.emplace_back([&sink] {
                for (int i = 0; i < textCount; ++i)
                    sink.write("text " + std::to_string(i));
            });
        }
        // Joining comes before out is read, and a thread still joinable when destroyed would end
        // the program.
        for (std::thread& worker : workers)
            worker.join();
    }
    std::vector<int> seen(textCount, 0);
    std::istringstream lines(out.str());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // "player: text " is 13 characters long, so the number starts at index 13. A mangled
        // prefix stops the test before stoi sees it.
        ASSERT_EQ(line.compare(0, 13, "player: text "), 0) << line;
        ++seen.at(std::size_t(std::stoi(line.substr(13))));
    }
    EXPECT_EQ(count, textCount);
    for (int i = 0; i < textCount; ++i)
        EXPECT_EQ(seen[std::size_t(i)], 1) << i;
}

} // namespace

} // namespace distinct_log_sink_threads_test
