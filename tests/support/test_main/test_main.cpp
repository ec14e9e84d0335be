// The main function of every test program. It runs the tests GoogleTest was asked for and tells
// CTest three outcomes apart by the exit status: 0 when none failed and at least one ran to its end,
// 1 when any failed, and KY_SKIPPED_EXIT_STATUS (defined by the build, which gives CTest the same
// number) when every test that ran skipped and none failed (a GL test run by hand without a
// display). The skip is told by the status alone, never by the text the
// program printed: GoogleTest prints "[  PASSED  ] 0 tests" as well when every test failed.

#include "tests/support/every_test_runs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    // A skipped test counts neither as successful nor as failed.
    const bool everyTestSkipped = status == 0 && run.skipped_test_count() > 0 &&
                                  run.successful_test_count() == 0 && run.failed_test_count() == 0;
    if (!everyTestSkipped)
        return status;
    if (KyTest::everyTestMustRun()) {
        std::fprintf(stderr, "every test of this run skipped, and KY_TEST_REQUIRE_GL says every "
                             "test must run\n");
        return 1;
    }
    return KY_SKIPPED_EXIT_STATUS;
}
