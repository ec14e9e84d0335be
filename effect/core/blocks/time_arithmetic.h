#pragma once
// Arithmetic on project times and key offsets. Times and offsets read from files may hold any
// value, so sums wrap around (two's complement) instead of overflowing, and float results are
// turned into integers without leaving the integer's range.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Kyed::Effect::TimeArithmetic {

// time + delta, wrapping.
inline std::uint64_t offset(std::uint64_t time, std::int64_t delta) {
    return time + static_cast<std::uint64_t>(delta);
}

// a - b as a signed number, wrapping.
inline std::int64_t difference(std::uint64_t a, std::uint64_t b) {
    return static_cast<std::int64_t>(a - b);
}

// a + b on signed numbers, wrapping.
inline std::int64_t sum(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// a - b on signed numbers, wrapping.
inline std::int64_t subtract(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// value truncated toward zero; values beyond the range of i64 saturate and NaN gives 0.
inline std::int64_t truncateToInt64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (value >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

} // namespace Kyed::Effect::TimeArithmetic
