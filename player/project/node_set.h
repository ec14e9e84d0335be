#pragma once
// NodeSet: a set of node pointers whose entries and bucket arrays come from process-wide pools of
// fixed-size blocks instead of the general heap. The frame renderer empties and refills its node
// sets every frame; with pooled blocks a frame of an unchanged project allocates nothing on the
// heap once the pools have grown to the project's size.
//
// The pools hand out blocks of 16 bytes and of every power of two above, each size kept on its
// own free list; a pool that runs dry grows by 32 blocks at a time (by one block for blocks above
// 4 KiB), and grown memory stays with the pools for the life of the process. Requests above
// 32 MiB go to the general heap. The pools are shared by all threads and guarded by one mutex.

#include <cstddef>
#include <functional>
#include <limits>
#include <new>
#include <unordered_set>

namespace Kyed {

namespace Effect {
class Node;
}

namespace NodePool {

// A block of at least `bytes` bytes, aligned to 16. Throws std::bad_alloc when no memory is left.
void* allocate(std::size_t bytes);
// Returns a block to its pool; `bytes` is the size it was asked with.
void release(void* block, std::size_t bytes) noexcept;

} // namespace NodePool

// A stateless allocator over the node pools; all instances are interchangeable.
template <class T> class PoolAllocator {
public:
    static_assert(alignof(T) <= 16, "pool blocks are aligned to 16 bytes");
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <class U> PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(NodePool::allocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept {
        NodePool::release(block, count * sizeof(T));
    }

    template <class U> bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const PoolAllocator<U>&) const noexcept { return false; }
};

using NodeSet = std::unordered_set<Effect::Node*, std::hash<Effect::Node*>,
                                   std::equal_to<Effect::Node*>, PoolAllocator<Effect::Node*>>;

} // namespace Kyed
