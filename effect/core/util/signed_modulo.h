#pragma once
// The mathematical modulo of an i32 by a positive count, computed in 64 bits so that no value
// (INT_MIN included) overflows when it is negated.

#include <cstdint>

namespace Kyed::Effect {

// v mod count for v >= 0, (count - ((-v) mod count)) mod count for v < 0: always in
// [0, count - 1]. count must be positive.
inline std::int32_t signedModulo(std::int32_t v, std::int32_t count) {
    const std::int64_t wide = v;
    const std::int64_t n = count;
    if (wide >= 0) {
        return static_cast<std::int32_t>(wide % n);
    }
    return static_cast<std::int32_t>((n - (-wide) % n) % n);
}

} // namespace Kyed::Effect
