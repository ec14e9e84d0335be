/*
 * Moves a float between its record, its curves and the property. The range constants go into the
 * record and into new curves, but the stored value is not clamped to them: 250 is written as 250.
 */
#include "effect/core/properties/float_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/float_block.h"

namespace Kyed::Effect {

void FloatPropBase::write(DemoWriter& writer) const {
    writer.write(value_);
    writer.write(recordMinimum);
    writer.write(recordMaximum);
}

void FloatPropBase::read(DemoReader& reader) {
    float value = 0;
    float dropped = 0;
    reader.read(value);
    // Both reads are needed although their results are unused: they move the stream past the range
    // to whatever follows.
    reader.read(dropped);
    reader.read(dropped);
    value_ = value;
}

void FloatPropBase::writeValue(DemoWriter& writer) const {
    writer.write(value_);
}

std::unique_ptr<TimeBlock> FloatPropBase::newBlock(std::uint64_t start,
                                                   std::uint64_t length) const {
    return std::make_unique<FloatBlock>(start, length, recordMinimum, recordMaximum);
}

bool FloatPropBase::evaluate(TimeBlock& block, std::uint64_t t) {
    auto* floats = dynamic_cast<FloatBlock*>(&block);
    if (floats == nullptr || floats->isEmpty()) {
        return false;
    }
    const float value = floats->evaluate(t);
    if (value == value_) {
        return false;
    }
    value_ = value;
    return true;
}

// The block's range is not compared, so curves with other limits are accepted too.
bool FloatPropBase::acceptsBlock(const TimeBlock* block) const {
    return dynamic_cast<const FloatBlock*>(block) != nullptr;
}

} // namespace Kyed::Effect
