#include "effect/core/util/floor_power_of_two.h"

namespace Kyed::Effect::Util {

std::uint32_t floorPowerOfTwo(std::int32_t n) {
    constexpr std::int32_t largest = 0x40000000;
    if (n > largest - 1) {
        return largest;
    }
    std::int32_t b = 4;
    while (b <= n) {
        b *= 2; // n < 2^30, so b stops at 2^30 at most
    }
    return static_cast<std::uint32_t>(b / 2);
}

} // namespace Kyed::Effect::Util
