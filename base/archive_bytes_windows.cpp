#include "base/archive_bytes.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace Kyar {

namespace {

// Each read names its offset in an OVERLAPPED record, on a handle opened for synchronous reads:
// Windows' form of pread. The reads of several threads share no file position (the image
// workers read entries of one archive at once); the system completes them one after another.
class FileBytes : public ArchiveBytes {
public:
    explicit FileBytes(HANDLE file) : file_(file) {}
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() override { CloseHandle(file_); }

    std::size_t readAt(std::uint64_t offset, char* destination, std::size_t count) override {
        constexpr auto lastOffset = static_cast<std::uint64_t>(INT64_MAX);
        // ReadFile counts in 32 bits.
        constexpr std::size_t largestRead = 1u << 30;
        std::size_t done = 0;
        while (done < count && offset <= lastOffset - done) {
            const std::uint64_t position = offset + done;
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(position);
            at.OffsetHigh = static_cast<DWORD>(position >> 32);
            DWORD got = 0;
            const auto asked = static_cast<DWORD>(std::min(count - done, largestRead));
            if (!ReadFile(file_, destination + done, asked, &got, &at) || got == 0) {
                break; // the end of the file, or a read error: the caller sees a short read
            }
            done += got;
        }
        return done;
    }

private:
    HANDLE file_;
};

} // namespace

std::unique_ptr<ArchiveBytes> openArchiveFileBytes(const std::string& path) {
    // Others may read, write or rename the file meanwhile, as on POSIX systems; a directory cannot
    // be opened this way, and a pipe or device is refused by its type.
    const HANDLE file = CreateFileA(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    auto bytes = std::make_unique<FileBytes>(file);
    if (GetFileType(file) != FILE_TYPE_DISK) {
        return nullptr;
    }
    return bytes;
}

} // namespace Kyar
