// The editing operations of a main time block: shift, split, join, the content hooks and the edge
// moves. Property blocks move between blocks as owned pointers; a block that a track refuses on
// the way is deleted.

#include "player/project/main_time_block.h"

#include <algorithm>
#include <utility>

namespace Kyed {

namespace {

using Effect::TimeBlock;
using Effect::Track;

// Whether position names a block that covers t (blockAt answers the next block otherwise).
bool covers(const Track& track, Track::const_iterator position, std::uint64_t t) {
    // In a gap blockAt gives the next block, whose start lies after t: with blocks [100, 200) and
    // [300, 400), t = 150 finds start 100 and is covered, while t = 250 finds start 300 and is
    // not.
    return position != track.end() && (*position)->start() <= t;
}

TimeBlock* firstBlock(const Track& track) {
    return track.empty() ? nullptr : track.begin()->get();
}

} // namespace

void MainTimeBlock::distributeAround(Track& from, std::uint64_t t, Effect::Node* node,
                                     std::uint32_t i, MainTimeBlock& first, MainTimeBlock& second) {
    for (auto& block : from.clear()) {
        // A start equal to t belongs to second: with t = 500, a block at 499 goes to first and one
        // at 500 to second.
        MainTimeBlock& target = block->start() < t ? first : second;
        target.track(node, i).insertUnchecked(block);
    }
}

void MainTimeBlock::shift(std::int64_t delta) {
    // The unsigned sum wraps, so a negative delta subtracts: -200 is added as 2^64 - 200 and turns
    // 1000 into 800. The caller must keep delta from carrying the start below 0.
    content_->start += static_cast<std::uint64_t>(delta);
    for (auto& [node, list] : content_->tracks) {
        for (auto& track : list) {
            // Taken out and put back: a start is a block's key in its track.
            for (auto& block : track->clear()) {
                // The whole track is out at this point, so a shifted start cannot meet a
                // neighbour's old one: with blocks at 100 and 200 and delta 100, the first goes in
                // at 200 freely.
                block->shift(delta);
                track->insertUnchecked(block);
            }
        }
    }
}

TimeBlock::Halves MainTimeBlock::split(std::uint64_t t) {
    const Content& content = *content_;
    // Comparing the offset avoids the overflow that start + length could give. For start 1000 and
    // length 500, t = 1000 and t = 1500 are refused, while t = 1200 gives lengths 200 and 300.
    if (t <= content.start || t - content.start >= content.length)
        return {};
    auto first = std::make_unique<MainTimeBlock>(content.start, t - content.start, content.effect);
    auto second =
        std::make_unique<MainTimeBlock>(t, content.start + content.length - t, content.effect);
    for (auto& [node, list] : content_->tracks) {
        for (std::uint32_t i = 0; i < list.size(); ++i) {
            Track& own = *list[i];
            if (own.empty())
                continue;
            const auto at = own.blockAt(t);
            if (!covers(own, at, t)) {
                distributeAround(own, t, node, i, *first, *second);
                continue;
            }
            Track& firstTrack = first->track(node, i);
            Track& secondTrack = second->track(node, i);
            // The iterator is of no use once own is cleared, so address and start are taken first.
            // The address stays good, since the object passes to blocks and then back into own.
            const TimeBlock* covering = at->get();
            const std::uint64_t coveringStart = covering->start();
            Halves halves = (*at)->split(t);
            Track::BlockList blocks = own.clear();
            // Before the covering block, its first half; its second half, after it.
            for (auto& block : blocks) {
                if (block && block->start() < coveringStart)
                    firstTrack.insertUnchecked(block);
            }
            firstTrack.insert(halves.first);
            secondTrack.insert(halves.second);
            // Entries moved out by the first pass are null by now. The covering block returns to
            // its own track, where joinTracks later finds it as the seam block.
            for (auto& block : blocks) {
                if (!block)
                    continue;
                if (block.get() == covering)
                    own.insertUnchecked(block); // stays behind
                else if (block->start() > coveringStart)
                    secondTrack.insertUnchecked(block);
            }
        }
    }
    return {std::move(first), std::move(second)};
}

std::unique_ptr<TimeBlock> MainTimeBlock::join(const TimeBlock* next) const {
    const auto* other = dynamic_cast<const MainTimeBlock*>(next);
    if (other == nullptr || other->effect() != effect())
        return nullptr;
    // The length runs from this start to the other's end, so a gap is taken in: [100, 300) and
    // [400, 700) give 400 + 300 - 100 = 600. next must lie after this block.
    auto joined = std::make_unique<MainTimeBlock>(
        start(), other->start() + other->length() - start(), effect());
    moveContent(*content_, *joined);
    moveContent(*other->content_, *joined);
    return joined;
}

void MainTimeBlock::joinTracks(TimeBlock* leftBlock, TimeBlock* rightBlock) {
    auto* left = dynamic_cast<MainTimeBlock*>(leftBlock);
    auto* right = dynamic_cast<MainTimeBlock*>(rightBlock);
    // The three blocks must differ: tracks of left and right are emptied while this block's are
    // filled, and with left == right the second clear() would give a list without a front().
    if (left == nullptr || right == nullptr || left == right || left == this || right == this)
        return;
    for (auto& [node, list] : content_->tracks) {
        for (std::uint32_t i = 0; i < list.size(); ++i) {
            Track& own = *list[i];
            Track* fromLeft = left->findTrack(node, i);
            Track* fromRight = right->findTrack(node, i);
            if (own.empty()) {
                for (Track* from : {fromLeft, fromRight}) {
                    if (from == nullptr)
                        continue;
                    for (auto& block : from->clear())
                        own.insertUnchecked(block);
                }
                continue;
            }
            // The first block of this track joins the seam: the last block of the left track
            // and the first of the right one stay where they are, the others come here.
            if (fromLeft == nullptr || fromLeft->empty() || fromRight == nullptr ||
                fromRight->empty())
                continue;
            Track::BlockList leftBlocks = fromLeft->clear();
            Track::BlockList rightBlocks = fromRight->clear();
            // This must come before the moves below: the seam block is the first of its track only
            // until earlier blocks from the left are put in front of it.
            own.begin()->get()->joinTracks(leftBlocks.back().get(), rightBlocks.front().get());
            for (std::size_t k = 0; k + 1 < leftBlocks.size(); ++k)
                own.insertUnchecked(leftBlocks[k]);
            for (std::size_t k = 1; k < rightBlocks.size(); ++k)
                own.insertUnchecked(rightBlocks[k]);
            fromLeft->insert(leftBlocks.back());
            fromRight->insert(rightBlocks.front());
        }
    }
}

void MainTimeBlock::splitTracks(TimeBlock* firstHalf, TimeBlock* secondHalf) {
    auto* first = dynamic_cast<MainTimeBlock*>(firstHalf);
    auto* second = dynamic_cast<MainTimeBlock*>(secondHalf);
    if (first == nullptr || second == nullptr || first == second || first == this || second == this)
        return;
    const std::uint64_t t = second->start();
    for (auto& [node, list] : content_->tracks) {
        for (std::uint32_t i = 0; i < list.size(); ++i) {
            Track& own = *list[i];
            if (own.empty())
                continue;
            const auto at = own.blockAt(t);
            if (!covers(own, at, t)) {
                distributeAround(own, t, node, i, *first, *second);
                continue;
            }
            Track& firstTrack = first->track(node, i);
            Track& secondTrack = second->track(node, i);
            TimeBlock* covering = at->get();
            // The first track must hold nothing ahead of the covering block's first half here, or
            // firstBlock would pass the wrong block. joinTracks leaves the tracks that way, and
            // the moves below come after this call.
            covering->splitTracks(firstBlock(firstTrack), firstBlock(secondTrack));
            const std::uint64_t coveringStart = covering->start();
            for (auto& block : own.clear()) {
                if (block.get() == covering)
                    own.insertUnchecked(block);
                else if (block->start() < coveringStart)
                    firstTrack.insertUnchecked(block);
                else
                    secondTrack.insertUnchecked(block);
            }
        }
    }
}

// Works by start alone, so a block covering t goes whole to first: with t = 500, one over [400,
// 700) lands there and reaches past second's start.
void MainTimeBlock::distributeTracks(TimeBlock* firstHalf, TimeBlock* secondHalf) {
    auto* first = dynamic_cast<MainTimeBlock*>(firstHalf);
    auto* second = dynamic_cast<MainTimeBlock*>(secondHalf);
    if (first == nullptr || second == nullptr || first == this || second == this)
        return;
    const std::uint64_t t = second->start();
    for (auto& [node, list] : content_->tracks) {
        for (std::uint32_t i = 0; i < list.size(); ++i)
            distributeAround(*list[i], t, node, i, *first, *second);
    }
}

void MainTimeBlock::gather(TimeBlock* first, TimeBlock* second) {
    for (TimeBlock* from : {first, second}) {
        auto* block = dynamic_cast<MainTimeBlock*>(from);
        // moveContentInto leaves its source empty, so this block must not be its own source. first
        // is moved before second, so where both hold the same start, first's block is kept.
        if (block != nullptr && block != this)
            block->moveContentInto(*this);
    }
}

std::int64_t MainTimeBlock::moveStart(std::int64_t delta) {
    Content& content = *content_;
    if (delta >= 0) {
        // Earlier, but not before time 0.
        const std::uint64_t applied = std::min(static_cast<std::uint64_t>(delta), content.start);
        content.start -= applied;
        content.length += applied;
        return static_cast<std::int64_t>(applied);
    }
    // Later: not past the first property block of any track, and 1 ms remains.
    std::uint64_t limit = content.start + content.length - 1;
    for (const auto& [node, list] : content.tracks) {
        for (const auto& track : list) {
            if (!track->empty())
                limit = std::min(limit, track->firstStart());
        }
    }
    const auto room = static_cast<std::int64_t>(limit - content.start);
    // Negating as unsigned is defined even for the lowest int64 value. With start 1000, length
    // 500, first property block at 1200 and delta -400, room is 200 and wanted 400, so applied is
    // -200, giving start 1200 and length 300.
    const std::uint64_t wanted = 0 - static_cast<std::uint64_t>(delta);
    // room is negative when a property block starts before this one. The start is then drawn back
    // to it and the answer is positive: start 1000 and limit 900 give 100.
    const std::int64_t applied = room >= 0 && static_cast<std::uint64_t>(room) >= wanted
                                     ? delta
                                     : static_cast<std::int64_t>(content.start - limit);
    content.start -= static_cast<std::uint64_t>(applied);
    content.length += static_cast<std::uint64_t>(applied);
    return applied;
}

std::int64_t MainTimeBlock::moveEnd(std::int64_t delta) {
    Content& content = *content_;
    if (delta < 0) {
        // Not before the end of the last property block of any track, and 1 ms remains.
        std::uint64_t limit = content.start + 1;
        for (const auto& [node, list] : content.tracks) {
            for (const auto& track : list)
                limit = std::max(limit, track->lastEnd());
        }
        // With start 1000, length 500, last property end 1300 and delta -400, room is 200 and
        // wanted 400, so delta becomes 1300 - 1000 - 500 = -200. A property block ending past this
        // one makes room negative, and the block is lengthened to reach that end.
        const auto room = static_cast<std::int64_t>(content.start + content.length - limit);
        const std::uint64_t wanted = 0 - static_cast<std::uint64_t>(delta);
        if (room < 0 || static_cast<std::uint64_t>(room) < wanted)
            delta = static_cast<std::int64_t>(limit - content.start - content.length);
    }
    content.length += static_cast<std::uint64_t>(delta);
    return delta;
}

} // namespace Kyed
