/*
 * Compares the decoder's link table with the scanned one, in order, and throws on any difference.
 */
#include "player/audio/decoding/vorbis_scanned_links.h"

#include <stdexcept>

namespace Kyed {

void requireTheScannedLinks(const OggVorbis_File& file, const std::vector<VorbisLink>& links) {
    // The sign is tested before the cast, and equal counts keep the loop's index inside both
    // tables.
    bool same = file.links >= 0 && static_cast<std::size_t>(file.links) == links.size();
    for (std::size_t i = 0; same && i < links.size(); ++i) {
        same = file.offsets[i] >= 0 &&
               static_cast<std::uint64_t>(file.offsets[i]) == links[i].offset &&
               file.serialnos[i] == links[i].serial;
    }
    if (!same) {
        throw std::runtime_error(
            "vorbis: Invalid Ogg data: the decoder finds other links than the pages hold");
    }
}

} // namespace Kyed
