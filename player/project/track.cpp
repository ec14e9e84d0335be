#include "player/project/track.h"

#include <iterator>
#include <utility>

namespace Kyed::Effect {

Track::const_iterator Track::insert(std::unique_ptr<TimeBlock>& block) {
    if (!block || block->length() == 0)
        return end();
    const std::uint64_t start = block->start();
    const auto next = blocks_.lower_bound(start);
    // The next block starts at or after start; the new block reaches it when the distance is
    // below its length (the same start gives distance 0). Written as a distance so that a huge
    // length cannot wrap around.
    if (next != end() && (*next)->start() - start < block->length())
        return end();
    return blocks_.insert(next, std::move(block));
}

Track::const_iterator Track::insertUnchecked(std::unique_ptr<TimeBlock>& block) {
    if (!block)
        return end();
    const auto next = blocks_.lower_bound(block->start());
    // Test before inserting: a refused insertion must leave the caller's pointer alone.
    if (next != end() && (*next)->start() == block->start())
        return end();
    return blocks_.insert(next, std::move(block));
}

std::unique_ptr<TimeBlock> Track::erase(const TimeBlock* block) {
    if (block == nullptr)
        return nullptr;
    const auto position = blocks_.find(block->start());
    if (position == end())
        return nullptr;
    return erase(position);
}

std::unique_ptr<TimeBlock> Track::erase(const_iterator position) {
    return std::move(blocks_.extract(position).value());
}

Track::BlockList Track::clear() {
    BlockList taken;
    taken.reserve(blocks_.size());
    while (!blocks_.empty())
        taken.push_back(std::move(blocks_.extract(blocks_.begin()).value()));
    return taken;
}

std::uint64_t Track::firstStart() const {
    return empty() ? 0 : (*blocks_.begin())->start();
}

std::uint64_t Track::lastEnd() const {
    if (empty())
        return 0;
    const TimeBlock& last = **blocks_.rbegin();
    return last.start() + last.length();
}

std::uint64_t Track::extent() const {
    return lastEnd() - firstStart();
}

Track::const_iterator Track::find(const TimeBlock* block) const {
    if (block == nullptr)
        return end();
    const auto position = blocks_.find(block->start());
    return position != end() && position->get() == block ? position : end();
}

Track::const_iterator Track::blockAt(std::uint64_t t) const {
    const auto next = blocks_.lower_bound(t);
    if (next != end() && (*next)->start() == t)
        return next;
    if (next == begin())
        return next;
    const auto previous = std::prev(next);
    // previous starts before t; it covers t when t lies within its length.
    if (t - (*previous)->start() < (*previous)->length())
        return previous;
    return next;
}

} // namespace Kyed::Effect
