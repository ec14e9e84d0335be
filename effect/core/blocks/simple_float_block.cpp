/*
 * Holds a float curve as keys sorted by time and works out the values between them. Insertion
 * keeps the order and refuses a second key at the same time; evaluation relies on that order to
 * find the keys around a time and blends them. Splitting and joining build new curves and leave
 * their operands unchanged. The record holds only the interpolation and the keys, so span and
 * range must already be set when one is read.
 */
#include "effect/core/blocks/simple_float_block.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/bezier_float_block.h"
#include "effect/core/graph/record_limits.h"

#include <algorithm>
#include <stdexcept>

namespace Kyed::Effect {

SimpleFloatBlock::SimpleFloatBlock(std::uint64_t start, std::uint64_t length,
                                   std::int32_t interpolation, float minimum, float maximum)
    : KeyCurve(start, length, minimum, maximum), interpolation_(interpolation) {}

SimpleFloatBlock::SimpleFloatBlock(const BezierFloatBlock& curve, std::int32_t interpolation)
    : KeyCurve(curve.start(), curve.length(), curve.minimum(), curve.maximum()),
      interpolation_(interpolation) {
    keys_.reserve(curve.keys().size());
    for (const BezierKey& key : curve.keys()) {
        keys_.push_back({key.time, key.value});
    }
}

std::uint32_t SimpleFloatBlock::insertKey(std::uint64_t t, float value) {
    // Testing t < start_ first keeps t - start_ from wrapping, and comparing the offset avoids
    // start_ + length_, which could overflow. With start 100 and length 50, times 100 to 149 pass
    // and 150 is refused.
    if (t < start_ || t - start_ >= length_ || value < minimum_ || value > maximum_) {
        return refusedIndex;
    }
    const auto position = firstKeyAtOrAfter(t);
    // A duplicate time would give interpolate a segment of zero length to divide by.
    if (position != keys_.end() && position->time == t) {
        return refusedIndex;
    }
    const auto inserted = keys_.insert(position, SimpleKey{t, value});
    return static_cast<std::uint32_t>(inserted - keys_.begin());
}

void SimpleFloatBlock::write(DemoWriter& writer) const {
    writer.write(static_cast<std::uint8_t>(interpolation_));
    writer.write(static_cast<std::uint32_t>(keys_.size()));
    for (const SimpleKey& key : keys_) {
        writer.write(key.time);
        writer.write(key.value);
    }
}

void SimpleFloatBlock::read(DemoReader& reader) {
    std::uint8_t interpolation = 0;
    reader.read(interpolation);
    reader.check();
    if (interpolation >= 3) {
        throw std::runtime_error("SimpleFloatBlock: invalid curve type");
    }
    interpolation_ = interpolation;
    std::uint32_t count = 0;
    reader.read(count);
    reader.check();
    // Keys are appended as stored; the writer always stores them in order.
    reserveForRecord(keys_, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        SimpleKey key{};
        reader.read(key.time);
        reader.read(key.value);
        reader.check();
        keys_.push_back(key);
    }
}

bool SimpleFloatBlock::readValueAt(DemoReader& reader, std::uint64_t t) {
    float value = 0;
    reader.read(value);
    reader.check();
    // The float has been consumed from the stream even when the key is refused.
    return insertKey(t, value) != refusedIndex;
}

float SimpleFloatBlock::interpolate(const SimpleKey& a, const SimpleKey& b, std::uint64_t t) const {
    if (interpolation_ == Hold) {
        return a.value;
    }
    // b must lie later than a, since their distance is the divisor. For keys (100, 0) and (200,
    // 10) at t = 125, d is 0.25: linear gives 2.5, smoothstep 10 * 0.0625 * 2.5 = 1.5625.
    const float d = static_cast<float>(t - a.time) / static_cast<float>(b.time - a.time);
    if (interpolation_ == Smoothstep) {
        return a.value + (b.value - a.value) * d * d * (3.0f - 2.0f * d);
    }
    return a.value + d * (b.value - a.value);
}

float SimpleFloatBlock::evaluate(std::uint64_t t) {
    if (keys_.empty()) {
        return middleOfRange();
    }
    const CurveSpot spot = locate(t);
    if (!spot.inSegment) {
        return keys_[spot.index].value;
    }
    return interpolate(keys_[spot.index], keys_[spot.index + 1], t);
}

FloatBlockImpl::CurveHalves SimpleFloatBlock::splitCurve(std::uint64_t t) {
    auto first =
        std::make_unique<SimpleFloatBlock>(start_, t - start_, interpolation_, minimum_, maximum_);
    auto second = std::make_unique<SimpleFloatBlock>(t, start_ + length_ - t, interpolation_,
                                                     minimum_, maximum_);
    if (keys_.empty()) {
        return {std::move(first), std::move(second)};
    }
    for (const SimpleKey& key : keys_) {
        (key.time < t ? first : second)->keys_.push_back(key);
    }
    std::vector<SimpleKey>& firstKeys = first->keys_;
    std::vector<SimpleKey>& secondKeys = second->keys_;
    // With every key at or after the cut, the first half gets the earliest value at its last
    // millisecond; left empty, it would evaluate to the middle of its range. Splitting [0, 100) at
    // 50 with one key at 70 puts the copy at 49.
    if (firstKeys.empty()) {
        SimpleKey copy = secondKeys.front();
        copy.time = first->start_ + first->length_ - 1;
        firstKeys.push_back(copy);
    } else if (secondKeys.empty()) {
        SimpleKey copy = firstKeys.back();
        copy.time = second->start_;
        secondKeys.push_back(copy);
    } else {
        // Both halves end and begin at the cut with the value the curve has there.
        const float cutValue = evaluate(t);
        // A key already at t - 1 or t is kept as it is, so neither half gets two keys at one time.
        if (firstKeys.back().time != t - 1) {
            firstKeys.push_back({t - 1, cutValue});
        }
        if (secondKeys.front().time != t) {
            secondKeys.insert(secondKeys.begin(), SimpleKey{t, cutValue});
        }
    }
    return {std::move(first), std::move(second)};
}

std::unique_ptr<FloatBlockImpl> SimpleFloatBlock::joinCurve(const FloatBlockImpl& next) const {
    const auto* simple = dynamic_cast<const SimpleFloatBlock*>(&next);
    if (simple == nullptr || simple->interpolation_ != interpolation_) {
        return nullptr;
    }
    // The length runs from this start to the end of next: [0, 50) and [50, 100) give 50 + 50 - 0 =
    // 100.
    auto joined = std::make_unique<SimpleFloatBlock>(
        start_, simple->start_ + simple->length_ - start_, interpolation_,
        std::min(minimum_, simple->minimum_), std::max(maximum_, simple->maximum_));
    std::vector<SimpleKey>& keys = joined->keys_;
    keys.reserve(keys_.size() + simple->keys_.size());
    keys.assign(keys_.begin(), keys_.end());
    if (!keys.empty() && !simple->keys_.empty()) {
        const SimpleKey& last = keys.back();
        const SimpleKey& next = simple->keys_.front();
        // One key at the seam when the two curves meet there with the same value.
        if (next.time == last.time + 1 && next.value == last.value) {
            // The earlier key goes: after a split at 50 that added keys at 49 and 50, joining
            // keeps the one at 50.
            keys.pop_back();
        }
    }
    // Keys are appended without sorting, so next has to follow this curve in time.
    keys.insert(keys.end(), simple->keys_.begin(), simple->keys_.end());
    return joined;
}

} // namespace Kyed::Effect
