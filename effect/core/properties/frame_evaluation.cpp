#include "effect/core/properties/frame_evaluation.h"

#include <limits>

namespace Kyed::Effect {

FrameStep frameStep(const TimeBlock& block, bool first, std::uint64_t t) {
    const std::uint64_t start = block.start();
    const std::uint64_t length = block.length();
    // A span read from a file may reach past the end of time: it then never ends.
    const std::uint64_t end = length > std::numeric_limits<std::uint64_t>::max() - start
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : start + length;
    if (end <= t) {
        return {true, end - 1, false};
    }
    if (start <= t) {
        return {true, t, true};
    }
    return {first, start, true};
}

} // namespace Kyed::Effect
