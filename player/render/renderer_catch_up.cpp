// Catch-up: the main time blocks passed between two times are played to their end state, across
// all channels in order of their ends (the lower channel first among equal ends).

#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/project.h"
#include "player/render/renderer.h"
#include "player/render/renderer_walks.h"

#include <algorithm>
#include <limits>

namespace Kyed {

namespace {

constexpr std::uint64_t endOfTime = std::numeric_limits<std::uint64_t>::max();

} // namespace

void Renderer::evaluateTo(std::uint64_t t) {
    const std::uint64_t evaluated = project_->evaluatedTimeMs();
    if (evaluated == t)
        return;
    // A move backwards replays from the start of the project.
    catchUp(evaluated < t ? evaluated : 0, t);
    project_->setEvaluatedTime(t);
}

void Renderer::catchUpFromStart(std::uint64_t t) {
    catchUp(0, t);
}

void Renderer::catchUp(std::uint64_t from, std::uint64_t to) {
    const auto& channels = project_->channels();
    blockHeap_.clear();
    cursors_.clear();
    cursors_.reserve(channels.size());
    blockHeap_.reserve(channels.size());
    for (std::uint32_t i = 0; i < channels.size(); ++i) {
        const Effect::Track& blocks = channels[i]->blocks();
        const auto last = blocks.blockAt(to);
        cursors_.push_back(last);
        const auto first = blocks.blockAt(from);
        if (first != last)
            pushPassedBlock(first, i);
    }

    // The heap's top is the block ending first, the lower channel first among equal ends.
    const auto after = [](const PassedBlock& a, const PassedBlock& b) {
        return a.end != b.end ? a.end > b.end : a.channel > b.channel;
    };
    std::make_heap(blockHeap_.begin(), blockHeap_.end(), after);
    while (!blockHeap_.empty()) {
        std::pop_heap(blockHeap_.begin(), blockHeap_.end(), after);
        const PassedBlock passed = blockHeap_.back();
        blockHeap_.pop_back();
        catchUpBlock(mainBlockAt(passed.position));
        const auto next = std::next(passed.position);
        if (next != cursors_[passed.channel] && next != channels[passed.channel]->blocks().end()) {
            pushPassedBlock(next, passed.channel);
            std::push_heap(blockHeap_.begin(), blockHeap_.end(), after);
        }
    }
    cursors_.clear();
}

void Renderer::pushPassedBlock(Effect::Track::const_iterator position, std::uint32_t channel) {
    blockHeap_.push_back({position, blockEnd(**position), channel});
}

void Renderer::catchUpBlock(const MainTimeBlock& block) {
    const EffectGroup* effect = block.effect();
    if (effect == nullptr)
        return;
    if (effect->output() != nullptr) {
        catchUpNode(effect->output(), block);
        return;
    }
    for (const auto& root : effect->roots()) {
        if (root->node() != nullptr)
            catchUpNode(root->node(), block);
    }
}

void Renderer::catchUpNode(Effect::Node* node, const MainTimeBlock& block) {
    visited_.clear();
    walkPostOrder(node, marksIn(visited_), [&block](Effect::Node* reached) {
        evaluateProperties(reached, block, endOfTime);
    });
    visited_.clear();
}

} // namespace Kyed
