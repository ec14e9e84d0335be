#pragma once

#include <cstdint>
#include <istream>
#include <memory>

namespace Kyar {

// A stream over the length bytes that follow archiveStream's current position: descrambled
// (seeded from seedLength) and, when compressed, inflated from a zlib or gzip stream (the kind is
// detected from its header). The archive is read, and inflated, in blocks of
// archiveBlockSize bytes.
//
// The returned stream shares archiveStream, which nothing else may move afterwards. A stream over
// stored bytes can seek within the range; a seek on a compressed one fails that stream. Damaged
// compressed data ends the stream early with its fail state set.
std::unique_ptr<std::istream> openRangeStream(std::shared_ptr<std::istream> archiveStream,
                                              std::uint64_t length, std::uint32_t seedLength,
                                              bool compressed);

} // namespace Kyar
