// A test program whose suites end each way a suite can end, for the test of how CTest reports them
// (suite_outcomes.cmake). Its tests fail and skip on purpose: it is never run as a test itself.

#include <gtest/gtest.h>

namespace suite_outcome_probe {

TEST(PassingProbe, Passes) {
    SUCCEED();
}

TEST(FailingProbe, Fails) {
    ADD_FAILURE() << "a deliberate failure";
}

TEST(SkippingProbe, SkipsFirst) {
    GTEST_SKIP() << "a deliberate skip";
}

TEST(SkippingProbe, SkipsSecond) {
    GTEST_SKIP() << "a deliberate skip";
}

TEST(SkipAndFailProbe, Skips) {
    GTEST_SKIP() << "a deliberate skip";
}

TEST(SkipAndFailProbe, Fails) {
    ADD_FAILURE() << "a deliberate failure";
}

TEST(SkipAndPassProbe, Skips) {
    GTEST_SKIP() << "a deliberate skip";
}

TEST(SkipAndPassProbe, Passes) {
    SUCCEED();
}

} // namespace suite_outcome_probe
