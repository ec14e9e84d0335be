#pragma once
// The block of an integer property. It wraps one inner block of its kind: integer events (kind 0)
// or a float curve whose value is truncated toward zero (kind 1).

#include "effect/core/blocks/event_block.h"
#include "effect/core/blocks/time_block.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class IntBlock : public TimeBlock {
public:
    enum Kind : std::int32_t { Events = 0, FloatCurve = 1 };

    // An empty inner block of the kind over [start, start + length); other kinds have none.
    IntBlock(std::uint64_t start, std::uint64_t length, std::int32_t minimum, std::int32_t maximum,
             std::int32_t kind);
    // Takes over inner, a block of the kind (or null).
    IntBlock(std::unique_ptr<TimeBlock> inner, std::int32_t kind, std::int32_t minimum,
             std::int32_t maximum);

    std::int32_t kind() const { return kind_; }
    std::int32_t minimum() const { return minimum_; }
    std::int32_t maximum() const { return maximum_; }
    TimeBlock* inner() const { return inner_.get(); }

    // Stores the kind and puts a new empty inner block of it over the old block's span; returns the
    // old inner block.
    std::unique_ptr<TimeBlock> setKind(std::int32_t kind);
    void setRange(std::int32_t minimum, std::int32_t maximum);
    // A new empty inner block of this block's kind, not stored; null for other kinds.
    std::unique_ptr<TimeBlock> makeInner(std::uint64_t start, std::uint64_t length) const;
    void setInner(std::unique_ptr<TimeBlock> inner);
    void setInner(std::unique_ptr<TimeBlock> inner, std::int32_t kind);
    std::unique_ptr<TimeBlock> releaseInner();

    // The integer at t, or false when there is none: no event in force, an empty curve, or a curve
    // value that is not a number. Curve values beyond the range of i32 saturate.
    bool evaluate(std::uint64_t t, std::int32_t& value);

    void write(DemoWriter& writer) const override;
    // Throws "IntBlock: invalid kind" for a kind other than 0 and 1.
    void read(DemoReader& reader) override;
    // A block without an inner block has start and length 0 and ignores edits.
    std::uint64_t start() const override;
    std::uint64_t length() const override;
    void shift(std::int64_t delta) override;
    Halves split(std::uint64_t t) override;
    // Null unless next is an IntBlock of the same kind whose inner block joins this one's.
    std::unique_ptr<TimeBlock> join(const TimeBlock* next) const override;
    void joinTracks(TimeBlock* left, TimeBlock* right) override;
    void splitTracks(TimeBlock* first, TimeBlock* second) override;
    void distributeTracks(TimeBlock* first, TimeBlock* second) override;
    void gather(TimeBlock* first, TimeBlock* second) override;
    std::int64_t moveStart(std::int64_t delta) override;
    std::int64_t moveEnd(std::int64_t delta) override;
    bool readValueAt(DemoReader& reader, std::uint64_t t) override;
    void removeAt(std::uint64_t t) override;

private:
    std::unique_ptr<TimeBlock> inner_;
    std::int32_t kind_;
    std::int32_t minimum_;
    std::int32_t maximum_;
};

} // namespace Kyed::Effect
