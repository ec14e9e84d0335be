#pragma once
// The position a stream reaches by moving offset from base, kept within [low, high] without
// overflowing: what every seek of the archive's streams computes.

#include <cstdint>

namespace Kyar {

inline std::int64_t clampedMove(std::int64_t base, std::int64_t offset, std::int64_t low,
                                std::int64_t high) {
    if (offset >= 0)
        return offset >= high - base ? high : base + offset;
    return offset <= low - base ? low : base + offset;
}

} // namespace Kyar
