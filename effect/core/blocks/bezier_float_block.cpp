/*
 * Implements a float curve over project time whose keys carry handles stored as offsets from their
 * own key. Evaluation first solves the segment's Bezier in time for its parameter, then takes the
 * value at that parameter. Handle times are whole milliseconds, so editing, cutting and joining
 * work in signed 64-bit arithmetic and go to float only for the Bezier formulas. Cutting and
 * joining build new blocks from copied keys and leave this one unchanged.
 */
#include "effect/core/blocks/bezier_float_block.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/cubic_bezier.h"
#include "effect/core/blocks/simple_float_block.h"
#include "effect/core/graph/record_limits.h"

#include <algorithm>

namespace Kyed::Effect {

namespace TA = TimeArithmetic;

namespace {

// Positions of handles and keys compare as signed times: a handle may lie before time 0.
std::int64_t signedTime(std::uint64_t time) {
    return static_cast<std::int64_t>(time);
}

std::int64_t outHandleTime(const BezierKey& key) {
    return TA::sum(signedTime(key.time), key.outTime);
}

std::int64_t inHandleTime(const BezierKey& key) {
    return TA::sum(signedTime(key.time), key.inTime);
}

float lerp(float u, float v, float s) {
    return u + (v - u) * s;
}

} // namespace

BezierFloatBlock::BezierFloatBlock(std::uint64_t start, std::uint64_t length, float minimum,
                                   float maximum)
    : KeyCurve(start, length, minimum, maximum) {}

BezierFloatBlock::BezierFloatBlock(const SimpleFloatBlock& curve)
    : KeyCurve(curve.start(), curve.length(), curve.minimum(), curve.maximum()) {
    // The result of insertKey is ignored, so a key too close to the one before it is dropped. With
    // keys at 100 and 102, the out-handle of the first lies at 101 and the second is refused; at
    // 103 it would be accepted.
    for (const SimpleKey& key : curve.keys()) {
        insertKey(key.time, key.value);
    }
}

std::uint32_t BezierFloatBlock::insertKey(std::uint64_t t, float value) {
    // Testing t < start_ first keeps the unsigned t - start_ from wrapping, and comparing that
    // difference with length_ avoids adding start_ and length_.
    if (t < start_ || t - start_ >= length_ || value < minimum_ || value > maximum_) {
        return refusedIndex;
    }
    // The keys must stay sorted by time. A key already at t is found here as next, so one
    // comparison catches duplicates.
    const auto next = firstKeyAtOrAfter(t);
    const std::int64_t time = signedTime(t);
    // With the next key at 1000 and its in-handle at 999, t = 997 is accepted, since the new
    // out-handle lands on 998; t = 998 is refused.
    if (next != keys_.end()) {
        // The following key's in-handle must lie at t + 2 or later (so never at the same time).
        if (next->time == t || TA::subtract(inHandleTime(*next), time) < 2) {
            return refusedIndex;
        }
    }
    // With the preceding out-handle at 501, t = 503 is accepted, since the new in-handle lands on
    // 502; t = 502 is refused.
    if (next != keys_.begin()) {
        // The preceding key's out-handle must lie at t - 2 or earlier.
        if (TA::subtract(TA::sum(outHandleTime(*(next - 1)), 1), time) >= 0) {
            return refusedIndex;
        }
    }
    const auto inserted = keys_.insert(next, BezierKey{t, value, -1, 0.0f, 1, 0.0f});
    return static_cast<std::uint32_t>(inserted - keys_.begin());
}

// The count and the order of the fields must match read exactly.
void BezierFloatBlock::write(DemoWriter& writer) const {
    writer.write(static_cast<std::uint32_t>(keys_.size()));
    for (const BezierKey& key : keys_) {
        writer.write(key.time);
        writer.write(key.value);
        writer.write(key.inTime);
        writer.write(key.inValue);
        writer.write(key.outTime);
        writer.write(key.outValue);
    }
}

// Bypasses insertKey, which would replace the stored handles with its default ones. Keys already
// in the block are not cleared.
void BezierFloatBlock::read(DemoReader& reader) {
    std::uint32_t count = 0;
    reader.read(count);
    reader.check();
    // Keys are appended as stored; the writer always stores them in order.
    reserveForRecord(keys_, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        BezierKey key{};
        reader.read(key.time);
        reader.read(key.value);
        reader.read(key.inTime);
        reader.read(key.inValue);
        reader.read(key.outTime);
        reader.read(key.outValue);
        reader.check();
        keys_.push_back(key);
    }
}

// The record holds only a value; the caller supplies the time. The value is consumed even when
// insertKey refuses it and the result is false.
bool BezierFloatBlock::readValueAt(DemoReader& reader, std::uint64_t t) {
    float value = 0;
    reader.read(value);
    reader.check();
    return insertKey(t, value) != refusedIndex;
}

float BezierFloatBlock::evaluate(std::uint64_t t) {
    if (keys_.empty()) {
        return middleOfRange();
    }
    const CurveSpot spot = locate(t);
    const BezierKey& a = keys_[spot.index];
    // Outside a segment there is nothing to interpolate, so the key's value is held.
    if (!spot.inSegment) {
        return a.value;
    }
    const BezierKey& b = keys_[spot.index + 1];
    const std::int64_t span = TA::difference(b.time, a.time);
    // Times are taken relative to a.time, because a float cannot hold large millisecond counts
    // exactly. Keys at 1000 and 1100 with handles +30 and -20 give control times 0, 30, 80 and
    // 100.
    const float s = Util::solveCubicBezier(
        0.0f, static_cast<float>(a.outTime), static_cast<float>(TA::sum(span, b.inTime)),
        static_cast<float>(span), static_cast<float>(TA::difference(t, a.time)));
    return Util::evaluateCubicBezier(a.value, a.value + a.outValue, b.value + b.inValue, b.value,
                                     s);
}

// The halves cover start_ to t - 1 and t to the old end; a key exactly at t goes to the second. A
// half left without keys gets a copy of the nearest key, because an empty curve would evaluate to
// the middle of its range instead of the held value.
FloatBlockImpl::CurveHalves BezierFloatBlock::splitCurve(std::uint64_t t) {
    auto first = std::make_unique<BezierFloatBlock>(start_, t - start_, minimum_, maximum_);
    auto second = std::make_unique<BezierFloatBlock>(t, start_ + length_ - t, minimum_, maximum_);
    if (keys_.empty()) {
        return {std::move(first), std::move(second)};
    }
    for (const BezierKey& key : keys_) {
        (key.time < t ? first : second)->keys_.push_back(key);
    }
    std::vector<BezierKey>& firstKeys = first->keys_;
    std::vector<BezierKey>& secondKeys = second->keys_;
    if (firstKeys.empty()) {
        BezierKey copy = secondKeys.front();
        copy.time = first->start_ + first->length_ - 1;
        firstKeys.push_back(copy);
        return {std::move(first), std::move(second)};
    }
    if (secondKeys.empty()) {
        BezierKey copy = firstKeys.back();
        copy.time = t;
        secondKeys.push_back(copy);
        return {std::move(first), std::move(second)};
    }

    // Subdivide the segment from P to Q at the cut (de Casteljau).
    BezierKey& p = firstKeys.back();
    BezierKey& q = secondKeys.front();
    const std::int64_t gap = TA::difference(q.time, p.time);
    const float x1 = static_cast<float>(p.outTime);
    const float x2 = static_cast<float>(TA::sum(gap, q.inTime));
    const float x3 = static_cast<float>(gap);
    const float y0 = p.value;
    const float y1 = p.value + p.outValue;
    const float y2 = q.value + q.inValue;
    const float y3 = q.value;
    const float s =
        Util::solveCubicBezier(0.0f, x1, x2, x3, static_cast<float>(TA::difference(t, p.time)));
    // Control times 0, 30, 80 and 100 with s = 0.5 give a01 = 15, a12 = 55, a23 = 90, b012 = 35
    // and b123 = 72.5. The left part uses a01 and b012 as handles, the right part b123 and a23.
    const float a01 = x1 * s;
    const float a12 = lerp(x1, x2, s);
    const float a23 = lerp(x2, x3, s);
    const float b012 = lerp(a01, a12, s);
    const float b123 = lerp(a12, a23, s);
    const float valueA01 = lerp(y0, y1, s);
    const float valueA12 = lerp(y1, y2, s);
    const float valueA23 = lerp(y2, y3, s);
    const float valueB012 = lerp(valueA01, valueA12, s);
    const float valueB123 = lerp(valueA12, valueA23, s);
    const float cutValue = lerp(valueB012, valueB123, s);

    // Absolute handle times, kept in strict order.
    const std::int64_t pTime = signedTime(p.time);
    const std::int64_t cut = signedTime(t);
    const auto absolute = [pTime](float offset) {
        return TA::sum(pTime, TA::truncateToInt64(offset));
    };
    // Truncation can make neighbouring times equal, so each is raised to at least 1 ms past the
    // one before it: an a01 of 0.4 becomes 1. t123 and t01 come first because t23 and t012 build
    // on them.
    const std::int64_t t123 = std::max(absolute(b123), TA::sum(cut, 1));
    const std::int64_t t01 = std::max(absolute(a01), TA::sum(pTime, 1));
    const std::int64_t t23 = std::max(absolute(a23), TA::sum(t123, 1));
    const std::int64_t t012 = std::max(absolute(b012), TA::sum(t01, 1));

    const std::int64_t cutOutTime = TA::subtract(t123, cut);
    // The first half ends at t - 1, so its closing key goes there, and only if the in-handle at
    // t012 lies before it. p refers into firstKeys and must be changed before push_back, which may
    // move the keys.
    if (TA::sum(t012, 1) < cut) {
        p.outTime = TA::subtract(t01, pTime);
        p.outValue = valueA01 - p.value;
        const std::int64_t keyTime = TA::subtract(cut, 1);
        firstKeys.push_back(BezierKey{t - 1, cutValue, TA::subtract(t012, keyTime),
                                      valueB012 - cutValue, cutOutTime, valueB123 - cutValue});
    }
    if (signedTime(q.time) > t23) {
        q.inTime = TA::subtract(t23, signedTime(q.time));
        q.inValue = valueA23 - q.value;
        // The in-handle is moved 1 ms later than t012, giving it the same offset as in the key at
        // t - 1.
        secondKeys.insert(secondKeys.begin(),
                          BezierKey{t, cutValue, TA::subtract(TA::sum(t012, 1), cut),
                                    valueB012 - cutValue, cutOutTime, valueB123 - cutValue});
    }
    return {std::move(first), std::move(second)};
}

// Expects next to follow this block in time. The result spans both and takes the wider range;
// nullptr means next is another kind of curve.
std::unique_ptr<FloatBlockImpl> BezierFloatBlock::joinCurve(const FloatBlockImpl& next) const {
    const auto* bezier = dynamic_cast<const BezierFloatBlock*>(&next);
    if (bezier == nullptr) {
        return nullptr;
    }
    auto joined = std::make_unique<BezierFloatBlock>(
        start_, bezier->start_ + bezier->length_ - start_, std::min(minimum_, bezier->minimum_),
        std::max(maximum_, bezier->maximum_));
    std::vector<BezierKey>& keys = joined->keys_;
    const std::vector<BezierKey>& nextKeys = bezier->keys_;
    keys.reserve(keys_.size() + nextKeys.size());
    keys.assign(keys_.begin(), keys_.end());
    if (keys.empty() || nextKeys.empty()) {
        keys.insert(keys.end(), nextKeys.begin(), nextKeys.end());
        return joined;
    }

    BezierKey& last = keys.back();
    BezierKey first = nextKeys.front();
    auto rest = nextKeys.begin() + 1;
    // Handles already in strict order need no change, so the keys are simply appended.
    if (TA::subtract(TA::sum(outHandleTime(last), 1), inHandleTime(first)) <= 0) {
        keys.insert(keys.end(), nextKeys.begin(), nextKeys.end());
        return joined;
    }
    const std::int64_t gap = TA::difference(first.time, last.time);
    // Two handles strictly between the keys need a gap of at least 3. The pair that splitCurve
    // leaves at t - 1 and t has a gap of 1 and merges here, keeping the in-handle of the earlier
    // key and the out-handle of the later.
    if (gap < 3) {
        // Too close to move the handles apart: the two keys become one.
        last.time = first.time;
        last.value = first.value;
        last.outTime = first.outTime;
        last.outValue = first.outValue;
        keys.insert(keys.end(), rest, nextKeys.end());
        return joined;
    }

    // Move the overlapping handles apart, each along its own tangent.
    const double lastSlope = static_cast<double>(last.outValue) / static_cast<double>(last.outTime);
    const double firstSlope =
        static_cast<double>(first.inValue) / static_cast<double>(first.inTime);
    std::int64_t meet = 0;
    // Slopes of opposite sign cannot be equal, so the division is by a nonzero number. Otherwise,
    // with a gap of 100, an out-handle at 70 and an in-handle at 40, the middle is 55.
    if ((lastSlope > 0 && firstSlope < 0) || (lastSlope < 0 && firstSlope > 0)) {
        // Where the two tangent lines cross, as an offset from the last key.
        meet = TA::truncateToInt64(((first.value - last.value) - gap * firstSlope) /
                                   (lastSlope - firstSlope));
    } else {
        // The middle of the two handle times.
        meet = TA::subtract(last.outTime,
                            TA::subtract(TA::subtract(last.outTime, first.inTime), gap) / 2);
    }
    // The upper limit gap - 2 leaves room for the in-handle 1 ms after this one and still before
    // the key. For a gap of 100, a handle of 55 gives an inTime of -44.
    const std::int64_t handle = meet <= 0 ? 1 : std::min(meet, gap - 2);
    last.outTime = handle;
    last.outValue = static_cast<float>(lastSlope * static_cast<double>(meet));
    first.inTime =
        TA::subtract(TA::sum(TA::sum(signedTime(last.time), handle), 1), signedTime(first.time));
    first.inValue = static_cast<float>(firstSlope * static_cast<double>(first.inTime));
    keys.push_back(first);
    keys.insert(keys.end(), rest, nextKeys.end());
    return joined;
}

} // namespace Kyed::Effect
