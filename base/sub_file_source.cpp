/*
 * Presents a window of a shared stream as a source with its own positions. The constructor fixes
 * the window in absolute stream offsets, and seek moves the stream and position_ together. A read
 * does not reposition the stream first, so it relies on the two being in step.
 */
#include "base/sub_file_source.h"

#include "base/clamped_move.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Kyar {

SubFileSource::SubFileSource(std::shared_ptr<std::istream> stream, std::uint64_t length)
    : stream_(std::move(stream)) {
    const std::streamoff start = stream_ ? std::streamoff(stream_->tellg()) : -1;
    if (start < 0) {
        return; // an empty range: nothing can be read from a stream without a position
    }
    constexpr auto maxOffset = std::numeric_limits<std::int64_t>::max();
    start_ = start;
    // Capping the length keeps the sum from overflowing: with start 100, at most the largest int64
    // value minus 100 is added.
    end_ = start + static_cast<std::int64_t>(std::min<std::uint64_t>(
                       length, static_cast<std::uint64_t>(maxOffset - start)));
    position_ = start_;
}

std::streamsize SubFileSource::read(char* destination, std::streamsize count) {
    if (position_ >= end_ || !stream_ || !stream_->good()) {
        return -1;
    }
    // A negative count is treated as 0, and a zero-byte read before the end returns 0, not -1.
    const std::streamsize wanted =
        std::min<std::int64_t>(std::max<std::streamsize>(count, 0), end_ - position_);
    stream_->read(destination, wanted);
    const std::streamsize delivered = stream_->gcount();
    position_ += delivered;
    return delivered > 0 || wanted == 0 ? delivered : -1;
}

std::streampos SubFileSource::seek(boost::iostreams::stream_offset offset,
                                   std::ios_base::seekdir direction) {
    std::int64_t target = position_;
    if (direction == std::ios_base::beg) {
        target = clampedMove(start_, offset, start_, end_);
    } else if (direction == std::ios_base::cur) {
        target = clampedMove(position_, offset, start_, end_);
    } else if (direction == std::ios_base::end) {
        // In a window from 100 to 150, offset -10 gives target 140, returned as 40.
        target = clampedMove(end_, offset, start_, end_);
    }
    if (!stream_) {
        return boost::iostreams::offset_to_position(-1);
    }
    // A read that ended early leaves the stream failed; a seek starts afresh.
    stream_->clear();
    stream_->seekg(target);
    if (!stream_->good()) {
        return boost::iostreams::offset_to_position(-1);
    }
    // Updated only once the stream has moved, so a failed seek keeps the old position.
    position_ = target;
    return boost::iostreams::offset_to_position(position_ - start_);
}

} // namespace Kyar
