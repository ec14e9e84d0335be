/*
 * Fills a HostPathStatus from one stat call, so a link to a regular file counts as regular and a
 * dangling link as missing.
 */
#include "base/host_path_status.h"

#include <sys/stat.h>

namespace Kyen {

HostPathStatus hostPathStatus(const char* path) {
    struct stat status {};
    HostPathStatus result;
    // The defaults stand on failure: kind missing, both times 0.
    if (::stat(path, &status) != 0) {
        return result;
    }
    result.kind =
        S_ISREG(status.st_mode) ? HostPathStatus::Kind::regularFile : HostPathStatus::Kind::other;
    result.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    result.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    return result;
}

} // namespace Kyen
