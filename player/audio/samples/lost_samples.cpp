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
    const std::int64_t pagesHold = pagesPassed_ * std::max<std::int64_t>(link.pageFrames, 0);
    return std::clamp<std::int64_t>(jump, 0, std::max<std::int64_t>(0, std::min(pagesHold, room)));
}

} // namespace Kyed
