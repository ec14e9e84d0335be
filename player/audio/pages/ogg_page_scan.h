#pragma once
// Walks the pages of Ogg data in one pass and tells whether the data is whole: pages one after the
// other from its first byte to its last, each with its checksum right and each the next page of
// its own stream (or the first of a new one, as the links of a chain and the streams multiplexed
// in a link begin), and nothing between, before or after them. The Vorbis decoder's seek search
// can act on a page whose bytes it has meanwhile overwritten when pages are missing or overlap,
// and lands beyond the sample it was asked for when a stream's page numbers jump, which damaged
// files make possible; the decoder seeks such data by decoding instead (see VorbisDecoder).
//
// Every page found, in whole data or not, goes to the visitor, if one is given, with the offset of
// its first byte, so that one read of the data serves whatever else looks at its pages. Throws
// std::runtime_error("vorbis: out of memory") when the page finder cannot grow its buffer, one of
// the texts of OggHiddenPageSearch for a page hidden inside another (whole or not, such data is
// not read as the decoder reads it), and what the visitor throws.
//
// What the walk finds wrong goes to findings, when given.

#include "player/audio/pages/ogg_page_findings.h"

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>

namespace Kyed {

using OggPageVisitor = std::function<void(ogg_page&, std::uint64_t offset)>;

bool oggPagesAreWhole(const char* bytes, std::size_t size, const OggPageVisitor& visit = {},
                      OggPageFindings* findings = nullptr);
// Reads the stream to its end; the caller moves it back where it wants.
bool oggPagesAreWhole(std::istream& stream, const OggPageVisitor& visit = {},
                      OggPageFindings* findings = nullptr);

} // namespace Kyed
