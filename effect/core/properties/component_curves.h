#pragma once
// How colour and vector properties use the per-component curves of a vector block: evaluating the
// curves that have keys, and testing the curves' ranges against the property's range.

#include "effect/core/blocks/float_block_impl.h"
#include "effect/core/blocks/vector_block.h"

#include <cstdint>

namespace Kyed::Effect {

// For each component curve of block that has keys: v = clamp (i, curve value at t); stored into
// values[i] (N values) when it differs (a NaN on either side counts as different). Curves without
// keys leave their component alone. True when a component changed.
template <std::uint32_t N, class Clamp>
bool evaluateComponentCurves(const VectorBlockImpl<N>& block, std::uint64_t t, float* values,
                             Clamp clamp) {
    bool changed = false;
    for (std::uint32_t i = 0; i < N; ++i) {
        FloatBlockImpl* curve = block.component(i);
        if (curve == nullptr || curve->isEmpty()) {
            continue;
        }
        const float value = clamp(i, curve->evaluate(t));
        if (!(value == values[i])) {
            values[i] = value;
            changed = true;
        }
    }
    return changed;
}

// True when every component curve of block is set and its range lies inside [low (i), high (i)].
template <std::uint32_t N, class Low, class High>
bool componentCurvesWithin(const VectorBlockImpl<N>& block, Low low, High high) {
    for (std::uint32_t i = 0; i < N; ++i) {
        const FloatBlockImpl* curve = block.component(i);
        if (curve == nullptr || !(curve->minimum() >= low(i)) || !(curve->maximum() <= high(i))) {
            return false;
        }
    }
    return true;
}

} // namespace Kyed::Effect
