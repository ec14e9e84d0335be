#pragma once
// The common interface of every block that animates a property over a span of project time.
// A block covers the half-open span [start, start + length) of project milliseconds. Properties
// make empty blocks and evaluate them; the timeline holds them, edits them and stores them as
// records.

#include <cstdint>
#include <memory>

namespace Kyed {

class DemoReader;
class DemoWriter;

namespace Effect {

class TimeBlock {
public:
    // The two new blocks made by split; either may be null when a block cannot be split.
    struct Halves {
        std::unique_ptr<TimeBlock> first;
        std::unique_ptr<TimeBlock> second;
    };

    TimeBlock() = default;
    TimeBlock(const TimeBlock&) = delete;
    TimeBlock& operator=(const TimeBlock&) = delete;
    virtual ~TimeBlock();

    // Writes the block's record.
    virtual void write(DemoWriter& writer) const = 0;
    // Reads a record into this block. Throws std::runtime_error on damaged records.
    virtual void read(DemoReader& reader) = 0;

    virtual std::uint64_t start() const = 0;
    virtual std::uint64_t length() const = 0;

    // Moves the block and everything in it by delta milliseconds.
    virtual void shift(std::int64_t delta) = 0;
    // New blocks covering [start, t) and [t, start + length); this block is left unchanged.
    virtual Halves split(std::uint64_t t) = 0;
    // A new block covering this block and next, or null when the two cannot be joined.
    virtual std::unique_ptr<TimeBlock> join(const TimeBlock* next) const = 0;

    // Hooks for blocks that hold tracks of other blocks; plain blocks ignore them.
    virtual void joinTracks(TimeBlock* left, TimeBlock* right);
    virtual void splitTracks(TimeBlock* first, TimeBlock* second);
    virtual void distributeTracks(TimeBlock* first, TimeBlock* second);
    virtual void gather(TimeBlock* first, TimeBlock* second);

    // Moves the start later by delta (start -= delta, length += delta); returns the delta applied.
    virtual std::int64_t moveStart(std::int64_t delta) = 0;
    // Moves the end by delta (length += delta); returns the delta applied.
    virtual std::int64_t moveEnd(std::int64_t delta) = 0;

    // Reads one value from the stream and places it at time t; false when the block refused it.
    virtual bool readValueAt(DemoReader& reader, std::uint64_t t);
    // Removes what is placed exactly at time t.
    virtual void removeAt(std::uint64_t t);
};

// The index returned by key and point insertions that were refused.
constexpr std::uint32_t refusedIndex = 0xFFFFFFFFu;

} // namespace Effect
} // namespace Kyed
