#pragma once
// Checks the header packets of a Vorbis stream before the decoder sees them. The integer decoder
// trusts more of the setup header than it verifies: a codebook whose code lengths do not form a
// complete prefix code fails its set-up once and is then left unbuilt when decoding asks again,
// and several fields it divides by or indexes with (a codebook's dimension, a residue's partition
// scheme, a floor's points, the numbers of books, floors, residues and mappings) are used as they
// come. Music whose setup the decoder could not use safely is refused with one of these checks'
// texts instead.
//
// The parse also records where some fields lie (bit positions from the packet's first bit), which
// is what a tool that edits a setup header needs to find them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Kyed {

struct VorbisIdentification {
    int channels = 0;
    std::uint32_t rate = 0;
};

struct VorbisCodebookLayout {
    std::size_t startBit = 0; // the sync pattern; the dimension follows 24 bits later
    std::uint32_t dimensions = 0;
    std::uint32_t entries = 0;
    bool ordered = false;
    bool sparse = false;
    std::size_t lookupTypeBit = 0;
    int lookupType = 0;
    std::size_t valuesBit = 0; // the lookup values (types 1 and 2), up to endBit
    std::size_t endBit = 0;
};

struct VorbisResidueLayout {
    std::size_t typeBit = 0;
    int type = 0;
    std::uint32_t partitionSize = 0;
    int classbook = 0;
    std::vector<int> books; // the stage books of every classification, in header order
};

struct VorbisSetupLayout {
    std::vector<VorbisCodebookLayout> codebooks;
    std::vector<VorbisResidueLayout> residues;
};

// Nothing when the packet is not a Vorbis identification header. Throws std::runtime_error
// ("vorbis: Invalid Vorbis identification header: ...") for one whose fields the decoder cannot
// use.
std::optional<VorbisIdentification> readVorbisIdentification(const unsigned char* packet,
                                                             std::size_t size);

// Reads and checks a setup header packet of a stream of the given channels; throws
// std::runtime_error ("vorbis: Invalid Vorbis setup header: <what and where>") when it is damaged.
VorbisSetupLayout readVorbisSetup(const unsigned char* packet, std::size_t size, int channels);

} // namespace Kyed
