/*
 * Stores a text value as one string and animates it from blocks of text points. newBlock, evaluate
 * and acceptsBlock rest on the same block type, so a block made here is one that evaluate can use.
 */
#include "effect/core/properties/string_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/event_block.h"

namespace Kyed::Effect {

using StringBlock = EventBlock<StringPoint>;

void StringProp::write(DemoWriter& writer) const {
    writer.writeString(value_);
}

void StringProp::read(DemoReader& reader) {
    reader.readString(value_);
}

std::unique_ptr<TimeBlock> StringProp::newBlock(std::uint64_t start, std::uint64_t length) const {
    return std::make_unique<StringBlock>(start, length);
}

bool StringProp::evaluate(TimeBlock& block, std::uint64_t t) {
    auto* strings = dynamic_cast<StringBlock*>(&block);
    if (strings == nullptr) {
        return false;
    }
    const StringPoint* point = strings->findInForce(t);
    // An equal text counts as no change, so evaluating the same point twice in a row reports at
    // most one change.
    if (point == nullptr || point->value == value_) {
        return false;
    }
    value_ = point->value;
    return true;
}

bool StringProp::acceptsBlock(const TimeBlock* block) const {
    // The cast of a null pointer gives null, so a null block is refused without a test of its own.
    return dynamic_cast<const StringBlock*>(block) != nullptr;
}

} // namespace Kyed::Effect
