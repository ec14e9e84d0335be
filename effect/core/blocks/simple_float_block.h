#pragma once
// The simple float key curve: keys of a time and a value, held, linearly interpolated or
// smoothstep-interpolated between neighbouring keys.

#include "effect/core/blocks/key_curve.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class BezierFloatBlock;

struct SimpleKey {
    std::uint64_t time; // absolute project time in ms
    float value;
};

class SimpleFloatBlock : public KeyCurve<SimpleKey> {
public:
    enum Interpolation : std::int32_t { Hold = 0, Linear = 1, Smoothstep = 2 };

    SimpleFloatBlock(std::uint64_t start, std::uint64_t length, std::int32_t interpolation,
                     float minimum, float maximum);
    // Copies span, range and the time and value of every key of a Bezier curve (handles dropped).
    SimpleFloatBlock(const BezierFloatBlock& curve, std::int32_t interpolation);

    std::int32_t interpolation() const { return interpolation_; }
    // Any non-zero value other than Smoothstep interpolates linearly.
    void setInterpolation(std::int32_t interpolation) { interpolation_ = interpolation; }

    // Inserts a key in time order and returns its index; refusedIndex when t lies outside the span,
    // value outside the range, or a key already has time t.
    std::uint32_t insertKey(std::uint64_t t, float value);

    void write(DemoWriter& writer) const override;
    void read(DemoReader& reader) override;
    bool readValueAt(DemoReader& reader, std::uint64_t t) override;

    std::uint8_t curveType() const override { return 0; }
    float evaluate(std::uint64_t t) override;
    CurveHalves splitCurve(std::uint64_t t) override;
    std::unique_ptr<FloatBlockImpl> joinCurve(const FloatBlockImpl& next) const override;

private:
    float interpolate(const SimpleKey& a, const SimpleKey& b, std::uint64_t t) const;

    std::int32_t interpolation_;
};

} // namespace Kyed::Effect
