#pragma once

#include <cstdint>
#include <limits>

namespace Kyed {

// Sample counts come from granule positions, which damaged data makes of any size: they are added
// without overflow, saturating at the ends of the range.
inline std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

} // namespace Kyed
