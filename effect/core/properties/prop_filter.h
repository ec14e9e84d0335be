#pragma once
// Filtered properties: a property whose value passes through a fixed function when node code reads
// it. PropFilter<P, F> keeps P's value, record, blocks and evaluation; only value () changes.

#include "effect/core/util/floor_power_of_two.h"
#include "effect/core/util/signed_modulo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Kyed::Effect {

// P: a per-class property class of a scalar kind. F: a function object over P's value.
template <class P, class F> class PropFilter : public P {
public:
    auto value() const { return F{}(P::value()); }
};

namespace Util::Filter {

// |v|.
struct Abs {
    float operator()(float v) const { return std::fabs(v); }
};

// Float values: max (Low, min (High, v)). Integer values: Low below Low, High above High,
// otherwise v.
template <int Low, int High> struct Clamp {
    static_assert(Low <= High, "an empty range");

    float operator()(float v) const {
        return std::max(static_cast<float>(Low), std::min(static_cast<float>(High), v));
    }
    std::int32_t operator()(std::int32_t v) const { return v < Low ? Low : (v > High ? High : v); }
};

// v when v > Low, otherwise Low.
template <int Low> struct Max {
    std::int32_t operator()(std::int32_t v) const { return v > Low ? v : Low; }
};

// v taken into [0, Count - 1] (mathematical modulo).
template <int Count> struct SignedMod {
    static_assert(Count > 0, "a positive count");

    std::int32_t operator()(std::int32_t v) const { return signedModulo(v, Count); }
};

// The largest power of two not above v, from 2 up to 2^30.
struct PowerOf2 {
    std::int32_t operator()(std::int32_t v) const {
        return static_cast<std::int32_t>(floorPowerOfTwo(v));
    }
};

// A negative value follows the window frame buffer's sample count; others stay.
struct Samples {
    std::int32_t operator()(std::int32_t v) const;
};

} // namespace Util::Filter

// Marks a texture-fan blade aspect. The value passes unchanged: the fan's drawing takes its
// magnitude, at least 1, itself.
struct AspectFilter {
    float operator()(float v) const { return v; }
};

} // namespace Kyed::Effect
