/*
 * Presents integer events or a float curve as one integer block. The kind selects which inner
 * block is made and how a value is taken from it, while span and edits are forwarded to the inner
 * block. Results of splitting and joining are wrapped again with the kind and range. The inner
 * block may be absent, so the forwarding methods test for it first.
 */
#include "effect/core/blocks/int_block.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/float_block.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Kyed::Effect {

namespace {

using IntEvents = EventBlock<IntAdapter::Point>;

// The inner block of another block, when that is an IntBlock.
TimeBlock* innerOf(TimeBlock* block) {
    auto* intBlock = dynamic_cast<IntBlock*>(block);
    return intBlock == nullptr ? nullptr : intBlock->inner();
}

// value truncated toward zero, saturating at the ends of i32.
std::int32_t truncateToInt32(float value) {
    // The bound is 2^31, which a float holds exactly, unlike 2147483647. Converting a value
    // outside the range of i32 would be undefined, so both ends are handled before the cast. In
    // range, 2.9 gives 2 and -2.9 gives -2.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

IntBlock::IntBlock(std::uint64_t start, std::uint64_t length, std::int32_t minimum,
                   std::int32_t maximum, std::int32_t kind)
    : kind_(kind), minimum_(minimum), maximum_(maximum) {
    // makeInner reads kind_ and the range, and inner_ is declared before them, so it cannot be
    // built in the initializer list.
    inner_ = makeInner(start, length);
}

IntBlock::IntBlock(std::unique_ptr<TimeBlock> inner, std::int32_t kind, std::int32_t minimum,
                   std::int32_t maximum)
    : inner_(std::move(inner)), kind_(kind), minimum_(minimum), maximum_(maximum) {}

// The new kind must be stored before makeInner runs. Without an old inner block the new one covers
// [0, 1). Existing values are not converted: they leave with the returned block.
std::unique_ptr<TimeBlock> IntBlock::setKind(std::int32_t kind) {
    const std::uint64_t oldStart = inner_ ? inner_->start() : 0;
    const std::uint64_t oldLength = inner_ ? inner_->length() : 1;
    kind_ = kind;
    std::unique_ptr<TimeBlock> old = std::move(inner_);
    inner_ = makeInner(oldStart, oldLength);
    return old;
}

// An inner float curve that already exists keeps its own range; the new limits apply to the next
// one made.
void IntBlock::setRange(std::int32_t minimum, std::int32_t maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

std::unique_ptr<TimeBlock> IntBlock::makeInner(std::uint64_t start, std::uint64_t length) const {
    switch (kind_) {
    case Events:
        return std::make_unique<IntEvents>(start, length);
    // The curve's range is in single precision, so limits beyond 2^24 may be rounded: 16777217
    // becomes 16777216.
    case FloatCurve:
        return std::make_unique<FloatBlock>(start, length, static_cast<float>(minimum_),
                                            static_cast<float>(maximum_));
    default:
        return nullptr;
    }
}

void IntBlock::setInner(std::unique_ptr<TimeBlock> inner) {
    inner_ = std::move(inner);
}

void IntBlock::setInner(std::unique_ptr<TimeBlock> inner, std::int32_t kind) {
    inner_ = std::move(inner);
    kind_ = kind;
}

std::unique_ptr<TimeBlock> IntBlock::releaseInner() {
    return std::move(inner_);
}

bool IntBlock::evaluate(std::uint64_t t, std::int32_t& value) {
    if (kind_ == FloatCurve) {
        auto* curve = dynamic_cast<FloatBlock*>(inner_.get());
        // An empty curve would evaluate to the middle of its range, such as 5 for 0 to 10; here it
        // counts as having no value.
        if (curve == nullptr || curve->isEmpty()) {
            return false;
        }
        const float curveValue = curve->evaluate(t);
        // NaN passes both range comparisons in truncateToInt32 and would reach the cast, so it is
        // stopped here.
        if (std::isnan(curveValue)) {
            return false;
        }
        value = truncateToInt32(curveValue);
        return true;
    }
    if (kind_ == Events) {
        auto* events = dynamic_cast<IntEvents*>(inner_.get());
        if (events == nullptr) {
            return false;
        }
        const IntAdapter::Point* point = events->findInForce(t);
        if (point == nullptr) {
            return false;
        }
        value = point->value;
        return true;
    }
    return false;
}

void IntBlock::write(DemoWriter& writer) const {
    writer.write(kind_);
    writer.write(minimum_);
    writer.write(maximum_);
    if (inner_) {
        inner_->write(writer);
    }
}

void IntBlock::read(DemoReader& reader) {
    std::int32_t kind = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    reader.read(kind);
    reader.read(minimum);
    reader.read(maximum);
    reader.check();
    // The kind is tested before any member changes, so a rejected record leaves this block as it
    // was.
    if (kind != Events && kind != FloatCurve) {
        // Nothing could read the rest of such a record.
        throw std::runtime_error("IntBlock: invalid kind");
    }
    minimum_ = minimum;
    maximum_ = maximum;
    if (kind != kind_ || !inner_) {
        kind_ = kind;
        // The span [0, 1) is a placeholder that the inner block's own record replaces.
        inner_ = makeInner(0, 1);
    }
    inner_->read(reader);
    reader.check();
}

std::uint64_t IntBlock::start() const {
    return inner_ ? inner_->start() : 0;
}

std::uint64_t IntBlock::length() const {
    return inner_ ? inner_->length() : 0;
}

void IntBlock::shift(std::int64_t delta) {
    if (inner_) {
        inner_->shift(delta);
    }
}

TimeBlock::Halves IntBlock::split(std::uint64_t t) {
    if (!inner_) {
        return {};
    }
    Halves halves = inner_->split(t);
    Halves wrapped;
    // A missing half stays null instead of becoming an IntBlock without an inner block.
    if (halves.first) {
        wrapped.first =
            std::make_unique<IntBlock>(std::move(halves.first), kind_, minimum_, maximum_);
    }
    if (halves.second) {
        wrapped.second =
            std::make_unique<IntBlock>(std::move(halves.second), kind_, minimum_, maximum_);
    }
    return wrapped;
}

std::unique_ptr<TimeBlock> IntBlock::join(const TimeBlock* next) const {
    const auto* block = dynamic_cast<const IntBlock*>(next);
    if (block == nullptr || block->kind_ != kind_ || !inner_ || !block->inner_) {
        return nullptr;
    }
    std::unique_ptr<TimeBlock> joined = inner_->join(block->inner_.get());
    if (!joined) {
        return nullptr;
    }
    // The joined range covers both: 0 to 10 and 5 to 20 give 0 to 20.
    return std::make_unique<IntBlock>(std::move(joined), kind_, std::min(minimum_, block->minimum_),
                                      std::max(maximum_, block->maximum_));
}

// The inner block works with blocks of its own level, so the neighbours are unwrapped before the
// call. A neighbour that is null or not an IntBlock is passed on as null. The next three methods
// do the same.
void IntBlock::joinTracks(TimeBlock* left, TimeBlock* right) {
    if (inner_) {
        inner_->joinTracks(innerOf(left), innerOf(right));
    }
}

void IntBlock::splitTracks(TimeBlock* first, TimeBlock* second) {
    if (inner_) {
        inner_->splitTracks(innerOf(first), innerOf(second));
    }
}

void IntBlock::distributeTracks(TimeBlock* first, TimeBlock* second) {
    if (inner_) {
        inner_->distributeTracks(innerOf(first), innerOf(second));
    }
}

void IntBlock::gather(TimeBlock* first, TimeBlock* second) {
    if (inner_) {
        inner_->gather(innerOf(first), innerOf(second));
    }
}

// The result is the delta actually applied, which the inner block may have limited; 0 means
// nothing moved.
std::int64_t IntBlock::moveStart(std::int64_t delta) {
    return inner_ ? inner_->moveStart(delta) : 0;
}

std::int64_t IntBlock::moveEnd(std::int64_t delta) {
    return inner_ ? inner_->moveEnd(delta) : 0;
}

// The inner block determines how the value is stored, so without one nothing is read from the
// stream.
bool IntBlock::readValueAt(DemoReader& reader, std::uint64_t t) {
    return inner_ ? inner_->readValueAt(reader, t) : false;
}

void IntBlock::removeAt(std::uint64_t t) {
    if (inner_) {
        inner_->removeAt(t);
    }
}

} // namespace Kyed::Effect
