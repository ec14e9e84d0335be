/*
 * Supplies do-nothing defaults for the optional block operations, so plain blocks need not
 * override them.
 */
#include "effect/core/blocks/time_block.h"

namespace Kyed::Effect {

TimeBlock::~TimeBlock() = default;

void TimeBlock::joinTracks(TimeBlock*, TimeBlock*) {}
void TimeBlock::splitTracks(TimeBlock*, TimeBlock*) {}
void TimeBlock::distributeTracks(TimeBlock*, TimeBlock*) {}
void TimeBlock::gather(TimeBlock*, TimeBlock*) {}

// Reads nothing from the stream and reports success.
bool TimeBlock::readValueAt(DemoReader&, std::uint64_t) {
    return true;
}

void TimeBlock::removeAt(std::uint64_t) {}

} // namespace Kyed::Effect
