#include "player/audio/samples/lost_samples.h"

#include <algorithm>
#include <limits>

namespace Kyed {

std::int64_t LostSamples::afterRead(const VorbisDecoder::ReadLink& link, std::int64_t jump,
                                    std::int64_t room) {
    if (link.skippedData && !afterHole_) {
        afterHole_ = true;
        pagesPassed_ = 0;
    }
    if (afterHole_) {
        pagesPassed_ = std::min(pagesPassed_ + link.pagesPassed,
                                std::numeric_limits<std::int64_t>::max() / 8192);
    }
    if (jump == 0 || !afterHole_) {
        return 0;
    }
    afterHole_ = false;
    // The pages passed since the hole bound what they can have lost or brought again (the page
    // read before the hole counts too: a page that comes again may hold it all).
    const std::int64_t pagesHold =
        (pagesPassed_ + (jump < 0 ? 1 : 0)) * std::max<std::int64_t>(link.pageFrames, 0);
    return std::clamp<std::int64_t>(jump, -pagesHold,
                                    std::max<std::int64_t>(0, std::min(pagesHold, room)));
}

} // namespace Kyed
