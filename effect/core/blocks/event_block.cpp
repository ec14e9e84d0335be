/*
 * Keeps discrete values as points sorted by time and finds the one in force at a given time.
 * Lookup tries the points around a cursor before it bisects, so times that advance point by point
 * need no search. The cursor is a mere hint: edits leave it alone, and lookup tests it against the
 * list before using it. Splitting and joining build new blocks and leave the originals unchanged.
 */
#include "effect/core/blocks/event_block.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/time_arithmetic.h"
#include "effect/core/graph/record_limits.h"

#include <algorithm>
#include <stdexcept>

namespace Kyed::Effect {

namespace TA = TimeArithmetic;

template <class P>
EventBlock<P>::EventBlock(std::uint64_t start, std::uint64_t length)
    : start_(start), length_(length) {}

template <class P> void EventBlock<P>::write(DemoWriter& writer) const {
    writer.write(start_);
    writer.write(length_);
    writer.write(static_cast<std::uint32_t>(points_.size()));
    for (const P& point : points_) {
        writer.write(point.time);
        writePointValue(writer, point);
    }
}

template <class P> void EventBlock<P>::read(DemoReader& reader) {
    std::uint32_t count = 0;
    reader.read(start_);
    reader.read(length_);
    reader.read(count);
    // The length test and the reservation below rely on values straight from the stream, so the
    // check comes before both.
    reader.check();
    if (length_ == 0) {
        throw std::runtime_error("EventBlock: 0 length block");
    }
    // Points are appended as stored; the record is trusted to be in order.
    reserveForRecord(points_, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        P point{};
        reader.read(point.time);
        reader.check();
        readValue(reader, point);
        points_.push_back(std::move(point));
    }
}

template <class P> void EventBlock<P>::readValue(DemoReader& reader, P& point) const {
    readPointValue(reader, point);
    reader.check();
}

template <class P> void EventBlock<P>::shift(std::int64_t delta) {
    start_ = TA::offset(start_, delta);
    for (P& point : points_) {
        point.time = TA::offset(point.time, delta);
    }
}

// For a block over [100, 150), t = 120 gives [100, 120) and [120, 150). A point at 120 goes to the
// second half. No point is copied across the cut, so a value set at 110 is not in force in the
// second half.
template <class P> TimeBlock::Halves EventBlock<P>::split(std::uint64_t t) {
    if (t <= start_ || t - start_ >= length_) {
        return {}; // a cut outside the span would leave a half without length
    }
    std::unique_ptr<EventBlock> first = cloneEmpty(start_, t - start_);
    std::unique_ptr<EventBlock> second = cloneEmpty(t, start_ + length_ - t);
    for (const P& point : points_) {
        (point.time < t ? first : second)->points_.push_back(point);
    }
    return {std::move(first), std::move(second)};
}

template <class P> std::unique_ptr<TimeBlock> EventBlock<P>::join(const TimeBlock* next) const {
    const auto* block = dynamic_cast<const EventBlock*>(next);
    if (block == nullptr) {
        return nullptr;
    }
    // The new length reaches to the end of next, so a gap is absorbed: [100, 120) and [130, 150)
    // give 150 - 100 = 50. Points are appended without sorting, so next must lie after this block.
    std::unique_ptr<EventBlock> joined =
        cloneEmpty(start_, block->start_ + block->length_ - start_);
    joined->points_.reserve(points_.size() + block->points_.size());
    joined->points_.insert(joined->points_.end(), points_.begin(), points_.end());
    joined->points_.insert(joined->points_.end(), block->points_.begin(), block->points_.end());
    return joined;
}

// A positive delta moves the start earlier and a negative one later, while the end stays fixed.
// With [100, 150) and a first point at 110, a delta of -20 is cut to -10, giving start 110 and
// length 40.
template <class P> std::int64_t EventBlock<P>::moveStart(std::int64_t delta) {
    if (delta < 0 && !points_.empty()) {
        // The first point stays inside the block.
        delta = std::max(delta, TA::difference(start_, points_.front().time));
    }
    // A negative delta wraps when converted to unsigned, and subtracting it then adds its
    // magnitude.
    start_ -= static_cast<std::uint64_t>(delta);
    length_ = TA::offset(length_, delta);
    return delta;
}

// The + 1 keeps the exclusive end beyond the last point: in [100, 150) with a last point at 139,
// the length shrinks by at most 10.
template <class P> std::int64_t EventBlock<P>::moveEnd(std::int64_t delta) {
    if (delta < 0 && !points_.empty()) {
        // The last point stays inside the block.
        delta = std::max(delta, TA::difference(points_.back().time + 1, start_ + length_));
    }
    length_ = TA::offset(length_, delta);
    return delta;
}

template <class P> bool EventBlock<P>::readValueAt(DemoReader& reader, std::uint64_t t) {
    P point{};
    readValue(reader, point);
    point.time = t;
    return insertPoint(std::move(point)) != refusedIndex;
}

template <class P> void EventBlock<P>::removeAt(std::uint64_t t) {
    const auto found = std::partition_point(points_.begin(), points_.end(),
                                            [t](const P& point) { return point.time < t; });
    if (found != points_.end() && found->time == t) {
        points_.erase(found);
    }
}

// A derived class with data of its own must override this, or split and join would return plain
// event blocks.
template <class P>
std::unique_ptr<EventBlock<P>> EventBlock<P>::cloneEmpty(std::uint64_t start,
                                                         std::uint64_t length) const {
    return std::make_unique<EventBlock>(start, length);
}

template <class P> std::size_t EventBlock<P>::pointInForce(std::uint64_t t) {
    const std::size_t count = points_.size();
    const std::size_t c = cursor_;
    if (c < count) {
        const std::uint64_t time = points_[c].time;
        if (time == t) {
            return c;
        }
        if (time < t) {
            if (c + 1 == count || t < points_[c + 1].time) {
                return c;
            }
            // With times 10, 20, 30, the cursor at 0 and t = 25, the cursor steps to 1. The test
            // for the end of the list comes first so that c + 2 is a valid index.
            if (c + 2 == count || t < points_[c + 2].time) {
                cursor_ = static_cast<std::uint32_t>(c + 1);
                return c + 1;
            }
        } else {
            if (c == 0) {
                return 0; // the first point lies after t: nothing in force
            }
            if (points_[c - 1].time <= t) {
                cursor_ = static_cast<std::uint32_t>(c - 1);
                return c - 1;
            }
        }
    }
    // The first point after t, by bisection; the one before it is in force. Points of a damaged
    // record may be out of order: the search then finds some point, never one outside the list.
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (points_[middle].time > t) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    if (low == 0) {
        cursor_ = 0;
        return 0;
    }
    cursor_ = static_cast<std::uint32_t>(low - 1);
    return low - 1;
}

template <class P> const P* EventBlock<P>::findInForce(std::uint64_t t) {
    const std::size_t index = pointInForce(t);
    // Index 0 is also returned for an empty list and for a first point after t; these tests sort
    // out both cases.
    if (index >= points_.size() || points_[index].time > t) {
        return nullptr;
    }
    return &points_[index];
}

template <class P> std::uint32_t EventBlock<P>::insertPoint(P point) {
    if (point.time < start_ || point.time - start_ >= length_) {
        return refusedIndex;
    }
    const std::uint64_t time = point.time;
    const auto position = std::partition_point(
        points_.begin(), points_.end(), [time](const P& existing) { return existing.time < time; });
    if (position != points_.end() && position->time == time) {
        return refusedIndex;
    }
    const auto inserted = points_.insert(position, std::move(point));
    return static_cast<std::uint32_t>(inserted - points_.begin());
}

// The member definitions live in this source file, so a new point type needs a line here, one in
// the header, and its own writePointValue and readPointValue.
template class EventBlock<BoolAdapter::Point>;
template class EventBlock<EnumPoint>;
template class EventBlock<StringPoint>;
template class EventBlock<IntAdapter::Point>;

} // namespace Kyed::Effect
