#pragma once

#include <cstdint>
#include <limits>

namespace Kyed {

// Sample counts and times come from granule positions, which damaged data makes of any size: they
// are added, taken apart and scaled without overflow, saturating at the ends of the range.

inline std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

inline std::int64_t saturatingDifference(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return difference;
}

// value * numerator / denominator (numerator and denominator above 0, below 2^32), rounded towards
// zero as the plain expression would be: the whole multiples of the denominator are scaled apart
// from the rest, so that no product outgrows the result.
inline std::int64_t saturatingScaled(std::int64_t value, std::int64_t numerator,
                                     std::int64_t denominator) {
    std::int64_t whole = 0;
    if (__builtin_mul_overflow(value / denominator, numerator, &whole)) {
        return value > 0 ? std::numeric_limits<std::int64_t>::max()
                         : std::numeric_limits<std::int64_t>::min();
    }
    return saturatingSum(whole, value % denominator * numerator / denominator);
}

} // namespace Kyed
