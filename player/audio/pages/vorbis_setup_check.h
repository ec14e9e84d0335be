#pragma once
// Checks the header packets of a Vorbis stream before the decoder sees them. The integer decoder
// trusts more of the setup header than it verifies: a codebook whose code lengths do not form a
// complete prefix code fails its set-up once and is then left unbuilt when decoding asks again,
// and several fields it divides by or indexes with (a codebook's dimension, a residue's partition
// scheme, a floor's points, the numbers of books, floors, residues and mappings) are used as they
// come. Music whose setup the decoder could not use safely is refused with one of these checks'
// texts instead.
//
// A book's values are shifted to a binary point of their own and then to the one a floor or residue
// decodes at (vorbis_value_points.h): the check refuses a book whose values a shift of 32 bits or
// more would take there.
//
// The check also bounds what the decoder builds from a setup (see vorbis_decoder_memory.h): the
// entries of a codebook, the tables a residue's classbook makes for each mode and submap, the
// memory of a link's codebooks and of its whole setup, and (VorbisHeaderMemoryTotal) of the setups
// and comments of all links of the data, which the decoder keeps from the open on. The limits lie far above
// what encoders write.
//
// The parse also records where some fields lie (bit positions from the packet's first bit), which
// is what a tool that edits a setup header needs to find them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Kyed {

struct VorbisIdentification {
    int channels = 0;
    std::uint32_t rate = 0;
    // The samples of the short and the long block (powers of two).
    std::uint32_t shortBlock = 0;
    std::uint32_t longBlock = 0;
};

struct VorbisCodebookLayout {
    std::size_t startBit = 0; // the sync pattern; the dimension follows 24 bits later
    std::uint32_t dimensions = 0;
    std::uint32_t entries = 0;
    std::uint64_t used = 0; // entries with a code
    bool ordered = false;
    bool sparse = false;
    std::size_t lookupTypeBit = 0;
    int lookupType = 0;
    std::uint64_t values = 0; // lookup values (types 1 and 2)
    // Of types 1 and 2: the minimum value and delta (Vorbis floats, from lookupTypeBit + 4 on),
    // the bits of each lookup value, whether the values add up over the dimensions.
    std::uint32_t minimum = 0;
    std::uint32_t delta = 0;
    unsigned valueBits = 0;
    bool sequence = false;
    std::size_t valuesBit = 0; // the lookup values (types 1 and 2), up to endBit
    std::size_t endBit = 0;
    // Of types 1 and 2: the binary point of the decoder's fixed-point values (vorbis_value_points.h).
    int binaryPoint = 0;
};

struct VorbisResidueLayout {
    std::size_t typeBit = 0;
    int type = 0;
    std::uint32_t partitionSize = 0;
    std::uint32_t classifications = 0;
    int classbook = 0;
    std::vector<int> books;         // the stage books of every classification, in header order
    std::uint64_t stageBooks = 0;   // the stages up to the last one used, over the classifications
    std::uint64_t decodeTables = 0; // classifications^dimension of the classbook
};

// What the decoder reads of an audio packet (see VorbisPacketCheck): each mode's block flag and
// mapping; each mapping's submap of each channel, its coupling steps and each submap's floor and
// residue; the floors (their partitions and classes, for floors of type 1) and residues (their
// range, partitions and books of each classification and stage); and the code lengths of the books
// of at most VorbisPacketLayout::keptEntries entries (0 for an entry without a code).
struct VorbisFloor1Layout {
    struct Class {
        std::uint32_t dimensions = 0;
        std::uint32_t subclassBits = 0;
        std::uint32_t book = 0;        // when subclassBits is not 0
        std::array<int, 8> subbooks{}; // -1: none
    };
    std::vector<std::uint32_t> partitionClasses;
    std::vector<Class> classes;
    std::uint32_t multiplier = 1;
};

struct VorbisPacketLayout {
    static constexpr std::uint32_t keptEntries = 8192;

    struct Mode {
        bool longBlock = false;
        std::uint32_t mapping = 0;
    };
    struct Mapping {
        std::vector<std::uint32_t> channelSubmaps;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> couplings; // magnitude, angle
        std::vector<std::uint32_t> submapFloors;
        std::vector<std::uint32_t> submapResidues;
    };
    struct Residue {
        int type = 0;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        std::uint32_t partitionSize = 0;
        std::uint32_t classbook = 0;
        std::vector<std::array<int, 8>> stageBooks; // of each classification; -1: none
    };
    std::uint32_t shortBlock = 0;
    std::uint32_t longBlock = 0;
    std::vector<Mode> modes;
    std::vector<Mapping> mappings;
    std::vector<std::optional<VorbisFloor1Layout>> floors; // nothing for a floor of type 0
    std::vector<Residue> residues;
    std::vector<std::uint32_t> bookDimensions;
    std::vector<std::vector<std::uint8_t>> codeLengths; // of each book; empty when not kept
};

