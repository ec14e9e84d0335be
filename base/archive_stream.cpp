#include "base/archive_stream.h"

#include "base/archive_format/archive_layout.h"
#include "base/archive_format/rolling_swizzle_filter.h"
#include "base/sub_file_source.h"

#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <utility>

namespace Kyar {

namespace {

// zlib's automatic header detection: 15 window bits (32 KiB), plus 32 to accept both a zlib and a
// gzip header. Boost hands the value to inflateInit2 unchanged.
constexpr int zlibOrGzipWindowBits = 15 + 32;

boost::iostreams::zlib_decompressor makeInflater() {
    boost::iostreams::zlib_params params;
    params.window_bits = zlibOrGzipWindowBits;
    params.noheader = false;
    return boost::iostreams::zlib_decompressor(params, archiveBlockSize);
}

} // namespace

std::unique_ptr<std::istream> openRangeStream(std::shared_ptr<std::istream> archiveStream,
                                              std::uint64_t length, std::uint32_t seedLength,
                                              bool compressed) {
    constexpr auto blockSize = static_cast<std::streamsize>(archiveBlockSize);
    auto stream = std::make_unique<boost::iostreams::filtering_istream>();
    if (compressed) {
        stream->push(makeInflater(), blockSize);
    }
    stream->push(RollingSwizzleFilter(seedLength), blockSize);
    stream->push(SubFileSource(std::move(archiveStream), length), blockSize);
    return stream;
}

} // namespace Kyar
