/*
 * Stores an integer and animates it with integer blocks. The stored value changes only when a
 * block yields a result that differs from it, and evaluate reports exactly that.
 */
#include "effect/core/properties/int_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/int_block.h"

namespace Kyed::Effect {

void IntPropBase::write(DemoWriter& writer) const {
    writer.write(value_);
}

void IntPropBase::read(DemoReader& reader) {
    std::int32_t value = 0;
    reader.read(value);
    value_ = value;
}

std::unique_ptr<TimeBlock> IntPropBase::newBlock(std::uint64_t start, std::uint64_t length) const {
    return std::make_unique<IntBlock>(start, length, -100, 100, IntBlock::Events);
}

bool IntPropBase::evaluate(TimeBlock& block, std::uint64_t t) {
    auto* ints = dynamic_cast<IntBlock*>(&block);
    std::int32_t value = 0;
    // The order matters: the null test guards the call, and value is compared only after the block
    // has reported a result.
    if (ints == nullptr || !ints->evaluate(t, value) || value == value_) {
        return false;
    }
    value_ = value;
    return true;
}

bool IntPropBase::acceptsBlock(const TimeBlock* block) const {
    return dynamic_cast<const IntBlock*>(block) != nullptr;
}

} // namespace Kyed::Effect
