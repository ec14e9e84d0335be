/*
 * Opens and stamps host files, asking hostPathStatus what a path is before a stream touches it.
 * Reads demand a regular file, while writes refuse only a path that exists as something else, so a
 * missing one can still be created. A path that cannot be opened comes back as null and a missing
 * one as stamp 0.
 */
#include "base/direct_file_system.h"

#include "base/host_path_status.h"

#include <algorithm>
#include <fstream>
#include <limits>

namespace Kyen {

namespace {

bool isRegularFile(const char* path) {
    return hostPathStatus(path).kind == HostPathStatus::Kind::regularFile;
}

// Not the negation of isRegularFile: both are false for a missing path, which is what lets
// openWrite create new files.
bool isNoRegularFile(const char* path) {
    return hostPathStatus(path).kind == HostPathStatus::Kind::other;
}

} // namespace

std::unique_ptr<std::istream> DirectFileSystem::openRead(const char* name, std::size_t* sizeOut) {
    // Checked before opening: opening a FIFO or device would block, and a directory "opens" with
    // some standard libraries and then reports a size of -1.
    if (isEmptyName(name) || !isRegularFile(name)) {
        return nullptr;
    }
    auto stream = std::make_unique<std::ifstream>(name, std::ios::in | std::ios::binary);
    if (!stream->good()) {
        return nullptr;
    }
    if (sizeOut) {
        stream->seekg(0, std::ios::end);
        const std::streamoff end = stream->tellg();
        stream->seekg(0, std::ios::beg);
        // tellg gives -1 on failure, which the cast below would turn into a huge size.
        if (end < 0 || !stream->good()) {
            return nullptr;
        }
        *sizeOut = static_cast<std::size_t>(end);
    }
    return stream;
}

std::unique_ptr<std::ostream> DirectFileSystem::openWrite(const char* name) {
    if (isEmptyName(name) || isNoRegularFile(name)) {
        return nullptr;
    }
    auto stream =
        std::make_unique<std::ofstream>(name, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!stream->good()) {
        return nullptr;
    }
    return stream;
}

std::int64_t DirectFileSystem::modifiedTime(const char* name) {
    if (isEmptyName(name)) {
        return 0;
    }
    const HostPathStatus status = hostPathStatus(name);
    if (status.kind == HostPathStatus::Kind::missing) {
        return 0;
    }
    // Saturated instead of overflowing for stamps far outside the years 1678-2262.
    constexpr std::int64_t nanosecondsPerSecond = 1000000000;
    // One second is held back so that adding the nanoseconds cannot overflow: the maximum divided
    // by 1000000000 is 9223372036, so the latest second is 9223372035.
    constexpr std::int64_t latestSecond =
        std::numeric_limits<std::int64_t>::max() / nanosecondsPerSecond - 1;
    const std::int64_t seconds = status.modifiedSeconds;
    if (seconds > latestSecond) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // Times before 1970 all become 1, which keeps them apart from the 0 of a missing file.
    if (seconds < 0) {
        return 1;
    }
    return std::max<std::int64_t>(seconds * nanosecondsPerSecond + status.modifiedNanoseconds, 1);
}

} // namespace Kyen
