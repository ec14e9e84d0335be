#pragma once
// Whether this run must run every test: KY_TEST_REQUIRE_GL set to anything but "0" or empty. The
// test command sets it: there a GL test that cannot make a context fails instead of skipping, and a
// test program whose tests all skipped fails instead of being reported as skipped.

#include <cstdlib>
#include <cstring>

namespace KyTest {

inline bool everyTestMustRun() {
    const char* value = std::getenv("KY_TEST_REQUIRE_GL");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

} // namespace KyTest
