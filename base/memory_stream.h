#pragma once

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/positioning.hpp>

#include <cstddef>
#include <cstdint>
#include <ios>
#include <istream>
#include <memory>
#include <vector>

namespace Kyar {

// A seekable Boost.Iostreams source over bytes it does not own. The owner keeps the bytes alive
// and unchanged for as long as any stream over them exists.
class BufferSource {
public:
    using char_type = char;
    struct category : boost::iostreams::input_seekable, boost::iostreams::device_tag {};

    BufferSource(const char* data, std::size_t size);

    // Copies min(count, remaining) bytes and returns that count; -1 at the end of the data.
    std::streamsize read(char* destination, std::streamsize count);

    // Moves to offset from the start, the current position or the end, clamped to [0, size].
    // Any other direction leaves the position as it is. Returns the new position.
    std::streampos seek(boost::iostreams::stream_offset offset, std::ios_base::seekdir direction);

private:
    const char* data_;
    std::int64_t size_;
    std::int64_t position_ = 0;
};

// A seekable input stream (with its own buffer) over size bytes at data, which the caller keeps
// alive and unchanged until the stream is deleted. Deleting the stream leaves the bytes alone.
std::unique_ptr<std::istream> openMemoryStream(const char* data, std::size_t size);

// A seekable input stream over bytes it shares: the stream keeps them alive itself. Null bytes give
// an empty stream.
std::unique_ptr<std::istream>
openSharedMemoryStream(std::shared_ptr<const std::vector<char>> bytes);

} // namespace Kyar
