#pragma once
// The block of a float property: it owns exactly one key curve, simple or Bezier, and stores the
// curve's type, span and range in its record.

#include "effect/core/blocks/float_block_impl.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class FloatBlock : public TimeBlock {
public:
    // A simple smoothstep curve over [start, start + length).
    FloatBlock(std::uint64_t start, std::uint64_t length, float minimum, float maximum);
    // Takes over curve, which must not be null.
    explicit FloatBlock(std::unique_ptr<FloatBlockImpl> curve);

    FloatBlockImpl& curve() { return *curve_; }
    const FloatBlockImpl& curve() const { return *curve_; }
    // Replaces the curve (the old one is deleted).
    void setCurve(std::unique_ptr<FloatBlockImpl> curve);
    // Gives the curve up; the block must get a new one before it is used again.
    std::unique_ptr<FloatBlockImpl> releaseCurve();

    float minimum() const { return curve_->minimum(); }
    float maximum() const { return curve_->maximum(); }
    bool isEmpty() const { return curve_->isEmpty(); }
    float evaluate(std::uint64_t t) { return curve_->evaluate(t); }

    void write(DemoWriter& writer) const override;
    // Throws "FloatBlock: 0 length block" and "FloatBlock: invalid type" for damaged records.
    void read(DemoReader& reader) override;
    std::uint64_t start() const override { return curve_->start(); }
    std::uint64_t length() const override { return curve_->length(); }
    void shift(std::int64_t delta) override { curve_->shift(delta); }
    Halves split(std::uint64_t t) override;
    // Null unless next is a FloatBlock whose curve joins this one.
    std::unique_ptr<TimeBlock> join(const TimeBlock* next) const override;
    std::int64_t moveStart(std::int64_t delta) override { return curve_->moveStart(delta); }
    std::int64_t moveEnd(std::int64_t delta) override { return curve_->moveEnd(delta); }
    bool readValueAt(DemoReader& reader, std::uint64_t t) override {
        return curve_->readValueAt(reader, t);
    }
    void removeAt(std::uint64_t t) override { curve_->removeAt(t); }

private:
    std::unique_ptr<FloatBlockImpl> curve_;
};

} // namespace Kyed::Effect