struct VorbisSetupLayout {
    std::vector<VorbisCodebookLayout> codebooks;
    std::vector<VorbisResidueLayout> residues;
    VorbisPacketLayout packets;
    // The bytes the decoder allocates for this setup (vorbis_decoder_memory.h).
    std::uint64_t decoderBytes = 0;
};

// The limits of the check. libvorbis (every quality, 1-8 channels, 8-96 kHz, managed bit rates) and
// ffmpeg's own encoder write at most 6,561 entries a book, 200 decode tables a residue over its
// modes and submaps, 1.1 MB of codebooks and 1.2 MB of setup a link in the decoder.
struct VorbisSetupLimits {
    // Entries of one codebook (the decoder reads a long for each).
    static constexpr std::uint32_t codebookEntries = 1 << 16;
    // Tables the classbook of one residue makes, over the modes and submaps that use it.
    static constexpr std::uint64_t residueDecodeTables = 1 << 14;
    // Bytes of the codebooks of one link, and of the link's whole setup, in the decoder.
    static constexpr std::uint64_t codebookBytes = std::uint64_t(16) << 20;
    static constexpr std::uint64_t setupBytes = std::uint64_t(32) << 20;
    // What the decoder may take in all: what it keeps of every link's headers, and the buffers of
    // the link it decodes (at most 17 MB: 255 channels of 8,192-sample blocks, twice).
    static constexpr std::uint64_t decoderBytes = std::uint64_t(256) << 20;
    static constexpr std::uint64_t linkBuffersBytes = std::uint64_t(32) << 20;
    // Bytes of the setups and comments of all links of the data together: 1,100 of oggenc's links
    // of 44.1 kHz stereo at quality 10 (203 KB each), 400 of 48 kHz six channels at quality 2
    // (567 KB each), 190 of the largest setups encoders write (1.15 MB).
    static constexpr std::uint64_t allHeadersBytes = decoderBytes - linkBuffersBytes;
    // Links of a chain (vorbis_header_scan.h). The decoder's open walks them recursively, a frame
    // of its stack for each: 320 bytes (Debian's library, and the Windows build), 800 under
    // AddressSanitizer, so that this many take at most 400 KB of a 1 MB stack. Within the memory
    // limits above, links of libvorbis's smallest setup make at most 458 links and ffmpeg's 358;
    // links of the smallest setups the check takes would make 4,750.
    static constexpr std::size_t links = 500;
};

// Nothing when the packet is not a Vorbis identification header. Throws std::runtime_error
// ("vorbis: Invalid Vorbis identification header: ...") for one whose fields the decoder cannot
// use.
std::optional<VorbisIdentification> readVorbisIdentification(const unsigned char* packet,
                                                             std::size_t size);

// Reads and checks a setup header packet of a stream of the given channels; throws
// std::runtime_error ("vorbis: Invalid Vorbis setup header: <what and where>") when it is damaged.
VorbisSetupLayout readVorbisSetup(const unsigned char* packet, std::size_t size, int channels);
// The same, with the block sizes of the stream's identification header kept in the layout's
// packets.
VorbisSetupLayout readVorbisSetup(const unsigned char* packet, std::size_t size,
                                  const VorbisIdentification& identification);

// Adds up the decoder's bytes for the comment and setup headers of the links of one data, in the
// order they come (a link's comment, then its setup); throws std::runtime_error ("vorbis: Invalid
// Vorbis setup header: link <n>: ...") once they exceed VorbisSetupLimits::allHeadersBytes.
class VorbisHeaderMemoryTotal {
public:
    // A comment header packet: the decoder keeps its vendor and each comment in an allocation of
    // its own, as far as the packet holds them.
    void addComment(const unsigned char* packet, std::size_t size);
    void add(const VorbisSetupLayout& setup);

private:
    void add(std::uint64_t bytes);

    std::uint64_t bytes_ = 0;
    std::size_t links_ = 0;
};

} // namespace Kyed
