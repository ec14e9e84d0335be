// The content of a main time block: its span, effect and tracks, and access to the tracks.

#include "player/project/main_time_block.h"

#include <utility>

namespace Kyed {

MainTimeBlock::MainTimeBlock(std::uint64_t start, std::uint64_t length, EffectGroup* effect)
    : content_(std::make_unique<Content>(Content{start, length, effect, {}})) {}

MainTimeBlock::~MainTimeBlock() = default;

MainTimeBlock& MainTimeBlock::operator=(MainTimeBlock&& other) noexcept {
    // Swapping leaves this block's former content in other, which frees it when it is destroyed or
    // assigned again.
    swap(other);
    return *this;
}

void MainTimeBlock::swap(MainTimeBlock& other) noexcept {
    content_.swap(other.content_);
}

Effect::Track& MainTimeBlock::track(Effect::Node* node, std::uint32_t i) {
    // Looking up a node here creates its entry, so hasTracks is true for it afterwards; findTrack
    // looks without creating.
    TrackList& list = content_->tracks[node];
    // Fills the gap with empty tracks: index 2 on a node with one track adds two. Tracks are held
    // by pointer, so references to earlier ones survive the growth.
    while (list.size() <= i)
        list.push_back(std::make_unique<Effect::Track>());
    return *list[i];
}

Effect::Track* MainTimeBlock::findTrack(Effect::Node* node, std::uint32_t i) const {
    const auto entry = content_->tracks.find(node);
    if (entry == content_->tracks.end() || i >= entry->second.size())
        return nullptr;
    return entry->second[i].get();
}

bool MainTimeBlock::hasTracks(Effect::Node* node) const {
    return content_->tracks.count(node) != 0;
}

MainTimeBlock::TrackList MainTimeBlock::takeTracks(Effect::Node* node) {
    const auto entry = content_->tracks.find(node);
    if (entry == content_->tracks.end())
        return {};
    TrackList taken = std::move(entry->second);
    // The entry goes as well, since hasTracks would still answer true for an emptied list.
    content_->tracks.erase(entry);
    return taken;
}

void MainTimeBlock::setTracks(Effect::Node* node, TrackList tracks) {
    content_->tracks[node] = std::move(tracks);
}

void MainTimeBlock::moveContentInto(MainTimeBlock& target) {
    // Only blocks move: the target keeps its own span and effect, and this block keeps its tracks,
    // now empty.
    moveContent(*content_, target);
}

void MainTimeBlock::moveContent(Content& from, MainTimeBlock& target) {
    for (auto& [node, list] : from.tracks) {
        for (std::uint32_t i = 0; i < list.size(); ++i) {
            // Skipped so that an empty track does not create an entry or tracks in the target.
            if (list[i]->empty())
                continue;
            Effect::Track::BlockList blocks = list[i]->clear();
            Effect::Track& to = target.track(node, i);
            for (auto& block : blocks)
                to.insertUnchecked(block); // a refused block is freed with the list
        }
    }
}

} // namespace Kyed
