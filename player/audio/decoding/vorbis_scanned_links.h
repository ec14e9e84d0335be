#pragma once

#include "player/audio/pages/vorbis_header_scan.h"

#include <tremor/ivorbisfile.h>

#include <vector>

namespace Kyed {

// The decoder's open finds the links of a chain with a search of its own, which lands at offsets
// the scan never reads from; it must have found those the scan checked (the same number, each at
// the same offset with the same serial number), or it may hold headers no check has read. Throws
// std::runtime_error("vorbis: Invalid Ogg data: the decoder finds other links than the pages
// hold") otherwise.
void requireTheScannedLinks(const OggVorbis_File& file, const std::vector<VorbisLink>& links);

} // namespace Kyed
