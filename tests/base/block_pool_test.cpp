// The block pools: pooled objects and their shared owners come back to them; under
// AddressSanitizer, a write past a block and a read after its release are reported with the
// stacks that took and released it, as are a release with a size the block was not taken with and
// a release of a block released already or never taken.
// (That the pools reuse their blocks by size is tested in the builds where they pool:
// block_pool_reuse/.)

#include "base/address_sanitizer.h"
#include "base/allocation.h"
#include "base/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace block_pool_test {

namespace {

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

#if defined(KY_ADDRESS_SANITIZER)

// Out of line, so that the sanitizer's report names them.
[[gnu::noinline]] void writeOnePast(void* block, std::size_t bytes) {
    static_cast<volatile char*>(block)[bytes] = 1;
}

[[gnu::noinline]] char readAfterRelease(void* block, std::size_t bytes) {
    Kyen::BlockPool::release(block, bytes);
    return static_cast<volatile char*>(block)[0];
}

struct SmallBase : Kyen::PooledObject {
    int value = 0;
};
struct LargerDerived : SmallBase {
    char more[100] = {};
};

// Each case runs in a child process of its own, which the sanitizer's report ends.
class BlockPoolUnderAddressSanitizer : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(BlockPoolUnderAddressSanitizer, AWriteOnePastATakenBlockIsReportedWithItsAllocation) {
    // 24 bytes: where the pools pool, a block of 32 whose last 8 bytes no one asked for.
    EXPECT_DEATH(writeOnePast(Kyen::BlockPool::allocate(24), 24),
                 "heap-buffer-overflow.*WRITE of size 1 .*writeOnePast.*"
                 "0 bytes .* of 24-byte region.*"
                 "allocated by thread T0 here:.*Kyen::BlockPool::allocate");
    // A block of a whole class: where the pools pool, the byte past it is the next block's first.
    EXPECT_DEATH(writeOnePast(Kyen::BlockPool::allocate(64), 64),
                 "heap-buffer-overflow.*WRITE of size 1 .*writeOnePast.*"
                 "0 bytes .* of 64-byte region.*"
                 "allocated by thread T0 here:.*Kyen::BlockPool::allocate");
}

TEST_F(BlockPoolUnderAddressSanitizer, AReadAfterReleaseIsReportedWithTheRelease) {
    EXPECT_DEATH(readAfterRelease(Kyen::BlockPool::allocate(40), 40),
                 "heap-use-after-free.*READ of size 1 .*readAfterRelease.*"
                 "freed by thread T0 here:.*Kyen::BlockPool::release.*"
                 "previously allocated by thread T0 here:.*Kyen::BlockPool::allocate");
    // Through a pooled object's own deletion.
    EXPECT_DEATH(
        {
            auto* pooled = new Pooled(7);
            delete pooled;
            static_cast<volatile Pooled*>(pooled)->value = 8;
        },
        "heap-use-after-free.*WRITE of size 4 .*"
        "freed by thread T0 here:.*Kyen::BlockPool::release");
}

// A block the heap does not hold goes to the sanitizer's free, which names the fault, not to the
// size check (which would ask the sanitizer the size of memory it does not own).
TEST_F(BlockPoolUnderAddressSanitizer, ABlockReleasedTwiceOrNeverTakenIsReportedAsSuch) {
    EXPECT_DEATH(
        {
            void* block = Kyen::BlockPool::allocate(40);
            Kyen::BlockPool::release(block, 40);
            Kyen::BlockPool::release(block, 40);
        },
        "attempting double-free .*Kyen::BlockPool::release.*"
        "freed by thread T0 here:.*Kyen::BlockPool::release.*"
        "previously allocated by thread T0 here:.*Kyen::BlockPool::allocate");
    EXPECT_DEATH(
        {
            // The block lies after zeroed bytes: the sanitizer finds no header of its own where a
            // heap block's would be (stack bytes left by earlier calls could look like one, and the
            // fault be named as another).
            alignas(16) char never[96] = {};
            Kyen::BlockPool::release(never + 48, 48);
        },
        "attempting free on address which was not malloc\\(\\)-ed.*Kyen::BlockPool::release");
}

TEST_F(BlockPoolUnderAddressSanitizer, AReleaseWithAnotherSizeIsReportedWithTheAllocation) {
    EXPECT_DEATH(Kyen::BlockPool::release(Kyen::BlockPool::allocate(24), 40),
                 "BlockPool: a block of 24 bytes released as one of 40.*"
                 "allocated by thread T0 here:.*Kyen::BlockPool::allocate");
    // A pooled class deleted through a base without a virtual destructor: its operator delete is
    // handed the base's size.
    EXPECT_DEATH(
        {
            SmallBase* object = new LargerDerived;
            delete object;
        },
        "BlockPool: a block of 104 bytes released as one of 4\n");
}

#endif // KY_ADDRESS_SANITIZER

} // namespace

} // namespace block_pool_test
