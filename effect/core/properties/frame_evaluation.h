#pragma once
// The per-frame evaluation of a dynamic property over its blocks (ordered by start): a block that
// has ended by the frame time is evaluated at its last millisecond, so that the property keeps the
// value its last block left; the first block that has not ended is evaluated at the frame time when
// it has begun, or at its own start when it is the first block, and ends the walk. A later block
// that has not begun is not evaluated.

#include "effect/core/blocks/time_block.h"
#include "effect/core/properties/static_property.h"

#include <cstdint>

namespace Kyed::Effect {

// What the walk does with one block.
struct FrameStep {
    bool evaluate;      // evaluate the block at time
    std::uint64_t time; // when evaluate is set
    bool last;          // the walk ends after this block
};

// The step for block at frame time t; first is set for the property's first block.
FrameStep frameStep(const TimeBlock& block, bool first, std::uint64_t t);

// Saves the property, walks blocks (a range of pointers, raw or owning, in order of start) for
// frame time t and answers whether the value differs from the saved one, that is whether the
// node is to be told.
template <class Blocks>
bool evaluateForFrame(DynamicProperty& property, const Blocks& blocks, std::uint64_t t) {
    property.save();
    bool first = true;
    for (const auto& block : blocks) {
        const FrameStep step = frameStep(*block, first, t);
        if (step.evaluate) {
            property.evaluate(*block, step.time);
        }
        if (step.last) {
            break;
        }
        first = false;
    }
    return !property.unchangedSinceSave();
}

} // namespace Kyed::Effect
