#pragma once

#include "base/archive_format/swizzle.h"

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/operations.hpp>
#include <boost/iostreams/positioning.hpp>

#include <cstdint>
#include <ios>

namespace Kyar {

// A Boost.Iostreams input filter that turns the stored bytes of a scrambled range back into the
// original bytes (the format's constants are in swizzle.h). It transforms whole blocks as they pass
// and buffers nothing itself.
//
// Seeks are passed to the source below; afterwards the rolling count is set from the position the
// source reports, so a seekable range can be read from any point.
class RollingSwizzleFilter {
public:
    using char_type = char;
    struct category : boost::iostreams::input_seekable,
                      boost::iostreams::filter_tag,
                      boost::iostreams::multichar_tag {};

    // seedLength: the length that seeds the range (see swizzle.h).
    explicit RollingSwizzleFilter(std::uint32_t seedLength)
        : base_(Swizzle::baseFor(seedLength)), count_(base_) {}

    template <typename Source>
    std::streamsize read(Source& source, char* destination, std::streamsize count) {
        const std::streamsize delivered = boost::iostreams::read(source, destination, count);
        if (delivered > 0) {
            Swizzle::unscramble(destination, static_cast<std::size_t>(delivered), count_);
            count_ += static_cast<std::uint32_t>(delivered);
        }
        return delivered;
    }

    template <typename Device>
    std::streampos seek(Device& device, boost::iostreams::stream_offset offset,
                        std::ios_base::seekdir direction) {
        const std::streampos position =
            boost::iostreams::seek(device, offset, direction, std::ios_base::in);
        const boost::iostreams::stream_offset reached =
            boost::iostreams::position_to_offset(position);
        if (reached >= 0) {
            count_ = base_ + static_cast<std::uint32_t>(reached);
        }
        return position;
    }

private:
    std::uint32_t base_;
    std::uint32_t count_; // the rolling count of the next byte
};

} // namespace Kyar
