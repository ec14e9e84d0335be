// Activation: which nodes are listed for a frame, preloaded, active and released.

#include "effect/core/graph/kept_node_state.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/project.h"
#include "player/render/renderer.h"
#include "player/render/renderer_walks.h"

#include <limits>

namespace Kyed {

namespace {

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

} // namespace

void Renderer::activate(std::uint64_t t, Effect::Node* root) {
    OrderedNodeSet& active = project_->activeNodes();
    active.swap(previousNodes_);

    // List the nodes of this frame: root's graph, or the graphs of the blocks from the one at t
    // up to the last that starts within the look-ahead span. The graphs of the blocks covering t
    // go first, so that the nodes they add are, in order, the nodes to activate: each node of
    // those graphs the first time a walk over them, channel by channel, reaches it.
    activationOrder_.clear();
    if (root != nullptr) {
        listUpstream(root, false);
    } else {
        const auto& channels = project_->channels();
        for (const auto& channel : channels) {
            const Effect::Track& blocks = channel->blocks();
            const auto position = blocks.blockAt(t);
            if (position == blocks.end() || (*position)->start() > t)
                continue;
            const EffectGroup* effect = mainBlockAt(position).effect();
            if (effect != nullptr && effect->output() != nullptr)
                listUpstream(effect->output(), true);
        }
        const std::uint64_t horizon = saturatingAdd(t, project_->headerSpan());
        for (const auto& channel : channels) {
            const Effect::Track& blocks = channel->blocks();
            for (auto position = blocks.blockAt(t);
                 position != blocks.end() && (*position)->start() < horizon; ++position) {
                const EffectGroup* effect = mainBlockAt(position).effect();
                if (effect != nullptr && effect->output() != nullptr)
                    listUpstream(effect->output(), false);
            }
        }
    }

    // The requests go in listing order: the nodes the previous frame listed and this one does
    // not are released, then this frame's nodes are preloaded and those to activate activated.
    for (Effect::Node* node : previousNodes_) {
        if (!active.contains(node))
            leave(node);
    }
    previousNodes_.clear();

    for (Effect::Node* node : active)
        node->setPreloaded(true);

    if (root != nullptr) {
        for (Effect::Node* node : active)
            enter(node);
    } else {
        for (Effect::Node* node : activationOrder_)
            enter(node);
        activationOrder_.clear();
    }
}

void Renderer::leave(Effect::Node* node) {
    if (!keepResources_) {
        node->setActive(false);
        return;
    }
    if (!keptNodes_.insert(node) || !node->hasResources())
        return;
    if (auto* state = dynamic_cast<Effect::KeptNodeState*>(node))
        state->blockEnded();
}

void Renderer::enter(Effect::Node* node) {
    if (keptNodes_.contains(node)) {
        keptNodes_.erase(node);
        if (node->hasResources()) {
            if (auto* state = dynamic_cast<Effect::KeptNodeState*>(node))
                state->blockResumed();
            return;
        }
    }
    node->setActive(true);
}

void Renderer::listUpstream(Effect::Node* root, bool record) {
    walkPreOrder(root, marksIn(project_->activeNodes()), [this, record](Effect::Node* node) {
        if (record)
            activationOrder_.push_back(node);
    });
}

void Renderer::deactivateAll() {
    project_->activeNodes().swap(previousNodes_);
    for (Effect::Node* node : previousNodes_)
        node->setActive(false);
    previousNodes_.clear();
    for (Effect::Node* node : keptNodes_)
        node->setActive(false);
    keptNodes_.clear();
}

void Renderer::keepResources() {
    keepResources_ = true;
}

} // namespace Kyed
