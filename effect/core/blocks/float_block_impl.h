#pragma once
// The abstract float key curve: a span of time, a value range and keys. Its kinds are the simple
// curve (hold, linear or smoothstep between keys) and the Bezier curve (keys with handles).

#include "effect/core/blocks/time_block.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class FloatBlockImpl : public TimeBlock {
public:
    // The two new curves made by splitCurve.
    struct CurveHalves {
        std::unique_ptr<FloatBlockImpl> first;
        std::unique_ptr<FloatBlockImpl> second;
    };

    std::uint64_t start() const override { return start_; }
    std::uint64_t length() const override { return length_; }
    float minimum() const { return minimum_; }
    float maximum() const { return maximum_; }

    // The curve type stored in records: 0 simple, 1 Bezier.
    virtual std::uint8_t curveType() const = 0;
    // True when the curve has no keys.
    virtual bool isEmpty() const = 0;
    // The curve's value at t; the middle of the range when there are no keys. Not clamped.
    virtual float evaluate(std::uint64_t t) = 0;
    // First key time minus start; length - 1 without keys.
    virtual std::int64_t leadingRoom() const = 0;
    // start + length - last key time - 1; length - 1 without keys.
    virtual std::int64_t trailingRoom() const = 0;
    // split and join with the curve types kept, for the blocks that wrap curves.
    virtual CurveHalves splitCurve(std::uint64_t t) = 0;
    // Null when next is not a curve of the same kind (and, for simple curves, interpolation).
    virtual std::unique_ptr<FloatBlockImpl> joinCurve(const FloatBlockImpl& next) const = 0;

    Halves split(std::uint64_t t) final;
    std::unique_ptr<TimeBlock> join(const TimeBlock* next) const final;

protected:
    FloatBlockImpl(std::uint64_t start, std::uint64_t length, float minimum, float maximum)
        : start_(start), length_(length), minimum_(minimum), maximum_(maximum) {}

    // The middle of the range: the value of a curve without keys.
    float middleOfRange() const { return minimum_ + (maximum_ - minimum_) * 0.5f; }

    std::uint64_t start_;
    std::uint64_t length_;
    float minimum_;
    float maximum_;
};

} // namespace Kyed::Effect
