#pragma once
// Blocks of discrete values: a list of points in time order, each in force from its time until the
// next point. The value in force at t is that of the last point at or before t. Instances exist for
// the four point types of event_points.h.

#include "effect/core/blocks/event_points.h"
#include "effect/core/blocks/time_block.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kyed::Effect {

template <class P> class EventBlock : public TimeBlock {
public:
    using Point = P;

    EventBlock(std::uint64_t start, std::uint64_t length);

    const std::vector<P>& points() const { return points_; }

    void write(DemoWriter& writer) const override;
    // Appends the record's points in the order read; throws "EventBlock: 0 length block" for a
    // record of length 0.
    void read(DemoReader& reader) override;
    std::uint64_t start() const override { return start_; }
    std::uint64_t length() const override { return length_; }
    void shift(std::int64_t delta) override;
    // Both halves are null unless start < t < start + length.
    Halves split(std::uint64_t t) override;
    // Null unless next is an event block of the same point type.
    std::unique_ptr<TimeBlock> join(const TimeBlock* next) const override;
    std::int64_t moveStart(std::int64_t delta) override;
    std::int64_t moveEnd(std::int64_t delta) override;
    // Reads one point value (the stream checked after it) and inserts it at t; the value is
    // consumed even when the point is refused.
    bool readValueAt(DemoReader& reader, std::uint64_t t) override;
    void removeAt(std::uint64_t t) override;

    // A new empty block of the same class over [start, start + length).
    virtual std::unique_ptr<EventBlock> cloneEmpty(std::uint64_t start, std::uint64_t length) const;

    // The index of the last point at or before t, found near the cursor first and by bisection
    // otherwise; moves the cursor. When no point is at or before t: the first index (the end of the
    // list when it is empty), whose point, if any, lies after t.
    std::size_t pointInForce(std::uint64_t t);
    // The point in force at t, or null when there is none.
    const P* findInForce(std::uint64_t t);

    // Inserts point in time order and returns its index; refusedIndex when its time lies outside
    // the span or another point has that time. The cursor is left alone.
    std::uint32_t insertPoint(P point);

protected:
    // Reads one point value and checks the stream.
    virtual void readValue(DemoReader& reader, P& point) const;

private:
    std::uint64_t start_;
    std::uint64_t length_;
    std::vector<P> points_;
    std::uint32_t cursor_ = 0;
};

extern template class EventBlock<BoolAdapter::Point>;
extern template class EventBlock<EnumPoint>;
extern template class EventBlock<StringPoint>;
extern template class EventBlock<IntAdapter::Point>;

} // namespace Kyed::Effect
