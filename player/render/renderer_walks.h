#pragma once
// The graph walks of the frame renderer, for its own source files: iterative (a deep graph cannot
// exhaust the call stack), on stacks that keep their capacity from frame to frame, and with a
// mark per node: `enter` (node) marks a node and answers true when it was not marked yet, so
// that each node is visited once however many paths reach it (and a cycle ends the walk).

#include "effect/core/graph/graph_walks.h"
#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"
#include "effect/core/streams/sink.h"
#include "player/project/main_time_block.h"
#include "player/render/renderer.h"

namespace Kyed {

// The main time block at a position of a main channel's track (a channel holds only those).
inline const MainTimeBlock& mainBlockAt(Effect::Track::const_iterator position) {
    return static_cast<const MainTimeBlock&>(**position);
}

// The end of a block: its start plus its length, at most the end of time.
inline std::uint64_t blockEnd(const Effect::TimeBlock& block) {
    const std::uint64_t start = block.start();
    const std::uint64_t length = block.length();
    return length > ~start ? ~std::uint64_t{0} : start + length;
}

// Marks nodes by entering them into set.
inline auto marksIn(NodeSet& set) {
    return [&set](Effect::Node* node) { return set.insert(node).second; };
}
inline auto marksIn(OrderedNodeSet& set) {
    return [&set](Effect::Node* node) { return set.insert(node); };
}

template <class Enter, class Visit>
void Renderer::walkPreOrder(Effect::Node* root, Enter&& enter, Visit&& visit) {
    walkStack_.clear();
    walkStack_.push_back(root);
    while (!walkStack_.empty()) {
        Effect::Node* node = Effect::resolveLink(walkStack_.back());
        walkStack_.pop_back();
        if (node == nullptr || !enter(node))
            continue;
        visit(node);
        // Sources go on the stack last first, so that the first is walked first.
        for (std::uint32_t i = node->inputCount(); i-- > 0;) {
            Effect::Input* input = node->input(i);
            for (std::uint32_t j = input->sinkCount(); j-- > 0;)
                walkStack_.push_back(input->sink(j)->source());
        }
    }
}

template <class Enter, class Finish>
void Renderer::walkPostOrder(Effect::Node* root, Enter&& enter, Finish&& finish) {
    Effect::Node* start = Effect::resolveLink(root);
    if (start == nullptr || !enter(start))
        return;
    frameStack_.clear();
    frameStack_.push_back({start, 0, 0});
    while (!frameStack_.empty()) {
        WalkFrame& frame = frameStack_.back();
        Effect::Node* next = nullptr;
        while (next == nullptr && frame.input < frame.node->inputCount()) {
            Effect::Input* input = frame.node->input(frame.input);
            if (frame.sink >= input->sinkCount()) {
                ++frame.input;
                frame.sink = 0;
                continue;
            }
            Effect::Node* source = Effect::resolveLink(input->sink(frame.sink++)->source());
            if (source != nullptr && enter(source))
                next = source;
        }
        if (next != nullptr) {
            frameStack_.push_back({next, 0, 0});
            continue;
        }
        Effect::Node* node = frame.node;
        frameStack_.pop_back();
        finish(node);
    }
}

} // namespace Kyed
