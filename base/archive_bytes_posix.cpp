#include "base/archive_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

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

} // namespace Kyar
