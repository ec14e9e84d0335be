// Evaluation: the animated properties of the nodes in use take their values at the frame time
// from the property tracks of the main time block that places their effect.

#include "effect/core/properties/frame_evaluation.h"
#include "player/render/renderer.h"
#include "player/render/renderer_walks.h"

#include <algorithm>

namespace Kyed {

void Renderer::evaluateProperties(Effect::Node* node, const MainTimeBlock& block, std::uint64_t t) {
    const MainTimeBlock::TrackMap& tracks = block.tracks();
    const auto entry = tracks.find(node);
    if (entry == tracks.end())
        return;
    const MainTimeBlock::TrackList& list = entry->second;
    const std::size_t count = std::min<std::size_t>(node->dynamicPropCount(), list.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const Effect::Track* track = list[i].get();
        if (track == nullptr || track->empty())
            continue;
        Effect::DynamicProperty* property = node->dynamicProp(i);
        if (property != nullptr && Effect::evaluateForFrame(*property, *track, t))
            node->notifyDynamicPropChanged(property);
    }
}

void Renderer::evaluateNode(Effect::Node* node, const MainTimeBlock& block, std::uint64_t t) {
    // The flag marks a node when the walk enters it, so that a node in progress is not entered
    // again, and stays set for the rest of the frame: a node that several effects share through
    // links is evaluated by the first block that reaches it.
    const auto enter = [this](Effect::Node* reached) {
        if (reached->isEvaluated())
            return false;
        evaluatedOrder_.push_back(reached);
        reached->setEvaluated(true);
        return true;
    };
    walkPostOrder(node, enter,
                  [&block, t](Effect::Node* reached) { evaluateProperties(reached, block, t); });
}

void Renderer::clearEvaluatedFlags() noexcept {
    for (Effect::Node* node : evaluatedOrder_)
        node->setEvaluated(false);
}

void Renderer::markEvaluated() noexcept {
    for (Effect::Node* node : evaluatedOrder_)
        node->setEvaluated(true);
}

void Renderer::clearFlagsUpstream(Effect::Node* root) {
    visited_.clear();
    walkPreOrder(root, marksIn(visited_), [](Effect::Node* node) { node->setEvaluated(false); });
    visited_.clear();
}

void Renderer::endEvaluation() noexcept {
    clearEvaluatedFlags();
    evaluatedOrder_.clear();
}

void Renderer::evaluateGraph(Effect::Node* node, const MainTimeBlock& block, std::uint64_t t) {
    try {
        evaluateNode(node, block, t);
    } catch (...) {
        endEvaluation();
        throw;
    }
    endEvaluation();
}

} // namespace Kyed
