#pragma once
// Whether Ogg data is whole: pages one after the other from its first byte to its last, each with
// its checksum right and each the next page of its stream (or the first of a new one, as the links
// of a chain begin), and nothing between, before or after them. The Vorbis decoder's seek search
// can act on a page whose bytes it has meanwhile overwritten when pages are missing or overlap,
// and lands beyond the sample it was asked for when a stream's page numbers jump, which damaged
// files make possible; the decoder seeks such data by decoding instead (see VorbisDecoder).

#include <cstddef>
#include <istream>

namespace Kyed {

bool oggPagesAreWhole(const char* bytes, std::size_t size);
// Reads the stream to its end (or to its first fault); the caller moves it back where it wants.
bool oggPagesAreWhole(std::istream& stream);

} // namespace Kyed
