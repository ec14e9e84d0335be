#include "base/archive.h"

#include "base/archive_bytes.h"
#include "base/archive_directory.h"
#include "base/archive_stream.h"
#include "base/memory_stream.h"
#include "base/stored_entry_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace Kyar {

namespace {

// zlib expands at most 1032:1 (one bit per 258-byte match and one for its distance); the slack
// covers headers of small streams. A larger unpackedSize can only come from a damaged record.
constexpr std::uint64_t maxInflationRatio = 1032;
constexpr std::uint64_t inflationSlack = 1024;

bool isRegularFile(const char* path) {
    struct stat status {};
    return path != nullptr && ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// The read buffer of a host file stream, made before the stream that uses it and freed after it.
struct FileReadBuffer {
    explicit FileReadBuffer(std::size_t size) : bytes(new char[size]), size(size) {}
    std::unique_ptr<char[]> bytes;
    std::size_t size;
};

// A binary input file stream whose buffer suits the range it reads: large entries are fetched from
// the host in few large reads (each read is a system call), small ones do not pay for a large
// buffer. The entry stream above it works in blocks of archiveBlockSize.
class HostFileStream : private FileReadBuffer, public std::ifstream {
public:
    HostFileStream(const std::string& path, std::uint64_t rangeLength)
        : FileReadBuffer(bufferSizeFor(rangeLength)) {
        rdbuf()->pubsetbuf(bytes.get(), static_cast<std::streamsize>(size));
        open(path, std::ios::in | std::ios::binary);
    }

private:
    static std::size_t bufferSizeFor(std::uint64_t rangeLength) {
        constexpr std::uint64_t smallest = 8 << 10;
        constexpr std::uint64_t largest = 256 << 10;
        return static_cast<std::size_t>(std::clamp(rangeLength + 1, smallest, largest));
    }
};

std::shared_ptr<std::istream> openHostFile(const std::string& path, std::uint64_t rangeLength) {
    auto stream = std::make_shared<HostFileStream>(path, rangeLength);
    if (!stream->good()) {
        return nullptr;
    }
    return stream;
}

std::uint64_t entryLength(const Archive::Entry& entry) {
    return entry.unpackedSize != 0 ? entry.unpackedSize : entry.size;
}

} // namespace

struct Archive::Impl {
    std::string path; // host path of an archive in a file; empty for one in memory
    ArchiveEntries entries;
    const char* data = nullptr; // the archive's bytes when it lies in memory
    std::uint64_t length = 0;   // of the archive, in memory or (when read) in the file
    std::shared_ptr<std::vector<char>> buffer; // owned bytes that data points into
    bool prefetchEnabled = false;

    bool inMemory() const { return path.empty(); }

    // A stream over the archive's bytes, for reading a range of rangeLength bytes.
    std::shared_ptr<std::istream> openArchiveStream(std::uint64_t rangeLength) const {
        if (inMemory()) {
            return openMemoryStream(data, static_cast<std::size_t>(length));
        }
        return openHostFile(path, rangeLength);
    }

    // A damaged record must not make callers allocate or read what the archive cannot hold.
    bool isReadable(const Entry& entry) const {
        if (entry.offset > length || entry.size > length - entry.offset) {
            return false;
        }
        return entry.unpackedSize <= entry.size * maxInflationRatio + inflationSlack;
    }

    // The archive's bytes for a stored entry's stream, which reads them at its own positions.
    std::unique_ptr<ArchiveBytes> openArchiveBytes() const {
        if (inMemory()) {
            return archiveMemoryBytes(data, static_cast<std::size_t>(length), buffer);
        }
        return openArchiveFileBytes(path);
    }

    std::unique_ptr<std::istream> openEntryStream(const Entry& entry) const {
        if (!isReadable(entry)) {
            return nullptr;
        }
        if (entry.unpackedSize == 0) {
            std::unique_ptr<ArchiveBytes> bytes = openArchiveBytes();
            if (!bytes) {
                return nullptr;
            }
            return openStoredEntryStream(std::move(bytes), entry.offset, entry.size,
                                         static_cast<std::uint32_t>(entry.size));
        }
        std::shared_ptr<std::istream> archiveStream = openArchiveStream(entry.size);
        if (!archiveStream) {
            return nullptr;
        }
        archiveStream->seekg(static_cast<std::streamoff>(entry.offset));
        if (!archiveStream->good()) {
            return nullptr;
        }
        return openRangeStream(std::move(archiveStream), entry.size,
                               static_cast<std::uint32_t>(entry.unpackedSize), true);
    }

