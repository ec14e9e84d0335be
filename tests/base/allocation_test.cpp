/*
 * Checks the global allocation functions through the count of live blocks: a test notes the count
 * first and expects to find it again at the end, once its blocks are freed or its requests
 * refused. The operators are called by name, since a compiler may elide a new-expression and the
 * count would then not move.
 */
#include "base/allocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace allocation_test {

namespace {

bool aligned16(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

TEST(Allocation, ZeroBytesGiveDistinctAlignedCountedBlocks) {
    const std::uint64_t before = liveAllocationCount();
    // Zero bytes is a valid request, and two such blocks alive together must have different
    // addresses.
    void* a = ::operator new(0);
    void* b = ::operator new[](0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(aligned16(a));
    EXPECT_TRUE(aligned16(b));
    EXPECT_EQ(liveAllocationCount(), before + 2);
    ::operator delete(a);
    ::operator delete[](b);
    EXPECT_EQ(liveAllocationCount(), before);
}

TEST(Allocation, EveryFormCountsItsBlocksAndNullDeleteIsIgnored) {
    const std::uint64_t before = liveAllocationCount();
    void* plain = ::operator new(3);
    void* nothrow = ::operator new(5, std::nothrow);
    void* nothrowArray = ::operator new[](7, std::nothrow);
    // The aligned form: its block must go back through the delete that takes the same alignment.
    void* overAligned = ::operator new(24, std::align_val_t(64));
    ASSERT_NE(nothrow, nullptr);
    ASSERT_NE(nothrowArray, nullptr);
    EXPECT_TRUE(aligned16(plain) && aligned16(nothrow) && aligned16(nothrowArray));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(overAligned) % 64, 0u);
    EXPECT_EQ(liveAllocationCount(), before + 4);

    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    EXPECT_EQ(liveAllocationCount(), before + 4);

    ::operator delete(plain);
    ::operator delete(nothrow, std::nothrow);
    ::operator delete[](nothrowArray);
    ::operator delete(overAligned, std::align_val_t(64));
    EXPECT_EQ(liveAllocationCount(), before);
}

TEST(Allocation, ImpossibleSizeThrowsOrReturnsNull) {
    const std::uint64_t before = liveAllocationCount();
    // Read through a volatile, so that an optimising build does not reject the call it can see
    // coming at compile time.
    volatile std::size_t impossible = SIZE_MAX - 4096;
    const std::size_t huge = impossible;
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
    // A refused request must not count, whether it gave null or threw.
    EXPECT_EQ(liveAllocationCount(), before);
}

} // namespace

} // namespace allocation_test
