#pragma once
// Walks over the node graphs of a project that reach every node once, keep no recursion (a long
// chain of nodes cannot exhaust the stack) and follow the order of the plain pre- and post-order
// walks for the first time each node is reached.

#include <functional>
#include <unordered_set>
#include <vector>

namespace Kyed::Effect {
class Node;
}

namespace Kyed {

// Appends to nodes, in pre-order from root (a node, then the sources of its inputs' sinks in
// order), every node not yet in seen, and enters it there. With followLinks a link is replaced
// by its target (a link without one ends that branch).
void appendPreOrder(Effect::Node* root, bool followLinks, std::unordered_set<Effect::Node*>& seen,
                    std::vector<Effect::Node*>& nodes);

// Initialises, in post-order from root with links replaced by their targets, every node that is
// not yet initialised; the graph below an initialised node is taken as initialised already.
// After each node that it initialises it calls afterInit (node); a false answer stops the walk
// and makes it answer false. The graph must be free of cycles.
bool initialiseGraph(Effect::Node* root, const std::function<bool(Effect::Node*)>& afterInit);

} // namespace Kyed
