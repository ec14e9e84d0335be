#include "player/audio/decoding/first_link_count.h"

namespace Kyed {

void FirstLinkCount::afterRead(int link, std::int64_t before, std::int64_t frames,
                               std::int64_t after) {
    if (link != 0) {
        fromGranuleZero_ = false; // the decoder takes the start off in every later link
    } else if ((start_ > 0 || trim_ > 0) && !fromGranuleZero_ && before >= 0 && after >= 0 &&
               after - before != frames) {
        fromGranuleZero_ = true;
    }
}

void FirstLinkCount::afterSeek(int link, std::int64_t target, std::int64_t count) {
    // Counted from granule position 0, the count lies at most the start above the sample (the seek
    // stopped short); any other count is the decoder's own (at the sample, or at the end).
    fromGranuleZero_ =
        link == 0 && start_ > 0 && count != target && count >= start_ && count - start_ <= target;
}

std::int64_t FirstLinkCount::fromFirstSample(int link, std::int64_t count) const {
    if (link != 0 || count < 0) {
        return count;
    }
    if (!fromGranuleZero_) {
        return count - trim_; // negative over the samples to drop
    }
    // A damaged page may count below the start: the link's first sample then.
    return count > start_ ? count - start_ : 0;
}

} // namespace Kyed
