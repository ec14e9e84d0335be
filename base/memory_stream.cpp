/*
 * Presents bytes in memory as seekable input streams through a Boost.Iostreams source.
 * BufferSource keeps one position that read advances and seek moves, with 0 and the size as
 * bounds. openMemoryStream borrows the caller's bytes, which must outlive the stream, while
 * openSharedMemoryStream holds a reference for the stream's whole life.
 */
#include "base/memory_stream.h"

#include "base/clamped_move.h"

#include <boost/iostreams/stream.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace Kyar {

namespace {

using MemoryStream = boost::iostreams::stream<BufferSource>;

// Holds the shared bytes; a base class so that it is built before the stream reading them.
struct SharedBytes {
    explicit SharedBytes(std::shared_ptr<const std::vector<char>> bytes)
        : bytes(std::move(bytes)) {}
    std::shared_ptr<const std::vector<char>> bytes;
};

// Bases are destroyed in reverse order, so the stream goes before the bytes it reads; listing
// MemoryStream first would undo that.
class SharedMemoryStream : private SharedBytes, public MemoryStream {
public:
    // The stream is set up from the base's member bytes, because shared has already been moved
    // from. A null pointer gives an empty stream.
    explicit SharedMemoryStream(std::shared_ptr<const std::vector<char>> shared)
        : SharedBytes(std::move(shared)),
          MemoryStream(BufferSource(bytes ? bytes->data() : nullptr, bytes ? bytes->size() : 0)) {}
};

} // namespace

BufferSource::BufferSource(const char* data, std::size_t size)
    : data_(data), size_(static_cast<std::int64_t>(
                       std::min<std::uint64_t>(size, std::numeric_limits<std::int64_t>::max()))) {}

std::streamsize BufferSource::read(char* destination, std::streamsize count) {
    // Boost.Iostreams takes -1 as the end of the data.
    if (position_ >= size_) {
        return -1;
    }
    // With size 10 and position 8, a request for 4 bytes delivers 2 and the next call returns -1.
    // A negative count is treated as 0.
    const std::int64_t delivered =
        std::min<std::int64_t>(std::max<std::streamsize>(count, 0), size_ - position_);
    if (delivered > 0) {
        std::memcpy(destination, data_ + position_, static_cast<std::size_t>(delivered));
    }
    position_ += delivered;
    return static_cast<std::streamsize>(delivered);
}

std::streampos BufferSource::seek(boost::iostreams::stream_offset offset,
                                  std::ios_base::seekdir direction) {
    // The direction only picks the starting point of the move; any other value leaves the position
    // as it is. The result is the absolute position.
    if (direction == std::ios_base::beg) {
        position_ = clampedMove(0, offset, 0, size_);
    } else if (direction == std::ios_base::cur) {
        position_ = clampedMove(position_, offset, 0, size_);
    } else if (direction == std::ios_base::end) {
        position_ = clampedMove(size_, offset, 0, size_);
    }
    return boost::iostreams::offset_to_position(position_);
}

std::unique_ptr<std::istream> openMemoryStream(const char* data, std::size_t size) {
    return std::make_unique<MemoryStream>(BufferSource(data, size));
}

std::unique_ptr<std::istream>
openSharedMemoryStream(std::shared_ptr<const std::vector<char>> bytes) {
    return std::make_unique<SharedMemoryStream>(std::move(bytes));
}

} // namespace Kyar
