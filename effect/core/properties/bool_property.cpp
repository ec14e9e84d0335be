/*
 * Stores a flag as one byte and animates it from blocks of bool points; evaluate returns true just
 * when the point in force changed the flag.
 */
#include "effect/core/properties/bool_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/event_block.h"

namespace Kyed::Effect {

using BoolBlock = EventBlock<BoolAdapter::Point>;

void BoolPropBase::write(DemoWriter& writer) const {
    writer.write(value_);
}

void BoolPropBase::read(DemoReader& reader) {
    std::uint8_t byte = 0;
    reader.read(byte);
    // Brought to 0 or 1 because evaluate and unchangedSinceSave compare the stored numbers: a 2
    // from the stream would count as different from a set flag's 1.
    value_ = byte != 0 ? 1 : 0;
}

std::unique_ptr<TimeBlock> BoolPropBase::newBlock(std::uint64_t start, std::uint64_t length) const {
    return std::make_unique<BoolBlock>(start, length);
}

bool BoolPropBase::evaluate(TimeBlock& block, std::uint64_t t) {
    auto* bools = dynamic_cast<BoolBlock*>(&block);
    if (bools == nullptr) {
        return false;
    }
    const BoolAdapter::Point* point = bools->findInForce(t);
    if (point == nullptr || point->value == value_) {
        return false;
    }
    value_ = point->value;
    return true;
}

bool BoolPropBase::acceptsBlock(const TimeBlock* block) const {
    return dynamic_cast<const BoolBlock*>(block) != nullptr;
}

} // namespace Kyed::Effect
