#pragma once

#include <cstdint>

namespace Kyed {

// The integer decoder counts the samples of a chain's first link in two ways: from the link's
// first sample after an open or a seek, but from granule position 0 once it has decoded a page
// that carries a granule position (it takes the first sample's granule position off in every
// other link). Music whose first sample does not lie at granule position 0 (a stream copy that
// ffmpeg cut or shifted, a recording) would have its count jump by that position there, and a
// seek could stop short of its sample when the jump comes in its last steps.
//
// Music whose first page ends below the samples its packets make has those samples to drop at its
// start (trim): the count from the first sample decoded then lies trim above the count from the
// first sample heard, until the decoder sets it from the first page's granule position.
//
// FirstLinkCount tells the two apart from what the count does, and gives the count from the first
// sample heard: after an open or a seek it counts from the first sample decoded; in the first link,
// the first change that is not the frames read (or, after a seek, a count that is not the seek's
// sample) is the switch to granule positions, since before it the count moves by the frames read
// alone.
class FirstLinkCount {
public:
    // start: the granule position of the first link's first sample (0 for most music); trim: the
    // samples to drop before it (0 for most music; one of the two is 0).
    explicit FirstLinkCount(std::int64_t start = 0, std::int64_t trim = 0)
        : start_(start > 0 ? start : 0), trim_(trim > 0 && start <= 0 ? trim : 0) {}

    // The decoder was opened or moved to a place of its own choosing.
    void restart() { fromGranuleZero_ = false; }
    // A read gave frames of link, the decoder's count going from before to after.
    void afterRead(int link, std::int64_t before, std::int64_t frames, std::int64_t after);
    // A seek to sample target left the decoder in link with its count at count.
    void afterSeek(int link, std::int64_t target, std::int64_t count);
    // A seek beyond the first page of music with samples to drop: the decoder counts from the
    // granule positions.
    void countFromGranules() { fromGranuleZero_ = true; }
    // The decoder's count of a sample in link, counted from the music's first sample.
    std::int64_t fromFirstSample(int link, std::int64_t count) const;

private:
    std::int64_t start_;
    std::int64_t trim_;
    bool fromGranuleZero_ = false;
};

} // namespace Kyed
