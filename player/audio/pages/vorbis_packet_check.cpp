/*
 * Decides whether a Vorbis audio packet could have been made with a given setup by walking through
 * its bits as a decoder would, without producing sound. The constructor turns each codebook's code
 * lengths into a binary tree and a lookup table, and notes whether the floors and residues use
 * only books that can be read. After that, doesNotFit takes one packet at a time: header bits,
 * then a floor for each channel, then the residues, with every code going through readCode. The
 * channel flags and partition classes are scratch members rewritten for each packet, so one object
 * must not check two packets at once.
 */
#include "player/audio/pages/vorbis_packet_check.h"

#include "player/audio/pages/vorbis_bit_reader.h"

#include <algorithm>
#include <array>

namespace Kyed {

namespace {

// The bits of a floor's first two values, by its multiplier (1 to 4): those of the largest value
// of its range (255, 127, 85, 63).
constexpr std::array<unsigned, 4> rangeBits = {8, 7, 7, 6};

// The bits a book's table covers at the most (a table of 256 patterns).
constexpr unsigned maxTableBits = 8;

// The number of stages a classification's cascade reaches (the highest with a book).
std::uint32_t stagesOf(const std::array<int, 8>& books) {
    std::uint32_t stages = 0;
    for (std::uint32_t stage = 0; stage < books.size(); ++stage) {
        // Gaps count: a cascade with books only at stages 1 and 3 gives 4, because the stages are
        // read in order and one without a book is passed over.
        stages = books[stage] >= 0 ? stage + 1 : stages;
    }
    return stages;
}

} // namespace

// The checks below only ever turn judged_ off. One floor without a layout, or one needed book
// without a tree, stops doesNotFit from judging any packet, since the reading would lose its place
// at that point. A book that no floor or residue names may be unreadable without harm.
VorbisPacketCheck::VorbisPacketCheck(const VorbisPacketLayout& layout)
    : layout_(layout), books_(layout.codeLengths.size()) {
    std::size_t channels = 0;
    for (const VorbisPacketLayout::Mapping& mapping : layout_.mappings) {
        channels = std::max(channels, mapping.channelSubmaps.size());
    }
    // Sized for the mapping with the most channels, so that doesNotFit can index it by channel
    // under any mode without resizing.
    sounds_.resize(channels);
    for (std::size_t book = 0; book < books_.size(); ++book) {
        if (buildTree(layout_.codeLengths[book], books_[book].tree)) {
            buildTable(books_[book]);
        }
    }
    for (const auto& floor : layout_.floors) {
        if (!floor) {
            judged_ = false;
            continue;
        }
        for (const VorbisFloor1Layout::Class& floorClass : floor->classes) {
            // With no subclass bits readFloor reads no class code, so the class's book is not
            // needed and its number is not looked at.
            judged_ = judged_ && (floorClass.subclassBits == 0 || readable(floorClass.book));
            for (std::uint32_t s = 0; s < (1u << floorClass.subclassBits); ++s) {
                const int book = floorClass.subbooks[s];
                judged_ = judged_ && (book < 0 || readable(std::size_t(book)));
            }
        }
    }
    for (const VorbisPacketLayout::Residue& residue : layout_.residues) {
        judged_ = judged_ && readable(residue.classbook);
        for (const std::array<int, 8>& books : residue.stageBooks) {
            for (const int book : books) {
                judged_ = judged_ && (book < 0 || readable(std::size_t(book)));
            }
        }
    }
}

// An empty tree marks a book that cannot be decoded: buildTree either never fills it or clears it
// when it fails.
bool VorbisPacketCheck::readable(std::size_t book) const {
    return !books_[book].tree.empty();
}

// Each slot answers for the next tableBits bits of a packet, the first bit read being the lowest
// of the pattern. A code that ends within them stores its entry above its length. A longer one
// stores the node reached above a length of 0, from which readCode goes on bit by bit.
void VorbisPacketCheck::buildTable(Book& book) {
    // A positive value in the tree is a link to another node. Without one there is only the root
    // with its two one-bit codes, and a table of one bit covers it.
    const unsigned longest =
        *std::max_element(book.tree.begin(), book.tree.end()) > 0 ? maxTableBits : 1;
    book.tableBits = longest;
    book.table.assign(std::size_t(1) << book.tableBits, 0);
    for (std::uint32_t pattern = 0; pattern < book.table.size(); ++pattern) {
        std::size_t node = 0;
        std::uint32_t slot = 0;
        for (unsigned bit = 0; bit < book.tableBits; ++bit) {
            const std::int32_t child = book.tree[2 * node + ((pattern >> bit) & 1)];
            if (child <= 0) {
                const std::uint32_t entry = child < 0 ? std::uint32_t(-child - 1) : 0;
                slot = entry << Book::lengthBits | (bit + 1);
                break;
            }
            node = static_cast<std::size_t>(child);
            slot = std::uint32_t(node) << Book::lengthBits;
        }
        book.table[pattern] = slot;
    }
}

// Reads one code of the book: its entry, or -1 when the packet ends first.
int VorbisPacketCheck::readCode(const Book& book, VorbisBitReader& in) {
    std::size_t node = 0;
    // Near the packet's end there may be fewer bits than the table wants, though a short code can
    // still fit in them. The walk then starts at the root and takes single bits, so such a code is
    // still read and only a code really cut off gives -1.
    if (in.bitsLeft() >= book.tableBits) {
        const std::uint32_t slot = book.table[in.peek(book.tableBits)];
        const unsigned length = slot & ((1u << Book::lengthBits) - 1);
        // A finished code uses up only its own length, leaving the bits peeked beyond it for the
        // next code. An unfinished one uses up all the table's bits.
        in.skip(length != 0 ? length : book.tableBits);
        if (length != 0) {
            return static_cast<int>(slot >> Book::lengthBits);
        }
        node = slot >> Book::lengthBits;
    }
    for (;;) {
        const std::uint32_t bit = in.read(1);
        if (in.exhausted()) {
            return -1;
        }
        const std::int32_t child = book.tree[2 * node + bit];
        if (child <= 0) {
            return child < 0 ? -child - 1 : 0; // (a complete prefix code has no empty branch)
        }
        node = static_cast<std::size_t>(child);
    }
}

// The codes of a book, assigned as Vorbis assigns them: to each entry in turn, the lowest code of
// its length that no code before it begins (the reference encoder's markers of the next free code
// of each length), its first bit read the most significant. A book of fewer than two codes, or not
// kept, gives no tree.
bool VorbisPacketCheck::buildTree(const std::vector<std::uint8_t>& lengths,
                                  std::vector<std::int32_t>& tree) {
    if (std::count_if(lengths.begin(), lengths.end(), [](std::uint8_t l) { return l != 0; }) < 2) {
        return false;
    }
    std::array<std::uint32_t, 33> marker{};
    // Node n has its branches at 2n and 2n + 1. A positive value is the next node, a negative one
    // is entry e kept as -e - 1, and 0 is an empty branch, which is free for that because no
    // branch leads back to the root. Lengths 1, 2, 2 give the codes 0, 10, 11 and the tree -1, 1,
    // -2, -3.
    tree.assign(2, 0);
    for (std::size_t entry = 0; entry < lengths.size(); ++entry) {
        const unsigned length = lengths[entry];
        if (length == 0) {
            continue;
        }
        const std::uint32_t code = marker[length];
        // A marker that has grown past its length means no code of that length is left: after
        // lengths 1, 2, 2 the marker for 2 stands at 4, and 4 >> 2 is 1. Length 32 is left out
        // because shifting a 32-bit value by 32 is undefined.
        if (length < 32 && (code >> length) != 0) {
            tree.clear(); // an overfull code (the setup check refuses such books)
            return false;
        }
        // Moves the markers of this length and the shorter ones past the code just taken. An even
        // marker steps to its sibling and the move goes on to the next shorter length; an odd one
        // has used up its pair, so it takes its next place from the shorter marker and the move
        // ends.
        for (unsigned j = length; j > 0; --j) {
            if ((marker[j] & 1) != 0) {
                marker[j] = j == 1 ? marker[1] + 1 : marker[j - 1] << 1;
                break;
            }
            ++marker[j];
        }
        // Longer markers that lay under the code just taken are moved out from under it, each to
        // the first code below the marker one bit shorter. The first that lay elsewhere ends the
        // loop.
        for (std::uint32_t taken = code, j = length + 1; j < 33 && (marker[j] >> 1) == taken; ++j) {
            taken = marker[j];
            marker[j] = marker[j - 1] << 1;
        }
        std::size_t node = 0;
        for (unsigned bit = length; bit-- > 0;) {
            const std::size_t branch = 2 * node + ((code >> bit) & 1);
            if (bit == 0) {
                tree[branch] = -static_cast<std::int32_t>(entry) - 1;
                break;
            }
            if (tree[branch] < 0) {
                tree.clear(); // a code that another begins: no prefix code
                return false;
            }
            if (tree[branch] == 0) {
                tree[branch] = static_cast<std::int32_t>(tree.size() / 2);
                tree.resize(tree.size() + 2, 0);
            }
            node = static_cast<std::size_t>(tree[branch]);
        }
    }
    return true;
}

// Returns false when the packet ends inside the floor, which doesNotFit reports as a misfit. A
// channel without sound has just its one flag bit and is a success, with sounds false.
bool VorbisPacketCheck::readFloor(const VorbisFloor1Layout& floor, VorbisBitReader& in,
                                  bool& sounds) const {
    sounds = in.read(1) == 1;
    if (in.exhausted()) {
        return false;
    }
    if (!sounds) {
        return true;
    }
    // Both values are skipped in one read, since only their width matters here: a multiplier of 2
    // takes 2 * 7 = 14 bits.
    in.read(2 * rangeBits[floor.multiplier - 1]);
    if (in.exhausted()) {
        return false;
    }
    for (const std::uint32_t partitionClass : floor.partitionClasses) {
        const VorbisFloor1Layout::Class& floorClass = floor.classes[partitionClass];
        int value = 0;
        if (floorClass.subclassBits != 0 && (value = readCode(books_[floorClass.book], in)) < 0) {
            return false;
        }
        const std::uint32_t subclasses = (1u << floorClass.subclassBits) - 1;
        for (std::uint32_t d = 0; d < floorClass.dimensions; ++d) {
            // The class code holds one subbook choice per dimension, lowest bits first. With 2
            // subclass bits a value of 6 chooses subbook 2, then 1, then 0. A negative book takes
            // no bits from the packet.
            const int book = floorClass.subbooks[std::uint32_t(value) & subclasses];
            value = int(std::uint32_t(value) >> floorClass.subclassBits);
            if (book >= 0 && readCode(books_[std::size_t(book)], in) < 0) {
                return false;
            }
        }
    }
    return true;
}

// A residue over channels vectors (those that sound, of types 0 and 1; all of the submap, of type
// 2, which interleaves them into one) of a block of the given samples.
bool VorbisPacketCheck::readResidue(const VorbisPacketLayout::Residue& residue, std::uint32_t block,
                                    std::uint32_t channels, VorbisBitReader& in) {
    const bool interleaved = residue.type == 2;
    // Type 2 lays its channels end to end in one vector, so a block of 2048 samples with 2
    // channels gives 2048 values, against 1024 for each vector of the other types. The residue's
    // end is cut to this, and an empty range reads nothing.
    const std::uint64_t half = interleaved ? std::uint64_t(block) * channels / 2 : block / 2;
    const std::uint64_t end = std::min<std::uint64_t>(residue.end, half);
    if (end <= residue.begin) {
        return true;
    }
    const std::uint64_t partitions = (end - residue.begin) / residue.partitionSize;
    const std::uint32_t vectors = interleaved ? 1 : channels;
    const std::uint32_t classifications = std::uint32_t(residue.stageBooks.size());
    const std::uint32_t perWord = layout_.bookDimensions[residue.classbook];
    // The number of class combinations one code can stand for: 10 classifications and a classbook
    // of 2 dimensions give 100, so entry 100 or above has no meaning.
    std::uint64_t words = 1;
    for (std::uint32_t d = 0; d < perWord; ++d) {
        words *= classifications;
    }
    std::uint32_t stages = 0;
    for (const std::array<int, 8>& books : residue.stageBooks) {
        stages = std::max(stages, stagesOf(books));
    }
    // Filled during stage 0 and used again by the later stages, which carry no classifications of
    // their own.
    classes_.assign(static_cast<std::size_t>(partitions * vectors), 0);
    for (std::uint32_t stage = 0; stage < stages; ++stage) {
        for (std::uint64_t partition = 0; partition < partitions;) {
            if (stage == 0) {
                // Each vector's classifications of the next perWord partitions, as one code.
                for (std::uint32_t v = 0; v < vectors; ++v) {
                    const int word = readCode(books_[residue.classbook], in);
                    if (word < 0) {
                        return false;
                    }
                    if (std::uint64_t(word) >= words) {
                        return false; // a classification beyond its book's: the decoder stops
                    }
                    std::uint64_t rest = std::uint64_t(word);
                    // The code is a number in base classifications whose last digit belongs to the
                    // last partition: with 10 classes and 2 partitions, 37 gives class 3 to the
                    // first and 7 to the second. Digits for partitions past the end are dropped
                    // but still divided away, so the others keep their places.
                    for (std::uint32_t k = perWord; k-- > 0;) {
                        if (partition + k < partitions) {
                            classes_[(partition + k) * vectors + v] =
                                static_cast<std::uint8_t>(rest % classifications);
                        }
                        rest /= classifications;
                    }
                }
            }
            for (std::uint32_t k = 0; k < perWord && partition < partitions; ++k, ++partition) {
                for (std::uint32_t v = 0; v < vectors; ++v) {
                    const int book = residue.stageBooks[classes_[partition * vectors + v]][stage];
                    if (book < 0) {
                        continue;
                    }
                    const std::uint32_t dimensions = layout_.bookDimensions[std::size_t(book)];
                    // A type 2 partition covers whole rows of channels only: a size of 32 over 3
                    // channels gives 30 values.
                    const std::uint64_t values =
                        interleaved ? std::uint64_t(residue.partitionSize / channels) * channels
                                    : residue.partitionSize;
                    // Type 0 rounds down and the others round up: 32 values with a book of 5
                    // dimensions take 6 codes in type 0 and 7 in types 1 and 2.
                    const std::uint64_t codes = residue.type == 0
                                                    ? values / dimensions
                                                    : (values + dimensions - 1) / dimensions;
                    for (std::uint64_t c = 0; c < codes; ++c) {
                        if (readCode(books_[std::size_t(book)], in) < 0) {
                            return false;
                        }
                    }
                }
            }
        }
    }
    return true;
}

// True means the packet contradicts the setup or ends before its floors and residues do. False
// also covers what cannot be judged: a setup with unreadable parts, a packet that is not audio, or
// one that ends within its header bits. Bits left over after the last residue are not looked at.
bool VorbisPacketCheck::doesNotFit(const unsigned char* packet, std::size_t size) {
    if (!judged_ || layout_.modes.empty()) {
        return false;
    }
    VorbisBitReader in(packet, size);
    if (in.read(1) != 0 || in.exhausted()) {
        return false;
    }
    // Three modes need 2 bits, which can also say 3, hence the range check below. The test for an
    // empty mode list above keeps the subtraction from wrapping.
    const std::uint32_t mode =
        in.read(vorbisBitCount(static_cast<std::uint32_t>(layout_.modes.size() - 1)));
    if (in.exhausted()) {
        return false;
    }
    if (mode >= layout_.modes.size()) {
        return true; // a mode the setup lacks: the decoder drops the packet
    }
    const VorbisPacketLayout::Mode& packetMode = layout_.modes[mode];
    if (packetMode.longBlock) {
        in.read(2); // the windows of the blocks before and after
        if (in.exhausted()) {
            return false;
        }
    }
    const VorbisPacketLayout::Mapping& mapping = layout_.mappings[packetMode.mapping];
    const std::size_t channels = mapping.channelSubmaps.size();
    for (std::size_t channel = 0; channel < channels; ++channel) {
        const std::uint32_t floor = mapping.submapFloors[mapping.channelSubmaps[channel]];
        bool sounds = false;
        if (!readFloor(*layout_.floors[floor], in, sounds)) {
            return true;
        }
        sounds_[channel] = sounds;
    }
    // A coupled pair is coded together, so if either channel sounds, both have residue vectors.
    // This must come after all the floors are read and before the sounding channels are counted.
    for (const auto& [magnitude, angle] : mapping.couplings) {
        const bool either = sounds_[magnitude] || sounds_[angle];
        sounds_[magnitude] = either;
        sounds_[angle] = either;
    }
    const std::uint32_t block = packetMode.longBlock ? layout_.longBlock : layout_.shortBlock;
    for (std::uint32_t submap = 0; submap < mapping.submapResidues.size(); ++submap) {
        std::uint32_t inSubmap = 0;
        std::uint32_t sounding = 0;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            if (mapping.channelSubmaps[channel] == submap) {
                ++inSubmap;
                sounding += sounds_[channel] ? 1 : 0;
            }
        }
        const VorbisPacketLayout::Residue& residue =
            layout_.residues[mapping.submapResidues[submap]];
        if (sounding == 0) {
            continue;
        }
        // Type 2 codes the silent channels too once one in the submap sounds, so it gets the full
        // count; the other types skip the silent ones.
        if (!readResidue(residue, block, residue.type == 2 ? inSubmap : sounding, in)) {
            return true;
        }
    }
    return false;
}

} // namespace Kyed