    const Entry* find(const char* name) const {
        if (Kyen::isEmptyName(name)) {
            return nullptr;
        }
        const auto found = entries.find(name);
        return found == entries.end() ? nullptr : &found->second;
    }

    void readDirectory(std::shared_ptr<std::istream> stream) {
        readArchiveDirectory(std::move(stream), entries);
    }
};

Archive::Archive(const char* path) : impl_(std::make_unique<Impl>()) {
    // Only a regular file: a directory would "open" and a FIFO or device could block.
    std::shared_ptr<std::istream> stream;
    if (isRegularFile(path)) {
        impl_->path = path;
        stream = openHostFile(impl_->path, 0);
    }
    if (!stream) {
        throw std::runtime_error("kyar: failed to open file");
    }
    stream->seekg(0, std::ios::end);
    const std::streamoff end = stream->tellg();
    stream->seekg(0, std::ios::beg);
    if (end < 0 || !stream->good()) {
        throw std::runtime_error("kyar: failed to open file");
    }
    impl_->length = static_cast<std::uint64_t>(end);
    impl_->readDirectory(std::move(stream));
}

Archive::Archive(std::unique_ptr<std::vector<char>> buffer) : impl_(std::make_unique<Impl>()) {
    if (!buffer || buffer->empty()) {
        throw std::runtime_error("kyar: empty buffer");
    }
    impl_->buffer = std::move(buffer);
    impl_->data = impl_->buffer->data();
    impl_->length = impl_->buffer->size();
    impl_->readDirectory(impl_->openArchiveStream(0));
}

Archive::Archive(const char* data, std::size_t length) : impl_(std::make_unique<Impl>()) {
    impl_->data = data;
    impl_->length = data != nullptr ? length : 0;
    impl_->readDirectory(impl_->openArchiveStream(0));
}

Archive::Archive(const Archive& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}

Archive& Archive::operator=(const Archive& other) {
    Archive copy(other);
    swap(copy);
    return *this;
}

Archive::~Archive() = default;

void Archive::swap(Archive& other) noexcept {
    impl_.swap(other.impl_);
}

std::unique_ptr<std::istream> Archive::openRead(const char* name, std::size_t* sizeOut) {
    const Entry* entry = impl_->find(name);
    if (!entry) {
        return nullptr;
    }
    std::unique_ptr<std::istream> stream;
    if (entry->prefetched) {
        stream = openSharedMemoryStream(entry->prefetched);
    } else {
        stream = impl_->openEntryStream(*entry);
    }
    if (stream && sizeOut) {
        *sizeOut = static_cast<std::size_t>(entryLength(*entry));
    }
    return stream;
}

std::unique_ptr<std::ostream> Archive::openWrite(const char*) {
    return nullptr;
}

std::int64_t Archive::modifiedTime(const char* name) {
    return impl_->find(name) ? 1 : 0;
}

void Archive::prefetch(const char* name) {
    if (!impl_->prefetchEnabled || impl_->inMemory() || Kyen::isEmptyName(name)) {
        return;
    }
    const auto found = impl_->entries.find(name);
    if (found == impl_->entries.end() || found->second.prefetched) {
        return;
    }
    Entry& entry = found->second;
    std::unique_ptr<std::istream> stream = impl_->openEntryStream(entry);
    if (!stream || !stream->good()) {
        return;
    }
    auto bytes = std::make_shared<std::vector<char>>(static_cast<std::size_t>(entryLength(entry)));
    const auto wanted = static_cast<std::streamsize>(bytes->size());
    stream->read(bytes->data(), wanted);
    // A short read is not kept: it would serve zero-padded data as if it were the entry.
    if (stream->gcount() == wanted) {
        entry.prefetched = std::move(bytes);
    }
}

void Archive::setPrefetch(bool enabled) {
    impl_->prefetchEnabled = enabled;
}

std::vector<std::string> Archive::listNames() const {
    std::vector<std::string> names;
    names.reserve(impl_->entries.size());
    for (const auto& entry : impl_->entries) {
        names.push_back(entry.first);
    }
    return names;
}

} // namespace Kyar
