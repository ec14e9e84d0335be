/*
 * Wraps a key curve as a block and gives it a record that can be read back without knowing the
 * curve type beforehand. Writing puts a common header before the curve's own data; reading uses
 * that header to build the right curve, which then reads the rest. The wrapper has no span or
 * range of its own, so edits to the curve show through at once.
 */
#include "effect/core/blocks/float_block.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/bezier_float_block.h"
#include "effect/core/blocks/simple_float_block.h"

#include <stdexcept>

namespace Kyed::Effect {

FloatBlock::FloatBlock(std::uint64_t start, std::uint64_t length, float minimum, float maximum)
    : curve_(std::make_unique<SimpleFloatBlock>(start, length, SimpleFloatBlock::Smoothstep,
                                                minimum, maximum)) {}

FloatBlock::FloatBlock(std::unique_ptr<FloatBlockImpl> curve) : curve_(std::move(curve)) {}

void FloatBlock::setCurve(std::unique_ptr<FloatBlockImpl> curve) {
    curve_ = std::move(curve);
}

std::unique_ptr<FloatBlockImpl> FloatBlock::releaseCurve() {
    return std::move(curve_);
}

void FloatBlock::write(DemoWriter& writer) const {
    // The type, span and range come first because read needs them to construct the curve before it
    // can read any keys.
    writer.write(curve_->curveType());
    writer.write(curve_->start());
    writer.write(curve_->length());
    writer.write(curve_->minimum());
    writer.write(curve_->maximum());
    curve_->write(writer);
}

void FloatBlock::read(DemoReader& reader) {
    std::uint8_t curveType = 0;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    float minimum = 0;
    float maximum = 0;
    reader.read(curveType);
    reader.read(start);
    reader.read(length);
    reader.read(minimum);
    reader.read(maximum);
    reader.check();
    if (length == 0) {
        throw std::runtime_error("FloatBlock: 0 length block");
    }
    // The curve is replaced by a new object, so keys held before the read do not survive. A zero
    // length or an unknown type throws while the old curve is still in place.
    if (curveType == 1) {
        curve_ = std::make_unique<BezierFloatBlock>(start, length, minimum, maximum);
    } else if (curveType == 0) {
        curve_ = std::make_unique<SimpleFloatBlock>(start, length, SimpleFloatBlock::Linear,
                                                    minimum, maximum);
    } else {
        throw std::runtime_error("FloatBlock: invalid type");
    }
    curve_->read(reader);
}

TimeBlock::Halves FloatBlock::split(std::uint64_t t) {
    FloatBlockImpl::CurveHalves halves = curve_->splitCurve(t);
    return {std::make_unique<FloatBlock>(std::move(halves.first)),
            std::make_unique<FloatBlock>(std::move(halves.second))};
}

std::unique_ptr<TimeBlock> FloatBlock::join(const TimeBlock* next) const {
    const auto* block = dynamic_cast<const FloatBlock*>(next);
    if (block == nullptr) {
        return nullptr;
    }
    // The curves decide whether they fit together; a null result is passed on, since a FloatBlock
    // must own a curve.
    std::unique_ptr<FloatBlockImpl> joined = curve_->joinCurve(*block->curve_);
    if (!joined) {
        return nullptr;
    }
    return std::make_unique<FloatBlock>(std::move(joined));
}

} // namespace Kyed::Effect
