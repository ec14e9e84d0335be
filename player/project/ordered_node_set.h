#pragma once
// OrderedNodeSet: a set of nodes that keeps the order in which they were entered, and is walked in
// that order. The renderer lists the nodes of a frame into one, so that it preloads, activates and
// releases them in the order of its graph walks, the same from run to run, not in the order of
// node addresses.
//
// Membership is kept in a NodeSet (pooled memory) and the order in a list that keeps its capacity
// when emptied: refilling an emptied set with as many nodes allocates nothing.

#include "player/project/node_set.h"

#include <cstddef>
#include <vector>

namespace Kyed {

namespace Effect {
class Node;
}

class OrderedNodeSet {
public:
    using const_iterator = std::vector<Effect::Node*>::const_iterator;

    OrderedNodeSet() = default;
    // Room for count nodes.
    explicit OrderedNodeSet(std::size_t count) { reserve(count); }

    void reserve(std::size_t count);
    // Enters node after the others; false (and nothing changes) when it is entered already.
    bool insert(Effect::Node* node);
    // Removes node (nothing when it is not entered); the others keep their order.
    void erase(Effect::Node* node);
    std::size_t count(Effect::Node* node) const { return members_.count(node); }
    bool contains(Effect::Node* node) const { return count(node) != 0; }
    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    // Removes every node; the memory stays for the next fill.
    void clear() noexcept;
    void swap(OrderedNodeSet& other) noexcept;

    // The nodes in the order they were entered.
    const_iterator begin() const { return order_.begin(); }
    const_iterator end() const { return order_.end(); }

private:
    NodeSet members_;
    std::vector<Effect::Node*> order_;
};

} // namespace Kyed
