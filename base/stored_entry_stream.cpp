#include "base/stored_entry_stream.h"

#include "base/archive_format/swizzle.h"
#include "base/clamped_move.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace Kyar {

namespace {

// The buffer that serves small reads; smaller for an entry that is smaller still.
constexpr std::uint64_t bufferSize = 64 << 10;

// A large read is fetched and descrambled in pieces of this size: few system calls for a file, and
// a copy from memory still in the cache when the descrambling reaches it.
constexpr std::uint64_t directPieceSize = 512 << 10;

// Holds the stream buffer; a base class so that it is built before the stream that reads it and
// destroyed after it.
struct StoredEntryBufferHolder {
    StoredEntryBufferHolder(std::unique_ptr<ArchiveBytes> archive, std::uint64_t offset,
                            std::uint64_t length, std::uint32_t seedLength)
        : buffer(std::move(archive), offset, length, seedLength) {}
    StoredEntryBuffer buffer;
};

// Opened for every read of a file of the archive: it comes from the block pools.
class StoredEntryStream : private StoredEntryBufferHolder,
                          public std::istream,
                          public Kyen::PooledObject {
public:
    StoredEntryStream(std::unique_ptr<ArchiveBytes> archive, std::uint64_t offset,
                      std::uint64_t length, std::uint32_t seedLength)
        : StoredEntryBufferHolder(std::move(archive), offset, length, seedLength), std::istream(
                                                                                       &buffer) {}
};

} // namespace

StoredEntryBuffer::StoredEntryBuffer(std::unique_ptr<ArchiveBytes> archive, std::uint64_t offset,
                                     std::uint64_t length, std::uint32_t seedLength)
    : archive_(std::move(archive)), offset_(offset),
      // Positions must fit a stream offset, and the entry must not wrap past the 64-bit range.
      length_(archive_
                  ? std::min<std::uint64_t>({length, std::numeric_limits<std::int64_t>::max(),
                                             std::numeric_limits<std::uint64_t>::max() - offset})
                  : 0),
      base_(Swizzle::baseFor(seedLength)) {}

std::size_t StoredEntryBuffer::fetch(std::uint64_t position, char* destination, std::size_t count) {
    const std::size_t delivered = archive_->readAt(offset_ + position, destination, count);
    Swizzle::unscramble(destination, delivered, base_ + static_cast<std::uint32_t>(position));
    return delivered;
}

std::uint64_t StoredEntryBuffer::readPosition() const {
    return fetched_ - static_cast<std::uint64_t>(egptr() - gptr());
}

void StoredEntryBuffer::emptyBuffer() {
    char* const start = buffer_.empty() ? nullptr : buffer_.data();
    setg(start, start, start);
}

void StoredEntryBuffer::moveTo(std::uint64_t position) {
    // A move within what is buffered keeps it (tellg is a move to the current position).
    const std::uint64_t bufferedFrom = fetched_ - static_cast<std::uint64_t>(egptr() - eback());
    if (eback() != nullptr && position >= bufferedFrom && position <= fetched_) {
        setg(eback(), eback() + (position - bufferedFrom), egptr());
        return;
    }
    fetched_ = position;
    emptyBuffer();
}

StoredEntryBuffer::int_type StoredEntryBuffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    if (fetched_ >= length_) {
        return traits_type::eof();
    }
    if (buffer_.empty()) {
        buffer_.resize(static_cast<std::size_t>(std::min(bufferSize, length_)));
    }
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), length_ - fetched_));
    const std::size_t delivered = fetch(fetched_, buffer_.data(), wanted);
    fetched_ += delivered;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + delivered);
    return delivered == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

std::streamsize StoredEntryBuffer::xsgetn(char_type* destination, std::streamsize count) {
    if (count <= 0) {
        return 0;
    }
    const auto wanted = static_cast<std::uint64_t>(count);
    std::uint64_t done = 0;
    auto takeBuffered = [&] {
        const std::uint64_t taken =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(egptr() - gptr()), wanted - done);
        std::memcpy(destination + done, gptr(), static_cast<std::size_t>(taken));
        setg(eback(), gptr() + taken, egptr());
        done += taken;
    };
    if (gptr() < egptr()) {
        takeBuffered();
    }
    const std::uint64_t direct = std::min(wanted - done, length_ - fetched_);
    if (direct >= std::min(bufferSize, length_)) {
        // As much as a whole buffer: straight into the caller's memory.
        emptyBuffer();
        const std::uint64_t end = done + direct;
        while (done < end) {
            const auto piece = static_cast<std::size_t>(std::min(directPieceSize, end - done));
            const std::size_t delivered = fetch(fetched_, destination + done, piece);
            fetched_ += delivered;
            done += delivered;
            if (delivered < piece) {
                break; // the archive ended early
            }
        }
        return static_cast<std::streamsize>(done);
    }
    while (done < wanted && !traits_type::eq_int_type(underflow(), traits_type::eof())) {
        takeBuffered();
    }
    return static_cast<std::streamsize>(done);
}

StoredEntryBuffer::pos_type StoredEntryBuffer::seekoff(off_type offset,
                                                       std::ios_base::seekdir direction,
                                                       std::ios_base::openmode which) {
    const auto failed = pos_type(off_type(-1));
    if ((which & std::ios_base::in) == 0) {
        return failed;
    }
    const auto length = static_cast<std::int64_t>(length_);
    std::int64_t base = 0;
    if (direction == std::ios_base::cur) {
        base = static_cast<std::int64_t>(readPosition());
    } else if (direction == std::ios_base::end) {
        base = length;
    } else if (direction != std::ios_base::beg) {
        return failed;
    }
    const std::int64_t target = clampedMove(base, offset, 0, length);
    moveTo(static_cast<std::uint64_t>(target));
    return pos_type(off_type(target));
}

StoredEntryBuffer::pos_type StoredEntryBuffer::seekpos(pos_type position,
                                                       std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

std::unique_ptr<std::istream> openStoredEntryStream(std::unique_ptr<ArchiveBytes> archive,
                                                    std::uint64_t offset, std::uint64_t length,
                                                    std::uint32_t seedLength) {
    return std::make_unique<StoredEntryStream>(std::move(archive), offset, length, seedLength);
}

} // namespace Kyar
