/*
 * Checks that StaticData runs create() for the first acquire() and destroy() for the release()
 * that takes the count back to 0, and that an exception from create() leaves the count at 0.
 */
#include "effect/core/util/static_data.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace static_data_test {

namespace {

using Kyed::Effect::Util::StaticData;

class CountingData : public StaticData {
public:
    int created = 0;
    int destroyed = 0;
    bool failing = false;

protected:
    void create() override {
        // Thrown before the increment, so a failed attempt is not counted as created.
        if (failing)
            throw std::runtime_error("no resources");
        ++created;
    }
    void destroy() override { ++destroyed; }
};

TEST(StaticData, CreatedByTheFirstUserAndDestroyedByTheLast) {
    CountingData data;
    EXPECT_EQ(data.acquire(), 1u);
    EXPECT_EQ(data.acquire(), 2u);
    data.release();
    EXPECT_EQ(data.destroyed, 0);
    data.release();
    EXPECT_EQ(data.created, 1);
    EXPECT_EQ(data.destroyed, 1);
    data.release(); // at count 0: nothing
    EXPECT_EQ(data.destroyed, 1);
    EXPECT_EQ(data.count(), 0u);
    // A later user creates again.
    data.acquire();
    EXPECT_EQ(data.created, 2);
}

TEST(StaticData, AFailedCreationLeavesNoUser) {
    CountingData data;
    data.failing = true;
    EXPECT_THROW(data.acquire(), std::runtime_error);
    EXPECT_EQ(data.count(), 0u);
    data.failing = false;
    // A count of 1 shows that the failed attempt left no user behind, and created shows that
    // create() ran again.
    EXPECT_EQ(data.acquire(), 1u);
    EXPECT_EQ(data.created, 1);
}

} // namespace

} // namespace static_data_test
