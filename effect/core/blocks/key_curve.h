#pragma once
// What the two kinds of key curve share: the key list in time order, the cached segment index that
// makes evaluation constant-time while time advances, and the edits that only look at key times.

#include "effect/core/blocks/float_block_impl.h"
#include "effect/core/blocks/time_arithmetic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kyed::Effect {

// Where a time falls on a curve: on one key's value, or inside the segment from key index to the
// key after it.
struct CurveSpot {
    bool inSegment;
    std::size_t index;
};

// Key needs a u64 member `time`.
template <class Key> class KeyCurve : public FloatBlockImpl {
public:
    const std::vector<Key>& keys() const { return keys_; }

    bool isEmpty() const override { return keys_.empty(); }

    std::int64_t leadingRoom() const override {
        if (keys_.empty()) {
            return TimeArithmetic::difference(length_, 1);
        }
        return TimeArithmetic::difference(keys_.front().time, start_);
    }

    std::int64_t trailingRoom() const override {
        if (keys_.empty()) {
            return TimeArithmetic::difference(length_, 1);
        }
        return TimeArithmetic::difference(start_ + length_, keys_.back().time + 1);
    }

    void shift(std::int64_t delta) override {
        start_ = TimeArithmetic::offset(start_, delta);
        for (Key& key : keys_) {
            key.time = TimeArithmetic::offset(key.time, delta);
        }
    }

    std::int64_t moveStart(std::int64_t delta) override {
        if (delta < 0 && !keys_.empty()) {
            // The first key stays inside the block.
            delta = std::max(delta, TimeArithmetic::difference(start_, keys_.front().time));
        }
        start_ -= static_cast<std::uint64_t>(delta);
        length_ = TimeArithmetic::offset(length_, delta);
        return delta;
    }

    std::int64_t moveEnd(std::int64_t delta) override {
        if (delta < 0 && !keys_.empty()) {
            // The last key stays inside the block.
            delta = std::max(delta,
                             TimeArithmetic::difference(keys_.back().time + 1, start_ + length_));
        }
        length_ = TimeArithmetic::offset(length_, delta);
        return delta;
    }

    void removeAt(std::uint64_t t) override {
        const auto found = firstKeyAtOrAfter(t);
        if (found != keys_.end() && found->time == t) {
            keys_.erase(found);
        }
    }

protected:
    KeyCurve(std::uint64_t start, std::uint64_t length, float minimum, float maximum)
        : FloatBlockImpl(start, length, minimum, maximum) {}

    typename std::vector<Key>::iterator firstKeyAtOrAfter(std::uint64_t t) {
        return std::partition_point(keys_.begin(), keys_.end(),
                                    [t](const Key& key) { return key.time < t; });
    }

    // Finds t on a curve that has keys, trying the cached key and its neighbours before searching;
    // moves the cached index as it goes.
    CurveSpot locate(std::uint64_t t) {
        const std::size_t count = keys_.size();
        if (cachedIndex_ < count) {
            const std::size_t c = cachedIndex_;
            const std::uint64_t keyTime = keys_[c].time;
            if (t == keyTime) {
                return {false, c};
            }
            if (t > keyTime) {
                if (c + 1 == count) {
                    return {false, c};
                }
                if (t < keys_[c + 1].time) {
                    return {true, c};
                }
                if (c + 2 == count) {
                    cachedIndex_ = static_cast<std::uint32_t>(c + 1);
                    return {false, c + 1};
                }
                if (t < keys_[c + 2].time) {
                    cachedIndex_ = static_cast<std::uint32_t>(c + 1);
                    return {true, c + 1};
                }
            } else {
                if (c == 0) {
                    return {false, 0}; // before the first key the first value holds
                }
                if (t >= keys_[c - 1].time) {
                    cachedIndex_ = static_cast<std::uint32_t>(c - 1);
                    return {true, c - 1};
                }
            }
        }
        // The first key after t, by bisection. Keys read from a damaged record may be out of order;
        // the search then finds some key, never one outside the list.
        std::size_t low = 0;
        std::size_t high = count;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (keys_[middle].time > t) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        if (low == 0) {
            cachedIndex_ = 0;
            return {false, 0};
        }
        cachedIndex_ = static_cast<std::uint32_t>(low - 1);
        if (low == count) {
            return {false, count - 1};
        }
        return {true, low - 1};
    }

    std::vector<Key> keys_;
    std::uint32_t cachedIndex_ = 0;
};

} // namespace Kyed::Effect
