#include "player/audio/pages/ogg_byte_patches.h"

#include <algorithm>

namespace Kyed {

void applyOggBytePatches(const OggBytePatches& patches, std::uint64_t start, char* data,
                         std::size_t size) {
    const std::uint64_t end = start + size;
    // The first patch that may reach into the bytes (patches lie in order, one to a page at most).
    auto patch = std::lower_bound(
        patches.begin(), patches.end(), start,
        [](const OggBytePatch& p, std::uint64_t at) { return p.offset + p.size <= at; });
    for (; patch != patches.end() && patch->offset < end; ++patch) {
        for (std::size_t i = 0; i < patch->size; ++i) {
            const std::uint64_t at = patch->offset + i;
            if (at >= start && at < end) {
                data[at - start] = patch->bytes[i];
            }
        }
    }
}

} // namespace Kyed
