#pragma once
// What the host's file system says of a path: whether it names a regular file, something else or
// nothing, and when it was last modified. The platform's part of DirectFileSystem
// (host_path_status_posix.cpp, host_path_status_windows.cpp).

#include <cstdint>

namespace Kyen {

struct HostPathStatus {
    enum class Kind { missing, regularFile, other };

    Kind kind = Kind::missing;
    // The last modification: whole seconds since the Unix epoch (negative before it) and the
    // nanoseconds within that second.
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
};

// Follows links; a path that cannot be examined counts as missing.
HostPathStatus hostPathStatus(const char* path);

} // namespace Kyen
