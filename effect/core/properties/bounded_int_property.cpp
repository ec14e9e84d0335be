/*
 * Keeps one integer inside a range that the derived class supplies, clamping values that are set,
 * read or evaluated against the range of that moment. The record holds the value alone, so the
 * property must have its range before read runs.
 */
#include "effect/core/properties/bounded_int_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/int_block.h"

#include <algorithm>

namespace Kyed::Effect {

void BoundedIntPropBase::init(const char* name, std::int32_t minimum, std::int32_t maximum) {
    setName(name);
    setMinimum(minimum);
    setMaximum(maximum);
    // Stored without clamped, which differs for a reversed range: with minimum 10 and maximum 3
    // this stores 3, while clamped(3) would return 10.
    value_ = std::min(minimum, maximum);
}

void BoundedIntPropBase::init(const char* name, std::int32_t minimum, std::int32_t maximum,
                              std::int32_t value) {
    setName(name);
    setMinimum(minimum);
    setMaximum(maximum);
    setValue(value);
}

std::int32_t BoundedIntPropBase::clamped(std::int32_t value) const {
    // Tested first, so in the reversed range 10 to 3 a 5 becomes 10, while a 12 passes this test
    // and becomes 3.
    if (value < minimum()) {
        return minimum();
    }
    if (value >= maximum()) {
        return maximum();
    }
    return value;
}

void BoundedIntPropBase::write(DemoWriter& writer) const {
    writer.write(value_);
}

void BoundedIntPropBase::read(DemoReader& reader) {
    std::int32_t value = 0;
    reader.read(value);
    reader.check();
    setValue(value);
}

std::unique_ptr<TimeBlock> BoundedIntPropBase::newBlock(std::uint64_t start,
                                                        std::uint64_t length) const {
    return std::make_unique<IntBlock>(start, length, minimum(), maximum(), IntBlock::Events);
}

bool BoundedIntPropBase::evaluate(TimeBlock& block, std::uint64_t t) {
    auto* ints = dynamic_cast<IntBlock*>(&block);
    std::int32_t value = 0;
    if (ints == nullptr || !ints->evaluate(t, value)) {
        return false;
    }
    value = clamped(value);
    if (value == value_) {
        return false;
    }
    value_ = value;
    return true;
}

bool BoundedIntPropBase::acceptsBlock(const TimeBlock* block) const {
    return dynamic_cast<const IntBlock*>(block) != nullptr;
}

} // namespace Kyed::Effect
