#pragma once
// A main time block: places one effect on a main channel for [start, start + length) project
// milliseconds and carries the animation of that effect's nodes while it is placed: for each
// animated node, one track per dynamic property index of the node, holding that property's time
// blocks. Property blocks hold absolute project times.
//
// The block owns one content record (span, effect, tracks) through a pointer; swap and move
// assignment exchange the records. Destroying the block deletes its tracks and their blocks. The
// effect is not owned.
//
// Editing: shift, split, join, the edge moves and the content hooks follow the time block
// interface. join moves the content of both joined blocks into the new block (their content
// record is reached through its pointer), leaving both with their span and empty tracks.
//
// Main thread only.

#include "effect/core/blocks/time_block.h"
#include "player/project/track.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Kyed {

class EffectGroup;

namespace Effect {
class Node;
}

class MainTimeBlock : public Effect::TimeBlock {
public:
    using TrackList = std::vector<std::unique_ptr<Effect::Track>>;
    // Tracks by node (ordered by address), indexed by dynamic property index.
    using TrackMap = std::map<Effect::Node*, TrackList>;

    // The first u32 of a record's node section: written always; a value at or above it is a
    // marker followed by the node count, a smaller value is the node count itself.
    static constexpr std::uint32_t nodeCountMarker = 1000000;

    // No tracks.
    MainTimeBlock(std::uint64_t start, std::uint64_t length, EffectGroup* effect);
    ~MainTimeBlock() override;
    // Swaps the content records and returns this block.
    MainTimeBlock& operator=(MainTimeBlock&& other) noexcept;
    // Exchanges the content records (span, effect and tracks) of two blocks.
    void swap(MainTimeBlock& other) noexcept;

    EffectGroup* effect() const { return content_->effect; }
    void setEffect(EffectGroup* effect) { content_->effect = effect; }
    const TrackMap& tracks() const { return content_->tracks; }

    // The node's track i; makes the node's entry and empty tracks up to index i as needed.
    Effect::Track& track(Effect::Node* node, std::uint32_t i);
    // The node's track i, or null when the node has no entry or fewer tracks; makes nothing.
    Effect::Track* findTrack(Effect::Node* node, std::uint32_t i) const;
    // Whether the node has an entry.
    bool hasTracks(Effect::Node* node) const;
    // Removes the node's entry and hands its tracks to the caller; empty when there is none.
    TrackList takeTracks(Effect::Node* node);
    // Deletes the node's tracks with their blocks and installs tracks in their place.
    void setTracks(Effect::Node* node, TrackList tracks);
    // Moves every block of every track, in start order, into target's track of the same node and
    // index (unchecked insertion), leaving this block's tracks empty. A block whose start the
    // target's track already holds is deleted.
    void moveContentInto(MainTimeBlock& target);

    // ---- The time block interface. ----

    // Start, length, effect reference, node count marker, node count, then for each node of
    // the effect that has tracks: node reference, node format version, track count and each
    // track's block count and block records. Nodes the effect does not contain (links followed)
    // are left out; nodes are written in the order of their writer ids.
    void write(DemoWriter& writer) const override;
    // Reads a block record. References are typed (see TypedObjectIds): an effect reference that
    // names no effect gives no effect. Failures (std::runtime_error): "invalid node index" for a
    // node entry naming no node, "timeblock rejected" for a block its property does not accept
    // (the block is freed), "stream error" for unreadable values. A block that a track refuses
    // is dropped and freed; a stored property that no longer exists contributes nothing.
    void read(DemoReader& reader) override;
    std::uint64_t start() const override { return content_->start; }
    std::uint64_t length() const override { return content_->length; }
    // Moves the block and every property block by delta (two's complement); the length stays.
    void shift(std::int64_t delta) override;
    // Two new blocks with this effect over [start, t) and [t, start + length). Property blocks
    // before t go to the first, those after t to the second; a property block covering t is split
    // with its own split, its halves going to the two blocks, and stays behind (alone) in this
    // block. Null halves and nothing moved unless start < t < start + length.
    Halves split(std::uint64_t t) override;
    // A new block from this start to next's end with the same effect, holding the property
    // blocks of this block and then of next (none joined at the seam); null when next is not a
    // main time block of the same effect.
    std::unique_ptr<TimeBlock> join(const TimeBlock* next) const override;
    // Called on a block made by joining left and right: completes its tracks from theirs,
    // letting each seam block join its own neighbours.
    void joinTracks(TimeBlock* left, TimeBlock* right) override;
    // Called on the block that was split into first and second: hands its property blocks to
    // them around second's start, letting a covering block split its own content.
    void splitTracks(TimeBlock* first, TimeBlock* second) override;
    // Hands every property block to first (start before second's start) or second; none split.
    void distributeTracks(TimeBlock* first, TimeBlock* second) override;
    // Moves the content of first, then of second, into this block.
    void gather(TimeBlock* first, TimeBlock* second) override;
    // delta >= 0 moves the start earlier by delta (not below 0) and lengthens the block; delta < 0
    // moves it later, but never past the first property block of any track and leaving at least
    // 1 ms. Answers the delta applied.
    std::int64_t moveStart(std::int64_t delta) override;
    // delta >= 0 lengthens the block; delta < 0 shortens it, but never before the end of the
    // last property block of any track and leaving at least 1 ms. Answers the delta applied.
    std::int64_t moveEnd(std::int64_t delta) override;

private:
    struct Content {
        std::uint64_t start;
        std::uint64_t length;
        EffectGroup* effect;
        TrackMap tracks;
    };

    void readNodeEntry(DemoReader& reader);
    // Moves the blocks of from to first's (start before t) and second's track (node, i), making
    // a target track only when it receives blocks.
    static void distributeAround(Effect::Track& from, std::uint64_t t, Effect::Node* node,
                                 std::uint32_t i, MainTimeBlock& first, MainTimeBlock& second);
    static void moveContent(Content& from, MainTimeBlock& target);

    std::unique_ptr<Content> content_;
};

} // namespace Kyed
