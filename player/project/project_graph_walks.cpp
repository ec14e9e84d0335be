#include "player/project/project_graph_walks.h"

#include "effect/core/graph/graph_walks.h"
#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"
#include "effect/core/streams/sink.h"

#include <cstdint>

namespace Kyed {

namespace {

// A node on the walk's stack and the next sink of it to look at.
struct Frame {
    Effect::Node* node;
    std::uint32_t input = 0;
    std::uint32_t sink = 0;
};

// The source of the frame's next sink (which may be null), advancing the frame; false when the
// node has no sink left.
bool nextSource(Frame& frame, Effect::Node*& source) {
    Effect::Node* node = frame.node;
    while (frame.input < node->inputCount()) {
        Effect::Input* input = node->input(frame.input);
        if (frame.sink < input->sinkCount()) {
            source = input->sink(frame.sink++)->source();
            return true;
        }
        ++frame.input;
        frame.sink = 0;
    }
    return false;
}

Effect::Node* resolved(Effect::Node* node, bool followLinks) {
    return followLinks ? Effect::resolveLink(node) : node;
}

} // namespace

void appendPreOrder(Effect::Node* root, bool followLinks, std::unordered_set<Effect::Node*>& seen,
                    std::vector<Effect::Node*>& nodes) {
    std::vector<Frame> stack;
    auto enter = [&](Effect::Node* node) {
        node = resolved(node, followLinks);
        if (node == nullptr || !seen.insert(node).second)
            return;
        nodes.push_back(node);
        stack.push_back(Frame{node});
    };
    enter(root);
    while (!stack.empty()) {
        Effect::Node* source = nullptr;
        if (nextSource(stack.back(), source))
            enter(source);
        else
            stack.pop_back();
    }
}

bool initialiseGraph(Effect::Node* root, const std::function<bool(Effect::Node*)>& afterInit) {
    std::vector<Frame> stack;
    auto enter = [&](Effect::Node* node) {
        node = Effect::resolveLink(node);
        if (node != nullptr && !node->isInitialised())
            stack.push_back(Frame{node});
    };
    enter(root);
    while (!stack.empty()) {
        Effect::Node* source = nullptr;
        if (nextSource(stack.back(), source)) {
            enter(source);
            continue;
        }
        Effect::Node* node = stack.back().node;
        stack.pop_back();
        // Reached on two paths below the same node: the first one initialised it.
        if (node->isInitialised())
            continue;
        node->initOnce();
        if (!afterInit(node))
            return false;
    }
    return true;
}

} // namespace Kyed
