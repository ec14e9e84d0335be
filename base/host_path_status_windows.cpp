#include "base/host_path_status.h"

#include <windows.h>

namespace Kyen {

namespace {

// A file time counts 100-nanosecond intervals since 1601-01-01.
constexpr std::int64_t intervalsPerSecond = 10000000;
constexpr std::int64_t secondsFrom1601To1970 = 11644473600;

} // namespace

HostPathStatus hostPathStatus(const char* path) {
    HostPathStatus result;
    // Opened for no access at all, which reads the attributes without blocking on a pipe or
    // device; the backup flag lets directories open too, so that they count as present.
    const HANDLE handle =
        CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return result;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    const bool onDisk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    if (!known) {
        result.kind = HostPathStatus::Kind::other;
        return result;
    }
    const bool directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    result.kind =
        onDisk && !directory ? HostPathStatus::Kind::regularFile : HostPathStatus::Kind::other;
    const auto intervals = static_cast<std::int64_t>(
        (std::uint64_t(information.ftLastWriteTime.dwHighDateTime) << 32) |
        information.ftLastWriteTime.dwLowDateTime);
    result.modifiedSeconds = intervals / intervalsPerSecond - secondsFrom1601To1970;
    result.modifiedNanoseconds = intervals % intervalsPerSecond * 100;
    return result;
}

} // namespace Kyen
