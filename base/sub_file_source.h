#pragma once

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/positioning.hpp>

#include <cstdint>
#include <ios>
#include <istream>
#include <memory>

namespace Kyar {

// A seekable Boost.Iostreams source over a byte range of another stream: the length bytes that
// follow the stream's position when the source is made. Copies share the stream, which nothing
// else may move while the source is in use (the source keeps its own position).
class SubFileSource {
public:
    using char_type = char;
    struct category : boost::iostreams::input_seekable, boost::iostreams::device_tag {};

    SubFileSource(std::shared_ptr<std::istream> stream, std::uint64_t length);

    // Up to count bytes of what remains of the range; -1 at its end or once the stream has failed.
    std::streamsize read(char* destination, std::streamsize count);

    // Moves to offset from the range's start, the current position or the range's end, clamped into
    // the range. Returns the new position relative to the start, or -1 when the stream cannot move.
    std::streampos seek(boost::iostreams::stream_offset offset, std::ios_base::seekdir direction);

private:
    std::shared_ptr<std::istream> stream_;
    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
    std::int64_t position_ = 0; // absolute, within [start_, end_]
};

} // namespace Kyar
