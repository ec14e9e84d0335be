#pragma once
// Texture and buffer sizes typed freely by users, taken down to a power of two.

#include <cstdint>

namespace Kyed::Effect::Util {

// The largest power of two not above n, at least 2 and at most 0x40000000: n of 3 or less
// (0 and negatives included) gives 2, 4 to 7 give 4, n above 0x3FFFFFFF gives 0x40000000.
std::uint32_t floorPowerOfTwo(std::int32_t n);

} // namespace Kyed::Effect::Util
