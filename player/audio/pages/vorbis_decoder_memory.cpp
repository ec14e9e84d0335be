#include "player/audio/pages/vorbis_decoder_memory.h"

#include "player/audio/pages/vorbis_bit_reader.h"

#include <algorithm>

namespace Kyed::VorbisDecoderMemory {

namespace {

// Sizes of the decoder's structures on a 64-bit system.
constexpr std::uint64_t codecSetupSize = 5304; // books, floors, residues, mappings and modes
// A link's info, comment, offsets, serial number and lengths in the decoder's lists (124 bytes),
// counted as 128 so that every figure is a multiple of 16.
constexpr std::uint64_t linkListsSize = 128;
constexpr std::uint64_t staticCodebookSize = 64;
constexpr std::uint64_t decodeCodebookSize = 96;
constexpr std::uint64_t floor0Size = 104;
constexpr std::uint64_t floor1Size = 1096;
constexpr std::uint64_t residueSize = 2336;
constexpr std::uint64_t mappingSize = 3216;
constexpr std::uint64_t modeSize = 16;
constexpr std::uint64_t mappingLookupSize = 64;
constexpr std::uint64_t floor0LookupSize = 40;
constexpr std::uint64_t floor1LookupSize = 784;
constexpr std::uint64_t residueLookupSize = 64;
// Half the longest block the identification header allows.
constexpr std::uint64_t longestHalfBlock = 4096;

} // namespace

std::uint64_t allocation(std::uint64_t size) {
    return (size + 15) / 16 * 16 + 16;
}

std::uint64_t link() {
    return allocation(codecSetupSize) + linkListsSize;
}

std::uint64_t codebook(std::uint32_t dimensions, std::uint32_t entries, std::uint64_t used,
                       int lookupType, std::uint64_t values) {
    // As read: the book, a long for each entry's code length and for each lookup value.
    std::uint64_t bytes = allocation(staticCodebookSize) + allocation(8 * std::uint64_t(entries));
    if (lookupType != 0) {
        bytes += allocation(8 * values);
    }
    // Decode tables: the book in the link's array of books; the codes while they are made, then
    // each used entry's code, entry number and length; the first-lookup table of 2^5 to 2^8
    // words; for a book with values, each used entry's vector and, while it is made, the
    // vector's binary points.
    bytes += decodeCodebookSize;
    if (used != 0) {
        const unsigned firstTableBits =
            std::clamp(static_cast<int>(vorbisBitCount(used)) - 4, 5, 8);
        bytes += 3 * allocation(4 * used) + allocation(used) +
                 allocation(std::uint64_t(4) << firstTableBits);
        if (lookupType != 0) {
            bytes += 2 * allocation(4 * used * dimensions);
        }
    }
    return bytes;
}

std::uint64_t floorSetup(int type) {
    return allocation(type == 0 ? floor0Size : floor1Size);
}

std::uint64_t residueSetup() {
    return allocation(residueSize);
}

std::uint64_t mappingSetup() {
    return allocation(mappingSize);
}

std::uint64_t modeSetup() {
    return allocation(modeSize);
}

std::uint64_t modeLookup(std::uint32_t submaps) {
    // The mapping's look-up, its arrays of floor and residue look-ups and functions, and the
    // mode's place in the decoder's array of modes (8 bytes, counted as 16).
    return allocation(mappingLookupSize) + 4 * allocation(8 * std::uint64_t(submaps)) + 16;
}

std::uint64_t floorLookup(int type, std::uint32_t barkMapSize) {
    if (type != 0) {
        return allocation(floor1LookupSize);
    }
    return allocation(floor0LookupSize) + allocation(4 * (longestHalfBlock + 1)) +
           allocation(4 * std::uint64_t(barkMapSize));
}

std::uint64_t residueLookup(std::uint32_t classifications, std::uint64_t stageBooks,
                            std::uint64_t decodeTables, std::uint32_t classbookDimensions) {
    // The stage books' arrays, one for each classification that has stages: an array of s stages
    // takes at most 16 s + 16 bytes.
    return allocation(residueLookupSize) + allocation(8 * std::uint64_t(classifications)) +
           16 * (stageBooks + classifications) + allocation(8 * decodeTables) +
           decodeTables * allocation(4 * std::uint64_t(classbookDimensions));
}

} // namespace Kyed::VorbisDecoderMemory
