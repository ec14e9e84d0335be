#pragma once
// A track: one line of the timeline holding time blocks ordered by start. Inside a main time
// block a track holds the blocks of one dynamic property of one node; a main channel holds its
// main time blocks in a track. No two blocks of a track share a start.
//
// The track owns its blocks. insert keeps the track free of zero-length blocks and of blocks that
// reach past the start of the block after them (the block before is not examined);
// insertUnchecked only keeps starts unique. A refused block stays with the caller. Blocks are
// taken out without being deleted by clear and erase, and deleted by deleteAll (or with the
// track).
//
// A block's start is the key of its place: change it only after taking the block out.
// Lookups by time compare the time with the blocks' starts directly and allocate nothing.
//
// Main thread only.

#include "effect/core/blocks/time_block.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace Kyed::Effect {

class Track {
    // Orders blocks by start (unsigned) and lets a bare time stand for a block in lookups.
    struct ByStart {
        using is_transparent = void;
        bool operator()(const std::unique_ptr<TimeBlock>& a,
                        const std::unique_ptr<TimeBlock>& b) const {
            return a->start() < b->start();
        }
        bool operator()(const std::unique_ptr<TimeBlock>& a, std::uint64_t t) const {
            return a->start() < t;
        }
        bool operator()(std::uint64_t t, const std::unique_ptr<TimeBlock>& b) const {
            return t < b->start();
        }
    };
    using Blocks = std::set<std::unique_ptr<TimeBlock>, ByStart>;

public:
    // Positions in start order; *position is the owning pointer of a block.
    using const_iterator = Blocks::const_iterator;
    using iterator = const_iterator;
    using BlockList = std::vector<std::unique_ptr<TimeBlock>>;

    Track() = default;
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;
    Track(Track&&) noexcept = default;
    Track& operator=(Track&&) noexcept = default;
    ~Track() = default;

    // Takes block when it has a length, does not reach the start of the block that follows it and
    // no block has its start; answers its position. Otherwise answers end() and block stays with
    // the caller. A null block is refused.
    const_iterator insert(std::unique_ptr<TimeBlock>& block);
    // Takes block unless a block with the same start is present (or block is null); answers its
    // position, or end() when refused (block then stays with the caller).
    const_iterator insertUnchecked(std::unique_ptr<TimeBlock>& block);

    // Takes out the block whose start equals block's start (which need not be that very block)
    // and hands it to the caller; null when there is none.
    std::unique_ptr<TimeBlock> erase(const TimeBlock* block);
    // Takes out the block at position (not end()) and hands it to the caller.
    std::unique_ptr<TimeBlock> erase(const_iterator position);
    // Takes out every block without deleting it; the blocks go to the caller in start order.
    [[nodiscard]] BlockList clear();
    // Deletes every block and leaves the track empty.
    void deleteAll() { blocks_.clear(); }

    std::size_t size() const { return blocks_.size(); }
    bool empty() const { return blocks_.empty(); }
    const_iterator begin() const { return blocks_.begin(); }
    const_iterator end() const { return blocks_.end(); }

    // The first block's start; 0 when empty.
    std::uint64_t firstStart() const;
    // The last block's start + length; 0 when empty.
    std::uint64_t lastEnd() const;
    // lastEnd - firstStart; 0 when empty.
    std::uint64_t extent() const;

    // The block starting at t, else end().
    const_iterator find(std::uint64_t t) const { return blocks_.find(t); }
    // The position of that very block, else end().
    const_iterator find(const TimeBlock* block) const;
    // The first block whose start is not before t.
    const_iterator lowerBound(std::uint64_t t) const { return blocks_.lower_bound(t); }
    // The first block whose start is after t.
    const_iterator upperBound(std::uint64_t t) const { return blocks_.upper_bound(t); }
    // The block covering t when there is one; otherwise the first block starting after t, or
    // end(). Callers test that the answer is not end() and does not start after t before taking
    // it as covering t.
    const_iterator blockAt(std::uint64_t t) const;

private:
    Blocks blocks_;
};

} // namespace Kyed::Effect
