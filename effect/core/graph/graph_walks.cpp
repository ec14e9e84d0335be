#include "effect/core/graph/graph_walks.h"

#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"
#include "effect/core/streams/sink.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace Kyed::Effect {

namespace {

// Calls step (source) for the source of every sink of every input of node, in order, until one
// answers true.
template <class Step> bool forEachSource(Node* node, Step&& step) {
    const std::uint32_t inputs = node->inputCount();
    for (std::uint32_t i = 0; i < inputs; ++i) {
        Input* input = node->input(i);
        const std::uint32_t sinks = input->sinkCount();
        for (std::uint32_t j = 0; j < sinks; ++j) {
            if (step(input->sink(j)->source()))
                return true;
        }
    }
    return false;
}

// The nodes reachable from root through inputs (and, with resolveLinks, links replaced by their
// targets), each once, in the order in which a post-order walk finishes them.
std::vector<Node*> postOrderEachOnce(Node* root, bool resolveLinks) {
    std::vector<Node*> order;
    auto resolve = [resolveLinks](Node* node) { return resolveLinks ? resolveLink(node) : node; };
    Node* start = resolve(root);
    if (start == nullptr)
        return order;

    struct Frame {
        Node* node;
        std::uint32_t input;
        std::uint32_t sink;
    };
    std::unordered_set<Node*> seen{start};
    std::vector<Frame> stack{{start, 0, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        Node* node = frame.node;
        Node* next = nullptr;
        while (next == nullptr && frame.input < node->inputCount()) {
            Input* input = node->input(frame.input);
            if (frame.sink >= input->sinkCount()) {
                ++frame.input;
                frame.sink = 0;
                continue;
            }
            Node* source = resolve(input->sink(frame.sink++)->source());
            if (source != nullptr && seen.insert(source).second)
                next = source;
        }
        if (next != nullptr) {
            stack.push_back({next, 0, 0});
        } else {
            order.push_back(node);
            stack.pop_back();
        }
    }
    return order;
}

} // namespace

Node* resolveLink(Node* node) {
    // Floyd's cycle test: the fast pointer takes two links per step of the slow one.
    Node* slow = node;
    Node* fast = node;
    while (fast != nullptr && fast->isLink()) {
        fast = fast->linkedNode();
        if (fast == nullptr || !fast->isLink())
            break;
        fast = fast->linkedNode();
        slow = slow->linkedNode();
        if (fast == slow)
            return nullptr;
    }
    return fast;
}

bool visit(Node* start, VisitHandler handler, void* context, bool resolveLinks) {
    Node* node = resolveLinks ? resolveLink(start) : start;
    if (node == nullptr)
        return false;
    if (handler(node, context))
        return true;
    return forEachSource(
        node, [&](Node* source) { return visit(source, handler, context, resolveLinks); });
}

bool visitPostOrder(Node* start, VisitHandler handler, void* context, bool resolveLinks) {
    Node* node = resolveLinks ? resolveLink(start) : start;
    if (node == nullptr)
        return false;
    const bool stopped = forEachSource(
        node, [&](Node* source) { return visitPostOrder(source, handler, context, resolveLinks); });
    return stopped || handler(node, context);
}

// Asks stop (node) once for every node reachable from root, in no particular order; true ends the
// walk at once and makes it answer true. A node's successors are the sources of its inputs' sinks
// and, with followLinks, a link's target.
template <class Stop> bool GraphWalk::eachOnce(Node* root, bool followLinks, Stop&& stop) {
    if (root == nullptr)
        return false;
    clearSeen();
    pending_.clear();
    auto push = [this](Node* next) {
        if (next != nullptr && enter(next))
            pending_.push_back(next);
        return false;
    };
    push(root);
    while (!pending_.empty()) {
        Node* node = pending_.back();
        pending_.pop_back();
        if (stop(node))
            return true;
        if (followLinks && node->isLink())
            push(node->linkedNode());
        forEachSource(node, push);
    }
    return false;
}

bool GraphWalk::enter(Node* node) {
    // Grown at half load, so that a probe always ends at a free slot.
    if (2 * (seenCount_ + 1) > seen_.size()) {
        std::vector<Node*> entered;
        entered.reserve(seenCount_);
        for (Node* seen : seen_) {
            if (seen != nullptr)
                entered.push_back(seen);
        }
        seen_.assign(seen_.empty() ? 16 : 2 * seen_.size(), nullptr);
        seenCount_ = 0;
        for (Node* seen : entered)
            enter(seen);
    }
    // Node addresses are aligned: their bits are mixed before the low ones pick the slot.
    std::uint64_t hash = reinterpret_cast<std::uintptr_t>(node);
    hash = (hash ^ (hash >> 29)) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 32;
    const std::size_t mask = seen_.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        if (seen_[slot] == node)
            return false;
        if (seen_[slot] == nullptr) {
            seen_[slot] = node;
            ++seenCount_;
            return true;
        }
    }
}

void GraphWalk::clearSeen() {
    if (seenCount_ == 0)
        return;
    std::fill(seen_.begin(), seen_.end(), nullptr);
    seenCount_ = 0;
}

bool GraphWalk::dependsOn(Node* root, Node* target, bool followLinks) {
    if (target == nullptr)
        return false;
    return eachOnce(root, followLinks, [target](Node* node) { return node == target; });
}

bool GraphWalk::modifiedSince(Node* root, std::uint64_t stamp) {
    return eachOnce(root, true, [stamp](Node* node) { return node->changeStamp() > stamp; });
}

void GraphWalk::setGraphStamp(Node* root, std::uint64_t stamp) {
    eachOnce(root, true, [stamp](Node* node) {
        node->setChangeStamp(stamp);
        return false;
    });
}

bool dependsOn(Node* root, Node* target, bool followLinks) {
    return GraphWalk().dependsOn(root, target, followLinks);
}

bool modifiedSince(Node* root, std::uint64_t stamp) {
    return GraphWalk().modifiedSince(root, stamp);
}

void setGraphStamp(Node* root, std::uint64_t stamp) {
    GraphWalk().setGraphStamp(root, stamp);
}

void initGraph(Node* root) {
    // A post-order walk per path initialises each node where it first finishes it; later paths
    // find the node initialised. One pass over the nodes in first-finish order makes the same
    // calls.
    for (Node* node : postOrderEachOnce(root, true))
        node->initOnce();
}

void deleteGraph(Node* root) {
    // The whole graph is collected before anything is deleted: deleting a node frees the inputs
    // through which its sources are found.
    for (Node* node : postOrderEachOnce(root, false))
        delete node;
}

} // namespace Kyed::Effect
