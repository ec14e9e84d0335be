// The decoder's count of a first link's samples, given from the first sample heard whichever way
// the decoder counts: from the first sample decoded after an open or a seek, from granule position
// 0 once it has met a page's granule position.

#include "player/audio/decoding/first_link_count.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace first_link_count_test {

namespace {

TEST(FirstLinkCount, CountsFromTheFirstSampleHeard) {
    const struct {
        const char* name;
        std::int64_t start;
        std::int64_t trim;
        int link;
        std::int64_t target; // the seek's sample
        std::int64_t count;  // the decoder's count after the seek
        std::int64_t heard;
    } table[] = {
        {"at the sample, counted from granule position 0", 44100, 0, 0, 500, 44600, 500},
        {"short of the sample, counted from granule position 0", 44100, 0, 0, 500, 44300, 200},
        {"at the sample, counted from the first sample", 44100, 0, 0, 500, 500, 500},
        {"beyond what granule position 0 can explain", 44100, 0, 0, 500, 44700, 44700},
        {"music that starts at 0", 0, 0, 0, 500, 500, 500},
        {"a later link counts from its own start", 44100, 0, 1, 500, 500, 500},
        {"samples to drop before the first heard", 0, 300, 0, 500, 800, 500},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Kyed::FirstLinkCount count(row.start, row.trim);
        count.afterSeek(row.link, row.target, row.count);
        EXPECT_EQ(count.fromFirstSample(row.link, row.count), row.heard);
    }
}

TEST(FirstLinkCount, TheFirstJumpThatIsNotTheFramesReadSwitchesToGranulePositions) {
    Kyed::FirstLinkCount count(44100);
    count.afterRead(0, 0, 1024, 1024);
    EXPECT_EQ(count.fromFirstSample(0, 1024), 1024);
    count.afterRead(0, 1024, 1024, 44100 + 2048);
    EXPECT_EQ(count.fromFirstSample(0, 44100 + 2048), 2048);
    // A damaged page counting below the start: the link's first sample.
    EXPECT_EQ(count.fromFirstSample(0, 100), 0);
    count.restart();
    EXPECT_EQ(count.fromFirstSample(0, 1024), 1024);
}

} // namespace

} // namespace first_link_count_test
