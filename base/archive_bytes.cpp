#include "base/archive_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace Kyar {

namespace {

class FileBytes : public ArchiveBytes {
public:
    explicit FileBytes(int descriptor) : descriptor_(descriptor) {}
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() override { ::close(descriptor_); }

    std::size_t readAt(std::uint64_t offset, char* destination, std::size_t count) override {
        constexpr auto lastOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
        std::size_t done = 0;
        while (done < count && offset <= lastOffset - done) {
            const ssize_t got = ::pread(descriptor_, destination + done, count - done,
                                        static_cast<off_t>(offset + done));
            if (got > 0) {
                done += static_cast<std::size_t>(got);
            } else if (got == 0 || errno != EINTR) {
                break; // the end of the file, or a read error: the caller sees a short read
            }
        }
        return done;
    }

private:
    int descriptor_;
};

class MemoryBytes : public ArchiveBytes {
public:
    MemoryBytes(const char* data, std::size_t size, std::shared_ptr<const void> owner)
        : owner_(std::move(owner)), data_(data), size_(data != nullptr ? size : 0) {}

    std::size_t readAt(std::uint64_t offset, char* destination, std::size_t count) override {
        if (offset >= size_) {
            return 0;
        }
        const std::size_t copied =
            std::min<std::uint64_t>(count, size_ - static_cast<std::size_t>(offset));
        std::memcpy(destination, data_ + offset, copied);
        return copied;
    }

private:
    std::shared_ptr<const void> owner_;
    const char* data_;
    std::size_t size_;
};

} // namespace

std::unique_ptr<ArchiveBytes> openArchiveFileBytes(const std::string& path) {
    // Without O_NONBLOCK a FIFO put in the archive's place would block the open.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return nullptr;
    }
    auto bytes = std::make_unique<FileBytes>(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return nullptr;
    }
    return bytes;
}

std::unique_ptr<ArchiveBytes> archiveMemoryBytes(const char* data, std::size_t size,
                                                 std::shared_ptr<const void> owner) {
    return std::make_unique<MemoryBytes>(data, size, std::move(owner));
}

} // namespace Kyar
