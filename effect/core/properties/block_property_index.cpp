/*
 * Range test for an unsigned property index: count - 1 is the last one accepted, and a count of 0
 * rejects every index.
 */
#include "effect/core/properties/block_property_index.h"

#include <stdexcept>

namespace Kyed::Effect {

std::uint32_t checkedBlockPropertyIndex(std::uint32_t index, std::uint32_t dynamicPropCount) {
    if (index >= dynamicPropCount) {
        throw std::runtime_error("stream error");
    }
    return index;
}

} // namespace Kyed::Effect
