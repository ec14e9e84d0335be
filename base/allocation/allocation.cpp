// Replacement of the global allocation and deallocation functions. Every form, including the
// aligned and sized ones, allocates and frees through the same pair of the platform
// (aligned_blocks.h), so a block never reaches a deallocator of another allocator.

#include "base/allocation.h"
#include "base/allocation/aligned_blocks.h"

#include <atomic>
#include <new>

// ThreadSanitizer's runtime brings its own allocation functions, which cannot be replaced; its
// builds keep them (and count nothing).
#if !defined(KY_SYSTEM_ALLOCATOR)

namespace {

// Raised by tryAllocate and lowered by release, so it covers every operator below. Relaxed order
// suffices, since the counts guard no other memory.
std::atomic<std::uint64_t> liveCount{0};
std::atomic<std::uint64_t> totalCount{0};

// Smaller alignments are raised to this: a request for 8 gets 16, one for 64 keeps 64.
constexpr std::size_t minimumAlignment = 16;

// Shared path of all operator new forms: the nothrow ones return its null as it is, the others go
// through allocate, which throws instead.
void* tryAllocate(std::size_t size, std::size_t alignment) noexcept {
    if (alignment < minimumAlignment)
        alignment = minimumAlignment;
    // A request for zero bytes must still yield a non-null pointer, and allocateAlignedBlock wants
    // at least 1, so 0 becomes 1.
    void* block = allocateAlignedBlock(size ? size : 1, alignment);
    if (!block)
        return nullptr;
    // Counted only once a block exists; a failed request leaves both counts alone, as no release
    // will follow to balance it.
    liveCount.fetch_add(1, std::memory_order_relaxed);
    totalCount.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* allocate(std::size_t size, std::size_t alignment) {
    void* block = tryAllocate(size, alignment);
    if (!block)
        throw std::bad_alloc();
    return block;
}

// Shared path of all operator delete forms. They drop the size and alignment they are given, since
// freeAlignedBlock needs just the pointer.
void release(void* block) noexcept {
    // Deleting null is legal and was never counted, so it must not lower liveCount.
    if (!block)
        return;
    freeAlignedBlock(block);
    liveCount.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace

std::uint64_t liveAllocationCount() {
    return liveCount.load(std::memory_order_relaxed);
}
std::uint64_t totalAllocationCount() {
    return totalCount.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
    return allocate(size, minimumAlignment);
}
void* operator new[](std::size_t size) {
    return allocate(size, minimumAlignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return tryAllocate(size, minimumAlignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return tryAllocate(size, minimumAlignment);
}
// The compiler picks the align_val_t forms for types aligned beyond what plain new promises.
void* operator new(std::size_t size, std::align_val_t al) {
    return allocate(size, std::size_t(al));
}
void* operator new[](std::size_t size, std::align_val_t al) {
    return allocate(size, std::size_t(al));
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return tryAllocate(size, std::size_t(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return tryAllocate(size, std::size_t(al));
}

void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}

#else

std::uint64_t liveAllocationCount() {
    return 0;
}
std::uint64_t totalAllocationCount() {
    return 0;
}

#endif // !KY_SYSTEM_ALLOCATOR
