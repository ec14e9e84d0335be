#pragma once
// Tells whether the audio packets of a Vorbis stream fit its setup: read as the decoder reads them
// (each channel's floor, then the residues, with the setup's books), a packet that fits ends no
// earlier than the decoder's reading and names only modes and classifications the setup has.
// Packets made with another setup (music that ffmpeg's concat demuxer joins from files of other
// qualities: the headers of the first, the packets of both) decode with codes of other lengths and
// run past their end, or name what the setup lacks; the decoder then drops them or stops reading
// them, and plays near silence without a word.
//
// A stream is not judged (no packet runs past its end) when its setup has a floor of type 0, or a
// book the check cannot read (of more than VorbisPacketLayout::keptEntries entries, or of a single
// code, which decoders read differently).

#include "player/audio/pages/vorbis_setup_check.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kyed {

class VorbisBitReader;

class VorbisPacketCheck {
public:
    explicit VorbisPacketCheck(const VorbisPacketLayout& layout);

    // Whether the audio packet does not fit the setup, read as the decoder reads it: it runs past
    // its end, names a mode the setup lacks, or a residue classification beyond its book's (the
    // decoder drops the packet, or stops reading it, there). A packet the decoder drops before
    // its mode (a header, or one that ends first) is not judged.
    bool doesNotFit(const unsigned char* packet, std::size_t size);

private:
    // A book's codes as a binary tree (each node's two children: 0 for none; a negative number n
    // for the entry -n - 1; else the child node's index), and a table of its first tableBits bits:
    // for each pattern of them (the first read the lowest), the code's length (1 to tableBits)
    // and entry, or length 0 and the node those bits reach (lengthBits bits, then the rest).
    struct Book {
        static constexpr unsigned lengthBits = 5;
        std::vector<std::int32_t> tree;
        unsigned tableBits = 0;
        std::vector<std::uint32_t> table;
    };
    static bool buildTree(const std::vector<std::uint8_t>& lengths,
                          std::vector<std::int32_t>& tree);
    static void buildTable(Book& book);
    static int readCode(const Book& book, VorbisBitReader& in);
    bool readable(std::size_t book) const;
    // Each reads its part of the packet: false when it does not fit (the packet ends first, or a
    // residue classification lies beyond its book's).
    bool readFloor(const VorbisFloor1Layout& floor, VorbisBitReader& in, bool& sounds) const;
    bool readResidue(const VorbisPacketLayout::Residue& residue, std::uint32_t block,
                     std::uint32_t channels, VorbisBitReader& in);

    VorbisPacketLayout layout_;
    bool judged_ = true;
    std::vector<Book> books_; // their trees empty for books it cannot read
    // Per packet, sized once: whether each channel sounds, and the classification of each
    // partition of a residue.
    std::vector<bool> sounds_;
    std::vector<std::uint8_t> classes_;
};

} // namespace Kyed
