/*
 * Keeps one float inside a range that the derived class supplies through minimum() and maximum().
 * Values that are set, read or evaluated pass through clamped, which asks for the range at that
 * moment, so the range has to be set before a value arrives.
 */
#include "effect/core/properties/bounded_float_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/float_block.h"

#include <algorithm>

namespace Kyed::Effect {

void BoundedFloatPropBase::init(const char* name, float minimum, float maximum) {
    init(name, minimum, maximum, minimum);
}

void BoundedFloatPropBase::init(const char* name, float minimum, float maximum, float value) {
    setName(name);
    setMinimum(minimum);
    setMaximum(maximum);
    setValue(value);
}

float BoundedFloatPropBase::clamped(float value) const {
    // The minimum is applied last and so wins over a reversed range: with minimum 5 and maximum 2,
    // the value 3 gives min(2, 3) = 2, then max(5, 2) = 5.
    return std::max(minimum(), std::min(maximum(), value));
}

void BoundedFloatPropBase::write(DemoWriter& writer) const {
    writer.write(value_);
    writer.write(minimum());
    writer.write(maximum());
}

void BoundedFloatPropBase::read(DemoReader& reader) {
    float value = 0;
    float dropped = 0;
    reader.read(value);
    reader.read(dropped);
    reader.read(dropped);
    reader.check();
    setValue(value);
}

void BoundedFloatPropBase::writeValue(DemoWriter& writer) const {
    writer.write(value_);
}

std::unique_ptr<TimeBlock> BoundedFloatPropBase::newBlock(std::uint64_t start,
                                                          std::uint64_t length) const {
    return std::make_unique<FloatBlock>(start, length, minimum(), maximum());
}

bool BoundedFloatPropBase::evaluate(TimeBlock& block, std::uint64_t t) {
    auto* floats = dynamic_cast<FloatBlock*>(&block);
    if (floats == nullptr || floats->isEmpty()) {
        return false;
    }
    // Clamped first so that a curve staying above the maximum reports no further change once the
    // maximum is stored.
    const float value = clamped(floats->evaluate(t));
    if (value == value_) {
        return false;
    }
    value_ = value;
    return true;
}

bool BoundedFloatPropBase::acceptsBlock(const TimeBlock* block) const {
    return dynamic_cast<const FloatBlock*>(block) != nullptr;
}

} // namespace Kyed::Effect
