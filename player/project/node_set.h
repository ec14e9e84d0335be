#pragma once
// NodeSet: a set of node pointers whose entries and bucket arrays come from the process-wide block
// pools instead of the general heap. The frame renderer empties and refills its node sets every
// frame; with pooled blocks a frame of an unchanged project allocates nothing on the heap once
// the pools have grown to the project's size.

#include "base/block_pool.h"

#include <functional>
#include <unordered_set>

namespace Kyed {

namespace Effect {
class Node;
}

using NodeSet =
    std::unordered_set<Effect::Node*, std::hash<Effect::Node*>, std::equal_to<Effect::Node*>,
                       Kyen::PoolAllocator<Effect::Node*>>;

} // namespace Kyed
