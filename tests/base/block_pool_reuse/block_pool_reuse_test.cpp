// The block pools reuse their blocks by size: a block released is the next one taken of its size.

#include "base/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace block_pool_reuse_test {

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

} // namespace

} // namespace block_pool_reuse_test
