/*
 * Changes members_ and order_ together, so that both hold the same nodes, each once.
 */
#include "player/project/ordered_node_set.h"

#include <algorithm>

namespace Kyed {

void OrderedNodeSet::reserve(std::size_t count) {
    members_.reserve(count);
    order_.reserve(count);
}

bool OrderedNodeSet::insert(Effect::Node* node) {
    if (!members_.insert(node).second)
        return false;
    // If the list cannot grow, the membership is taken back, so a failed insert leaves the set
    // unchanged.
    try {
        order_.push_back(node);
    } catch (...) {
        members_.erase(node);
        throw;
    }
    return true;
}

void OrderedNodeSet::erase(Effect::Node* node) {
    if (members_.erase(node) == 0)
        return;
    // The search succeeds because membership was just confirmed; it is linear in the set's size.
    order_.erase(std::find(order_.begin(), order_.end(), node));
}

void OrderedNodeSet::clear() noexcept {
    members_.clear();
    order_.clear();
}

void OrderedNodeSet::swap(OrderedNodeSet& other) noexcept {
    members_.swap(other.members_);
    order_.swap(other.order_);
}

} // namespace Kyed
