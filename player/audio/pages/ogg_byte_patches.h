#pragma once
// Bytes of Ogg data that the decoder reads otherwise than the file holds them, so that it reads
// the data as ordinary tools do: a link that begins again with the serial number of a stream before
// it (files joined with `cat`) is given a serial number of its own, a stream whose granule
// positions start below zero (an ffmpeg copy shifted back) is counted from above zero, and a stray
// page (of a stream that has not begun, or flagged as a stream's first in its middle) is taken out
// of the decoder's sight by breaking its capture pattern. A patch replaces a page's capture pattern
// or the header fields from its granule position to its checksum; the check of the data finds them
// (checkVorbisData), and the decoder's data sources apply them as they read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kyed {

struct OggBytePatch {
    // The header's granule position, serial number, page number and checksum.
    static constexpr std::size_t headerFieldsOffset = 6;
    static constexpr std::size_t headerFieldsBytes = 20;

    std::uint64_t offset = 0;
    std::size_t size = 0; // of bytes used
    std::array<char, headerFieldsBytes> bytes{};
};

// Patches in the order of their offsets, none overlapping another.
using OggBytePatches = std::vector<OggBytePatch>;

// Applies the patches to the size bytes at data, which lie from offset start of the Ogg data on.
void applyOggBytePatches(const OggBytePatches& patches, std::uint64_t start, char* data,
                         std::size_t size);

} // namespace Kyed
