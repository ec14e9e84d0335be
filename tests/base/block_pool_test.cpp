// The block pools: blocks are aligned and reused by size, and pooled objects come back to them.

#include "base/allocation.h"
#include "base/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace block_pool_test {

namespace {

TEST(BlockPool, BlocksAreAlignedAndReusedBySize) {
    void* small = Kyen::BlockPool::allocate(16);
    void* larger = Kyen::BlockPool::allocate(24);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(larger) % 16, 0u);
    EXPECT_NE(small, larger);
    Kyen::BlockPool::release(small, 16);
    Kyen::BlockPool::release(larger, 24);
    EXPECT_EQ(Kyen::BlockPool::allocate(16), small);
    EXPECT_EQ(Kyen::BlockPool::allocate(32), larger);
    Kyen::BlockPool::release(small, 16);
    Kyen::BlockPool::release(larger, 32);
}

struct Pooled : Kyen::PooledObject {
    explicit Pooled(int v) : value(v) {}
    int value;
    char padding[40] = {};
};

TEST(BlockPool, ObjectsAndTheirSharedOwnersAreTakenAgainWithoutTheHeap) {
    auto make = [](int value) {
        return std::shared_ptr<Pooled>(new Pooled(value), std::default_delete<Pooled>(),
                                       Kyen::PoolAllocator<Pooled>());
    };
    make(1).reset(); // grows the pools
    const std::uint64_t before = totalAllocationCount();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(make(i)->value, i);
    EXPECT_EQ(totalAllocationCount(), before);
}

} // namespace

} // namespace block_pool_test
