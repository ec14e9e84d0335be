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
// FirstLinkCount tells the two apart from what the count does, and gives the count from the first
// sample: after an open or a seek it counts from the first sample; in the first link, the first
// change that is not the frames read (or, after a seek, a count that is not the seek's sample) is
// the switch to granule position 0, since before it the count moves by the frames read alone.
class FirstLinkCount {
public:
    // start: the granule position of the first link's first sample (0 for most music).
    explicit FirstLinkCount(std::int64_t start = 0) : start_(start > 0 ? start : 0) {}

    // The decoder was opened or moved to a place of its own choosing.
    void restart() { fromGranuleZero_ = false; }
    // A read gave frames of link, the decoder's count going from before to after.
    void afterRead(int link, std::int64_t before, std::int64_t frames, std::int64_t after);
    // A seek to sample target left the decoder in link with its count at count.
    void afterSeek(int link, std::int64_t target, std::int64_t count);
    // The decoder's count of a sample in link, counted from the music's first sample.
    std::int64_t fromFirstSample(int link, std::int64_t count) const;

private:
    std::int64_t start_;
    bool fromGranuleZero_ = false;
};

} // namespace Kyed
