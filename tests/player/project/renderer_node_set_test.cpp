// The pooled node sets: a set emptied and refilled takes nothing from the heap.

#include "base/allocation.h"
#include "player/project/node_set.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace renderer_node_set_test {

namespace {

Kyed::Effect::Node* fakeNode(std::uintptr_t i) {
    return reinterpret_cast<Kyed::Effect::Node*>(16 * (i + 1));
}

TEST(NodeSet, RefillingAnEmptiedSetTakesNothingFromTheHeap) {
    const std::uint64_t counted = totalAllocationCount();
    ::operator delete(::operator new(1)); // a call, unlike a new-expression, is never elided
    if (totalAllocationCount() == counted)
        GTEST_SKIP() << "this build keeps the system's allocation functions and counts nothing";

    Kyed::NodeSet first(10);
    Kyed::NodeSet second(10);
    for (std::uintptr_t i = 0; i < 5000; ++i)
        first.insert(fakeNode(i));
    for (std::uintptr_t i = 2500; i < 7500; ++i)
        second.insert(fakeNode(i));

    const std::uint64_t before = totalAllocationCount();
    for (int frame = 0; frame < 3; ++frame) {
        first.swap(second);
        second.clear();
        for (std::uintptr_t i = 0; i < 5000; ++i)
            second.insert(fakeNode(i + 2500 * (frame % 2)));
    }
    EXPECT_EQ(totalAllocationCount(), before);
    EXPECT_EQ(second.size(), 5000u);
    EXPECT_EQ(second.count(fakeNode(0)), 1u);
}

} // namespace

} // namespace renderer_node_set_test
