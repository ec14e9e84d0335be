#pragma once
// Process-wide pools of fixed-size blocks for memory that is given back and taken again at a
// steady rate: the frame renderer's node sets, emptied and refilled every frame, and the records
// of GL objects, made when a scene starts and freed when it ends. Once the pools have grown to
// the largest demand, taking and returning blocks touches the general heap no more.
//
// The pools hand out blocks of 16 bytes and of every power of two above, each size kept on its
// own free list; a pool that runs dry grows by 32 blocks at a time (by one block for blocks above
// 4 KiB), and grown memory stays with the pools for the life of the process. Requests above
// 32 MiB go to the general heap. The pools are shared by all threads and guarded by one mutex.
// AddressSanitizer's builds hand every block to the heap at the size asked for, so that a write
// past a block or after its release is reported, and report a release with another size.

#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace Kyen {

namespace BlockPool {

// A block of at least `bytes` bytes, aligned to 16. Throws std::bad_alloc when no memory is left.
void* allocate(std::size_t bytes);
// Returns a block to its pool; `bytes` is the size it was asked with.
void release(void* block, std::size_t bytes) noexcept;

} // namespace BlockPool

// A stateless allocator over the block pools; all instances are interchangeable.
template <class T> class PoolAllocator {
public:
    static_assert(alignof(T) <= 16, "pool blocks are aligned to 16 bytes");
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <class U> PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(BlockPool::allocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept {
        BlockPool::release(block, count * sizeof(T));
    }

    template <class U> bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const PoolAllocator<U>&) const noexcept { return false; }
};

// A vector whose storage comes from the block pools: a buffer freed and made again at the same
// size takes nothing from the heap.
template <class T> using PooledVector = std::vector<T, PoolAllocator<T>>;
// A string whose storage comes from the block pools.
using PooledString = std::basic_string<char, std::char_traits<char>, PoolAllocator<char>>;

// A base that makes `new` and `delete` of a class take its objects from the block pools. The
// class is deleted through its own type (no deletion through a base without a virtual
// destructor), so that the size handed back is the size taken.
struct PooledObject {
    static void* operator new(std::size_t bytes) { return BlockPool::allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept {
        BlockPool::release(block, bytes);
    }
};

} // namespace Kyen
