#include "base/block_pool.h"

#include <cstdint>
#include <mutex>

namespace Kyen::BlockPool {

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

} // namespace Kyen::BlockPool
