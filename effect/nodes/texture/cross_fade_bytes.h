#pragma once
// Two pictures of 8-bit channels mixed byte by byte, for the blended video node's CPU
// cross-fade: each output byte is a + (b - a) t, rounded to the nearest whole value, with t as a
// weight of 14 bits (so within 1/64 of a step of the exact mix), 32 bytes at a time where the
// processor has AVX2, then sixteen where SSE2 is there.

#include <cstddef>
#include <cstdint>

namespace Kyed::Effect {

// The weight of factor t (clamped to 0-1) in units of 1/16384.
std::int32_t crossFadeWeight(double t);

// out[i] = (a[i] (16384 - weight) + b[i] weight + 8192) >> 14 for count bytes; weight from
// crossFadeWeight. out may be a or b.
void crossFadeBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count,
                    std::int32_t weight, std::uint8_t* out);

} // namespace Kyed::Effect
