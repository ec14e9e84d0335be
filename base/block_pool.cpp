#include "base/block_pool.h"

#include "base/address_sanitizer.h"

#include <cstdint>
#include <mutex>

// AddressSanitizer sees no fault inside a chunk the pools took from the heap: neither a write past
// a block into its neighbour nor a use of a block after its release. Its builds hand every block
// to the heap instead, at the size asked for, so that each such fault is reported with the stack
// that took or released the block; and a release with another size than the block was taken
// with, which where the pools pool would file the block under a wrong size, is reported too. The
// blocks are taken from the C library's allocation, under the replaced global allocation
// functions: what those count (base/allocation.h) stays what a build with the pools counts.
#if defined(KY_ADDRESS_SANITIZER)
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#endif

namespace Kyen::BlockPool {

#if defined(KY_ADDRESS_SANITIZER)

namespace {

constexpr std::size_t blockAlignment = 16;

// The sanitizer's allocator takes a request of 0 bytes as one of 1: so is it asked here.
std::size_t heapSize(std::size_t bytes) {
    return std::max<std::size_t>(bytes, 1);
}

} // namespace

void* allocate(std::size_t bytes) {
    void* block = nullptr;
    if (posix_memalign(&block, blockAlignment, heapSize(bytes)) != 0)
        throw std::bad_alloc();
    return block;
}

void release(void* block, std::size_t bytes) noexcept {
    if (block == nullptr)
        return;
    // A block the heap does not hold (released twice, or never taken) goes to the sanitizer's
    // free, which reports it with the stacks it knows.
    if (__sanitizer_get_ownership(block)) {
        const std::size_t taken = __sanitizer_get_allocated_size(block);
        if (taken != heapSize(bytes)) {
            std::fprintf(stderr, "ERROR: BlockPool: a block of %zu bytes released as one of %zu\n",
                         taken, bytes);
            __sanitizer_print_stack_trace();
            __asan_describe_address(block);
            std::abort();
        }
    }
    std::free(block);
}

#else

namespace {

// Block sizes 16 << k for k below classCount: 16 bytes to 32 MiB.
constexpr unsigned classCount = 22;
constexpr std::size_t smallestBlock = 16;
constexpr std::size_t largestBlock = smallestBlock << (classCount - 1);
constexpr std::size_t blocksPerGrowth = 32;
constexpr std::size_t largeBlock = 4096;

// The head of every chunk taken from the heap: the chunks form a list, so the memory stays
// reachable (and is never reported as lost) while the pools keep it.
struct alignas(16) Chunk {
    Chunk* next;
};

// A free block holds the link to the next free block of its size.
struct FreeBlock {
    FreeBlock* next;
};

// Constant-initialised: usable from any static constructor or destructor.
std::mutex poolMutex;
FreeBlock* freeLists[classCount] = {};
Chunk* chunks = nullptr;

unsigned classOf(std::size_t bytes) {
    unsigned k = 0;
    for (std::size_t size = smallestBlock; size < bytes; size <<= 1)
        ++k;
    return k;
}

// Adds fresh blocks of class k to its free list. Called with the mutex held.
void grow(unsigned k) {
    const std::size_t blockSize = smallestBlock << k;
    const std::size_t count = blockSize > largeBlock ? 1 : blocksPerGrowth;
    auto* chunk = static_cast<Chunk*>(::operator new(sizeof(Chunk) + count * blockSize));
    chunk->next = chunks;
    chunks = chunk;
    auto* first = reinterpret_cast<unsigned char*>(chunk + 1);
    for (std::size_t i = count; i-- > 0;) {
        auto* block = reinterpret_cast<FreeBlock*>(first + i * blockSize);
        block->next = freeLists[k];
        freeLists[k] = block;
    }
}

} // namespace

void* allocate(std::size_t bytes) {
    if (bytes > largestBlock)
        return ::operator new(bytes);
    const unsigned k = classOf(bytes);
    std::lock_guard<std::mutex> lock(poolMutex);
    if (freeLists[k] == nullptr)
        grow(k);
    FreeBlock* block = freeLists[k];
    freeLists[k] = block->next;
    return block;
}

void release(void* block, std::size_t bytes) noexcept {
    if (block == nullptr)
        return;
    if (bytes > largestBlock) {
        ::operator delete(block);
        return;
    }
    const unsigned k = classOf(bytes);
    auto* freed = static_cast<FreeBlock*>(block);
    std::lock_guard<std::mutex> lock(poolMutex);
    freed->next = freeLists[k];
    freeLists[k] = freed;
}

#endif // KY_ADDRESS_SANITIZER

} // namespace Kyen::BlockPool
