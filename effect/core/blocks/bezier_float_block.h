#pragma once
// The Bezier float key curve: every key has an in-handle and an out-handle, and the curve between
// two keys is a cubic Bezier segment in the (time, value) plane.

#include "effect/core/blocks/key_curve.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class SimpleFloatBlock;

struct BezierKey {
    std::uint64_t time; // absolute project time in ms
    float value;
    std::int64_t inTime;  // in-handle, ms relative to the key's time
    float inValue;        // in-handle, relative to the key's value
    std::int64_t outTime; // out-handle, ms relative to the key's time
    float outValue;       // out-handle, relative to the key's value
};

class BezierFloatBlock : public KeyCurve<BezierKey> {
public:
    BezierFloatBlock(std::uint64_t start, std::uint64_t length, float minimum, float maximum);
    // Same span and range; every key of the simple curve that insertKey accepts, with new handles.
    explicit BezierFloatBlock(const SimpleFloatBlock& curve);

    // Inserts (t, value) with handles (-1, 0) and (+1, 0) and returns its index; refusedIndex when
    // t lies outside the span, value outside the range, a key already has time t, or the new key's
    // handles would not lie strictly between its neighbours' handles.
    std::uint32_t insertKey(std::uint64_t t, float value);

    void write(DemoWriter& writer) const override;
    void read(DemoReader& reader) override;
    bool readValueAt(DemoReader& reader, std::uint64_t t) override;

    std::uint8_t curveType() const override { return 1; }
    float evaluate(std::uint64_t t) override;
    CurveHalves splitCurve(std::uint64_t t) override;
    std::unique_ptr<FloatBlockImpl> joinCurve(const FloatBlockImpl& next) const override;
};

} // namespace Kyed::Effect
