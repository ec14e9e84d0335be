#pragma once
// Walks over a node graph: from a node to the sources of every sink of every input, and through
// links to their targets where a walk says so.
//
// visit and visitPostOrder reach a node once per path and stop as soon as the handler answers
// true. The walks whose result does not depend on the number of paths (dependsOn,
// modifiedSince, setGraphStamp, initGraph, deleteGraph) reach each node once, so shared sources
// cost nothing extra and a connection cycle in a damaged graph cannot make them run forever.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kyed::Effect {

class Node;

// A walk's handler: called as (node, context); true ends the walk with true.
using VisitHandler = bool (*)(Node* node, void* context);

// Depth-first pre-order walk from start. With resolveLinks, a link is replaced by its target
// before the handler sees it (a link without a target, or a chain of links that never reaches a
// node, ends that branch with false). Then the sources of every sink of every input, in order.
bool visit(Node* start, VisitHandler handler, void* context, bool resolveLinks);

// The same in post-order: the sources of every sink of every input first, then the handler on
// the node itself.
bool visitPostOrder(Node* start, VisitHandler handler, void* context, bool resolveLinks);

// The walks above with any callable bool (Node*).
template <class Handler> bool visit(Node* start, Handler&& handler, bool resolveLinks) {
    auto call = [](Node* node, void* context) {
        return (*static_cast<std::remove_reference_t<Handler>*>(context))(node);
    };
    return visit(start, call, &handler, resolveLinks);
}

template <class Handler> bool visitPostOrder(Node* start, Handler&& handler, bool resolveLinks) {
    auto call = [](Node* node, void* context) {
        return (*static_cast<std::remove_reference_t<Handler>*>(context))(node);
    };
    return visitPostOrder(start, call, &handler, resolveLinks);
}

// Whether target is root or reachable from it through inputs, and with followLinks also through
// link targets. False for a null target.
bool dependsOn(Node* root, Node* target, bool followLinks);

// Whether a node reachable from root (through inputs and link targets) has a change stamp later
// than stamp. False for a null root.
bool modifiedSince(Node* root, std::uint64_t stamp);

// The walks that reach each node once, on buffers that keep their capacity from walk to walk: a
// node that walks its upstream graph every frame keeps one, and its walks allocate nothing once
// the buffers have grown to the graph.
class GraphWalk {
public:
    // As the free functions of the same names.
    bool dependsOn(Node* root, Node* target, bool followLinks);
    bool modifiedSince(Node* root, std::uint64_t stamp);
    void setGraphStamp(Node* root, std::uint64_t stamp);

private:
    template <class Stop> bool eachOnce(Node* root, bool followLinks, Stop&& stop);
    // Enters node into the set of nodes seen; false when it was there already.
    bool enter(Node* node);
    void clearSeen();

    // The nodes seen, an open-addressed hash table whose size is a power of two (null: free).
    std::vector<Node*> seen_;
    std::size_t seenCount_ = 0;
    std::vector<Node*> pending_;
};

// Sets the change stamp of every node reachable from root through inputs and link targets.
void setGraphStamp(Node* root, std::uint64_t stamp);

// initOnce on every node reachable from root, links replaced by their targets, sources before
// the nodes that consume them.
void initGraph(Node* root);

// Deletes root and every node reachable from it through inputs (not through links), each once,
// sources before their consumers.
void deleteGraph(Node* root);

// The first node that is not a link along the chain of link targets; null for a null node, a
// link without a target, or a chain of links that returns to itself.
Node* resolveLink(Node* node);

} // namespace Kyed::Effect
