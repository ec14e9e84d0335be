#pragma once
// What the integer Vorbis decoder allocates for the setup header of one link, in bytes, as its
// source builds it on a 64-bit system: each figure is the size of the decoder's own structure or
// array, and every allocation counts with the heap's bookkeeping (the size rounded up to 16 bytes
// with 16 added).
//
// The decoder keeps three kinds of memory for a link:
// - From the open on, for every link of the data: the setup as read (its codebooks' code lengths
//   and lookup values one long each, and fixed structures for each floor, residue, mapping and
//   mode).
// - From the first sample decoded in the link to the close: the codebooks' decode tables (a code,
//   an entry number and a length for each used entry, a vector for each used entry of a book with
//   values, a first-lookup table).
// - While the link is decoded: a look-up for every submap of every mode, holding the submap's
//   floor and residue set-up (a residue's holds one table for each of classifications^dimension
//   classbook entries).
// The models below count all three, and the decoder's buffers while each is built, which bounds
// what a link costs whichever of them exist at once.

#include <cstdint>

namespace Kyed::VorbisDecoderMemory {

// The heap bytes of an allocation of size bytes.
std::uint64_t allocation(std::uint64_t size);

// The fixed structures of a link (its codec setup, its place in the decoder's lists of links).
std::uint64_t link();

// A codebook of dimensions x entries, used of them used (with a code), of the lookup type (0, 1
// or 2) with values lookup values: as read and with its decode tables.
std::uint64_t codebook(std::uint32_t dimensions, std::uint32_t entries, std::uint64_t used,
                       int lookupType, std::uint64_t values);

// The structures read for a floor of the type (0 or 1), a residue, a mapping and a mode.
std::uint64_t floorSetup(int type);
std::uint64_t residueSetup();
std::uint64_t mappingSetup();
std::uint64_t modeSetup();

// The look-up of a mode whose mapping has submaps submaps, without the submaps' floors and
// residues.
std::uint64_t modeLookup(std::uint32_t submaps);
// A floor's look-up for one submap of a mode: type 0 holds a table of the bark map size and one
// of half the longest block.
std::uint64_t floorLookup(int type, std::uint32_t barkMapSize);
// A residue's look-up for one submap of a mode: a table of classbookDimensions classifications
// for each of decodeTables classbook entries, and the stage books of each classification
// (stageBooks: the number of stages up to the last one used, summed over the classifications).
std::uint64_t residueLookup(std::uint32_t classifications, std::uint64_t stageBooks,
                            std::uint64_t decodeTables, std::uint32_t classbookDimensions);

} // namespace Kyed::VorbisDecoderMemory
