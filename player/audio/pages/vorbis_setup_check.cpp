#include "player/audio/pages/vorbis_setup_check.h"

#include "player/audio/pages/vorbis_bit_reader.h"
#include "player/audio/pages/vorbis_decoder_memory.h"
#include "player/audio/pages/vorbis_value_points.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace Kyed {

namespace {

constexpr std::uint32_t codebookSync = 0x564342;
// The most points a floor of type 1 may list besides its two ends.
constexpr std::uint32_t maxFloorPoints = 63;
// The most codes a codebook may have: several times what any encoder's books use.
constexpr std::uint64_t maxCodes = 1 << 15;
// The binary points that residues and floors of type 0 decode a book's values at, and the largest
// shift of a 32-bit value the decoder can make (libvorbis and ffmpeg's encoder give their books
// binary points from -27 to -15, which residues shift by 7 to 19 bits, and no value of a book is
// shifted by more than 3 bits to the book's point).
constexpr int residuePoint = -8;
constexpr int floor0Point = -24;
constexpr int maxValueShift = 31;

bool hasVorbisSignature(const unsigned char* packet, std::size_t size, unsigned char type) {
    return size >= 7 && packet[0] == type && std::memcmp(packet + 1, "vorbis", 6) == 0;
}

// base to the power exponent, or nothing when that exceeds limit.
std::optional<std::uint64_t> powerUpTo(std::uint64_t base, std::uint32_t exponent,
                                       std::uint64_t limit) {
    std::uint64_t result = 1;
    for (std::uint32_t i = 0; i < exponent && base != 1; ++i) {
        if (base != 0 && result > limit / base) {
            return std::nullopt;
        }
        result *= base;
    }
    return result <= limit ? std::optional<std::uint64_t>(result) : std::nullopt;
}

// The fields of one header packet, read in order; a field cut off by the packet's end or a value
// the decoder cannot use throws the packet's error with where it happened.
class HeaderFields {
public:
    HeaderFields(const unsigned char* packet, std::size_t size, const char* header)
        : bits_(packet, size), header_(header) {}

    std::uint32_t read(unsigned bits, const std::string& where) {
        const std::uint32_t value = bits_.read(bits);
        if (bits_.exhausted()) {
            fail(where, "the header ends early");
        }
        return value;
    }

    void skip(std::uint64_t bits, const std::string& where) {
        bits_.skip(bits);
        if (bits_.exhausted()) {
            fail(where, "the header ends early");
        }
    }

    std::size_t position() const { return bits_.position(); }

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw std::runtime_error("vorbis: Invalid Vorbis " + std::string(header_) +
                                 " header: " + where + ": " + what);
    }

    // Fails unless value is below count (a book, floor, residue or mapping number).
    void requireBelow(std::uint32_t value, std::size_t count, const std::string& where,
                      const char* what) const {
        if (value >= count) {
            fail(where, std::string(what) + " " + std::to_string(value) + " does not exist");
        }
    }

private:
    VorbisBitReader bits_;
    const char* header_;
};

std::string numbered(const char* what, std::size_t index) {
    return std::string(what) + " " + std::to_string(index);
}

std::string moreThan(std::uint64_t limit) {
    return "more than " + std::to_string(limit);
}

// Fails when the decoder would allocate more than limit bytes for what.
void requireDecoderBytes(const HeaderFields& in, std::uint64_t bytes, std::uint64_t limit,
                         const std::string& what) {
    if (bytes > limit) {
        in.fail(what, std::to_string(bytes) + " bytes of decoder memory, " + moreThan(limit));
    }
}

// What the setup's floors and mappings hold of what the decoder builds for each mode.
struct FloorLayout {
    int type = 0;
    std::uint32_t barkMapSize = 0;
};

struct MappingLayout {
    std::vector<std::uint32_t> floors; // of each submap
    std::vector<std::uint32_t> residues;
};

// The number of lookup values of a type 1 codebook: the largest r with r^dimensions <= entries.
// The decoder finds it by stepping from an estimate, multiplying in a long without a check: an
// estimate or result whose power exceeds a long is refused.
std::uint64_t latticeValues(HeaderFields& in, const VorbisCodebookLayout& book,
                            const std::string& where) {
    const std::uint32_t entries = book.entries;
    const std::uint32_t dimensions = book.dimensions;
    std::uint64_t low = 1;
    std::uint64_t high = entries;
    while (low < high) {
        const std::uint64_t middle = (low + high + 1) / 2;
        if (powerUpTo(middle, dimensions, entries)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    const unsigned bits = vorbisBitCount(entries);
    const std::uint64_t estimate = entries >> ((bits - 1) * (dimensions - 1) / dimensions);
    if (!powerUpTo(std::max(estimate, low) + 1, dimensions, LONG_MAX)) {
        in.fail(where, "too many dimensions for its lattice");
    }
    return low;
}

// Fills usedEntries with the entries that have a code, and lengths with the code length of each
// entry when the book has at most VorbisPacketLayout::keptEntries (else leaves it empty).
VorbisCodebookLayout readCodebook(HeaderFields& in, std::size_t index,
                                  std::vector<std::uint32_t>& usedEntries,
                                  std::vector<std::uint8_t>& lengths) {
    const std::string where = numbered("codebook", index);
    VorbisCodebookLayout book;
    book.startBit = in.position();
    if (in.read(24, where) != codebookSync) {
        in.fail(where, "no codebook sync pattern");
    }
    book.dimensions = in.read(16, where);
    book.entries = in.read(24, where);
    if (book.dimensions == 0) {
        in.fail(where, "dimension 0");
    }
    if (book.entries == 0) {
        in.fail(where, "no entries");
    }
    if (book.entries > VorbisSetupLimits::codebookEntries) {
        in.fail(where, std::to_string(book.entries) + " entries, " +
                           moreThan(VorbisSetupLimits::codebookEntries));
    }
    // Bounds the values the decoder unpacks (entries times dimensions), as the reference decoder
    // does.
    if (vorbisBitCount(book.dimensions) + vorbisBitCount(book.entries) > 24) {
        in.fail(where, "too many entries times dimensions");
    }

    // The code lengths: their Kraft sum in units of 2^-32 must be exactly 1 (a complete prefix
    // code), unless only one entry is used.
    std::uint64_t kraftSum = 0;
    std::uint64_t used = 0;
    std::uint32_t entry = 0;
    if (book.entries <= VorbisPacketLayout::keptEntries) {
        lengths.assign(book.entries, 0);
    }
    const auto addCodes = [&](std::uint64_t count, std::uint32_t length) {
        if (length > 32) {
            in.fail(where, "a code longer than 32 bits");
        }
        if (!lengths.empty()) {
            std::fill_n(lengths.begin() + entry, count, static_cast<std::uint8_t>(length));
        }
        kraftSum += count << (32 - length);
        used += count;
    };
    book.ordered = in.read(1, where) != 0;
    if (book.ordered) {
        std::uint32_t length = in.read(5, where) + 1;
        for (; entry < book.entries; ++length) {
            const std::uint32_t count = in.read(vorbisBitCount(book.entries - entry), where);
            if (count > book.entries - entry) {
                in.fail(where, "more code lengths than entries");
            }
            if (count > 0) {
                addCodes(count, length);
            }
            for (const std::uint32_t end = entry + count; entry < end; ++entry) {
                usedEntries.push_back(entry);
            }
        }
    } else {
        book.sparse = in.read(1, where) != 0;
        for (; entry < book.entries; ++entry) {
            if (!book.sparse || in.read(1, where) != 0) {
                addCodes(1, in.read(5, where) + 1);
                usedEntries.push_back(entry);
            }
        }
    }
    if (used == 0) {
        in.fail(where, "no entry is used");
    }
    // The decoder sorts the codes in arrays on the stack of the thread that decodes.
    if (used > maxCodes) {
        in.fail(where, "more than " + std::to_string(maxCodes) + " codes");
    }
    if (used > 1 && kraftSum != std::uint64_t(1) << 32) {
        in.fail(where, "the code lengths do not form a complete prefix code");
    }
    book.used = used;

    book.lookupTypeBit = in.position();
    book.lookupType = static_cast<int>(in.read(4, where));
    if (book.lookupType == 1 || book.lookupType == 2) {
        book.minimum = in.read(32, where);
        book.delta = in.read(32, where);
        book.valueBits = in.read(4, where) + 1;
        book.sequence = in.read(1, where) != 0;
        book.valuesBit = in.position();
        book.values = book.lookupType == 1 ? latticeValues(in, book, where)
                                           : std::uint64_t(book.entries) * book.dimensions;
        in.skip(book.values * book.valueBits, where);
    } else if (book.lookupType != 0) {
        in.fail(where, "lookup type " + std::to_string(book.lookupType));
    }
    book.endBit = in.position();
    return book;
}

// The binary point of the decoder's values of a book with a lookup; fails when the decoder would
// shift one of them too far to it. Takes as long as the decoder's own set-up of the book: the
// caller bounds it first.
int valueBinaryPoint(const HeaderFields& in, const unsigned char* packet, std::size_t size,
                     const VorbisCodebookLayout& book,
                     const std::vector<std::uint32_t>& usedEntries, const std::string& where) {
    VorbisBookLookup lookup;
    lookup.type = book.lookupType;
    lookup.dimensions = book.dimensions;
    lookup.minimum = book.minimum;
    lookup.delta = book.delta;
    lookup.sequence = book.sequence;
    VorbisBitReader values(packet, size);
    values.skip(book.valuesBit);
    lookup.lookupValues.resize(static_cast<std::size_t>(book.values));
    for (std::uint32_t& value : lookup.lookupValues) {
        value = values.read(book.valueBits);
    }
    const VorbisValuePoints points = vorbisValuePoints(lookup, usedEntries);
    if (points.largestShift > maxValueShift) {
        in.fail(where, "shifts a value by " + std::to_string(points.largestShift) +
                           " bits to the book's binary point, more than " +
                           std::to_string(maxValueShift));
    }
    return points.binaryPoint;
}

// Reads the number of a book whose vectors of values are added at the binary point (a floor of
// type 0's book, a residue's stage book): it fails when the book has no values, or when decoding
// them there would shift them by more than the decoder can.
std::uint32_t readValueBook(HeaderFields& in, const std::string& where,
                            const std::vector<VorbisCodebookLayout>& books, int point) {
    const std::uint32_t number = in.read(8, where);
    in.requireBelow(number, books.size(), where, "codebook");
    const VorbisCodebookLayout& book = books[number];
    if (book.lookupType == 0) {
        in.fail(where, numbered("codebook", number) + " has no values");
    }
    const int shift = point - book.binaryPoint;
    if (shift > maxValueShift || -shift > maxValueShift) {
        in.fail(where, numbered("codebook", number) + " shifts its values " +
                           (shift < 0 ? "left" : "right") + " by " +
                           std::to_string(shift < 0 ? -shift : shift) + " bits, more than " +
                           std::to_string(maxValueShift));
    }
    return number;
}

FloorLayout readFloor(HeaderFields& in, std::size_t index,
                      const std::vector<VorbisCodebookLayout>& books,
                      std::optional<VorbisFloor1Layout>& packetFloor) {
    const std::string where = numbered("floor", index);
    FloorLayout floor;
    const std::uint32_t type = in.read(16, where);
    floor.type = static_cast<int>(type);
    if (type == 0) {
        const std::uint32_t order = in.read(8, where);
        const std::uint32_t rate = in.read(16, where);
        floor.barkMapSize = in.read(16, where);
        const std::uint32_t amplitudeBits = in.read(6, where);
        in.read(8, where); // amplitude offset
        const std::uint32_t bookCount = in.read(4, where) + 1;
        // The decoder divides by the bark-scale value of half the rate (0 for a rate below 2)
        // and by 2^amplitudeBits - 1 computed in an int (0 for a width of 32).
        if (order == 0 || floor.barkMapSize == 0 || rate < 2 || amplitudeBits > 31) {
            in.fail(where, "an order, rate, bark map size or amplitude width out of range");
        }
        for (std::uint32_t i = 0; i < bookCount; ++i) {
            readValueBook(in, where, books, floor0Point);
        }
        return floor;
    }
    if (type != 1) {
        in.fail(where, "type " + std::to_string(type));
    }
    VorbisFloor1Layout& layout = packetFloor.emplace();
    const std::uint32_t partitions = in.read(5, where);
    std::array<std::uint32_t, 32> partitionClass{};
    std::uint32_t classes = 0;
    for (std::uint32_t i = 0; i < partitions; ++i) {
        partitionClass[i] = in.read(4, where);
        classes = std::max(classes, partitionClass[i] + 1);
    }
    layout.partitionClasses.assign(partitionClass.begin(), partitionClass.begin() + partitions);
    std::array<std::uint32_t, 16> classDimensions{};
    for (std::uint32_t c = 0; c < classes; ++c) {
        VorbisFloor1Layout::Class& layoutClass = layout.classes.emplace_back();
        classDimensions[c] = in.read(3, where) + 1;
        layoutClass.dimensions = classDimensions[c];
        const std::uint32_t subclassBits = in.read(2, where);
        layoutClass.subclassBits = subclassBits;
        if (subclassBits != 0) {
            layoutClass.book = in.read(8, where);
            in.requireBelow(layoutClass.book, books.size(), where, "codebook");
        }
        for (std::uint32_t s = 0; s < (1u << subclassBits); ++s) {
            const std::uint32_t book = in.read(8, where);
            if (book != 0) {
                in.requireBelow(book - 1, books.size(), where, "codebook");
            }
            layoutClass.subbooks[s] = static_cast<int>(book) - 1;
        }
    }
    layout.multiplier = in.read(2, where) + 1;
    const std::uint32_t rangeBits = in.read(4, where);
    // The points' positions: the two ends and the listed ones, all different (the decoder
    // divides by the distance between neighbours).
    std::array<std::uint32_t, maxFloorPoints + 2> points{0, 1u << rangeBits};
    std::uint32_t count = 2;
    for (std::uint32_t i = 0; i < partitions; ++i) {
        const std::uint32_t dimensions = classDimensions[partitionClass[i]];
        if (count - 2 + dimensions > maxFloorPoints) {
            in.fail(where, "more than " + std::to_string(maxFloorPoints) + " points");
        }
        for (std::uint32_t d = 0; d < dimensions; ++d) {
            points[count++] = in.read(rangeBits, where);
        }
    }
    std::sort(points.begin(), points.begin() + count);
    if (std::adjacent_find(points.begin(), points.begin() + count) != points.begin() + count) {
        in.fail(where, "two points at the same position");
    }
    return floor;
}

VorbisResidueLayout readResidue(HeaderFields& in, std::size_t index,
                                const std::vector<VorbisCodebookLayout>& books,
                                VorbisPacketLayout::Residue& packetResidue) {
    const std::string where = numbered("residue", index);
    VorbisResidueLayout residue;
    residue.typeBit = in.position();
    residue.type = static_cast<int>(in.read(16, where));
    if (residue.type > 2) {
        in.fail(where, "type " + std::to_string(residue.type));
    }
    packetResidue.type = residue.type;
    packetResidue.begin = in.read(24, where);
    packetResidue.end = in.read(24, where);
    residue.partitionSize = in.read(24, where) + 1;
    packetResidue.partitionSize = residue.partitionSize;
    const std::uint32_t classifications = in.read(6, where) + 1;
    residue.classifications = classifications;
    residue.classbook = static_cast<int>(in.read(8, where));
    packetResidue.classbook = static_cast<std::uint32_t>(residue.classbook);
    packetResidue.stageBooks.assign(classifications, {-1, -1, -1, -1, -1, -1, -1, -1});
    in.requireBelow(static_cast<std::uint32_t>(residue.classbook), books.size(), where, "codebook");
    std::array<std::uint32_t, 64> cascade{};
    for (std::uint32_t c = 0; c < classifications; ++c) {
        const std::uint32_t low = in.read(3, where);
        const std::uint32_t high = in.read(1, where) != 0 ? in.read(5, where) : 0;
        cascade[c] = high << 3 | low;
        residue.stageBooks += vorbisBitCount(cascade[c]);
    }
    for (std::uint32_t c = 0; c < classifications; ++c) {
        for (unsigned stage = 0; stage < 8; ++stage) {
            if ((cascade[c] >> stage & 1u) == 0) {
                continue;
            }
            const std::uint32_t book = readValueBook(in, where, books, residuePoint);
            residue.books.push_back(static_cast<int>(book));
            packetResidue.stageBooks[c][stage] = static_cast<int>(book);
        }
    }
    // Each classbook entry stands for one classification per dimension: the decoder tabulates
    // classifications^dimension of them.
    const VorbisCodebookLayout& classbook = books[static_cast<std::size_t>(residue.classbook)];
    const auto decodeTables = powerUpTo(classifications, classbook.dimensions, classbook.entries);
    if (!decodeTables) {
        in.fail(where, "more classifications than its classbook has entries");
    }
    residue.decodeTables = *decodeTables;
    return residue;
}

MappingLayout readMapping(HeaderFields& in, std::size_t index, int channels, std::size_t floors,
                          std::size_t residues, VorbisPacketLayout::Mapping& packetMapping) {
    const std::string where = numbered("mapping", index);
    const std::uint32_t type = in.read(16, where);
    if (type != 0) {
        in.fail(where, "type " + std::to_string(type));
    }
    const std::uint32_t submaps = in.read(1, where) != 0 ? in.read(4, where) + 1 : 1;
    if (in.read(1, where) != 0) {
        const std::uint32_t steps = in.read(8, where) + 1;
        const unsigned channelBits = vorbisBitCount(static_cast<std::uint32_t>(channels - 1));
        for (std::uint32_t i = 0; i < steps; ++i) {
            const std::uint32_t magnitude = in.read(channelBits, where);
            const std::uint32_t angle = in.read(channelBits, where);
            if (magnitude == angle || magnitude >= std::uint32_t(channels) ||
                angle >= std::uint32_t(channels)) {
                in.fail(where, "a coupling step of channels that do not exist");
            }
            packetMapping.couplings.emplace_back(magnitude, angle);
        }
    }
    if (in.read(2, where) != 0) {
        in.fail(where, "reserved bits set");
    }
    std::vector<std::uint32_t> channelSubmaps(static_cast<std::size_t>(channels), 0);
    if (submaps > 1) {
        for (std::uint32_t& submap : channelSubmaps) {
            submap = in.read(4, where);
            in.requireBelow(submap, submaps, where, "submap");
        }
    }
    MappingLayout mapping;
    for (std::uint32_t s = 0; s < submaps; ++s) {
        in.read(8, where); // unused time configuration
        mapping.floors.push_back(in.read(8, where));
        in.requireBelow(mapping.floors.back(), floors, where, "floor");
        mapping.residues.push_back(in.read(8, where));
        in.requireBelow(mapping.residues.back(), residues, where, "residue");
    }
    packetMapping.channelSubmaps = std::move(channelSubmaps);
    packetMapping.submapFloors = mapping.floors;
    packetMapping.submapResidues = mapping.residues;
    return mapping;
}

// Returns the mode's mapping.
std::uint32_t readMode(HeaderFields& in, std::size_t index, std::size_t mappings,
                       VorbisPacketLayout::Mode& packetMode) {
    const std::string where = numbered("mode", index);
    packetMode.longBlock = in.read(1, where) != 0;
    const std::uint32_t windowType = in.read(16, where);
    const std::uint32_t transformType = in.read(16, where);
    if (windowType != 0 || transformType != 0) {
        in.fail(where, "a window or transform type other than 0");
    }
    const std::uint32_t mapping = in.read(8, where);
    in.requireBelow(mapping, mappings, where, "mapping");
    packetMode.mapping = mapping;
    return mapping;
}

// The bytes of the decoder's look-ups of the modes, which hold a floor and a residue look-up for
// each submap; fails when a residue's classbook makes too many tables over them.
std::uint64_t lookupBytes(const HeaderFields& in, const std::vector<std::uint32_t>& modes,
                          const std::vector<MappingLayout>& mappings,
                          const std::vector<FloorLayout>& floors, const VorbisSetupLayout& setup) {
    std::uint64_t bytes = 0;
    std::vector<std::uint64_t> decodeTables(setup.residues.size());
    for (const std::uint32_t mode : modes) {
        const MappingLayout& mapping = mappings[mode];
        bytes +=
            VorbisDecoderMemory::modeLookup(static_cast<std::uint32_t>(mapping.residues.size()));
        for (std::size_t s = 0; s < mapping.residues.size(); ++s) {
            const FloorLayout& floor = floors[mapping.floors[s]];
            bytes += VorbisDecoderMemory::floorLookup(floor.type, floor.barkMapSize);
            const VorbisResidueLayout& residue = setup.residues[mapping.residues[s]];
            const auto& classbook = setup.codebooks[static_cast<std::size_t>(residue.classbook)];
            bytes += VorbisDecoderMemory::residueLookup(residue.classifications, residue.stageBooks,
                                                        residue.decodeTables, classbook.dimensions);
            decodeTables[mapping.residues[s]] += residue.decodeTables;
        }
    }
    for (std::size_t r = 0; r < decodeTables.size(); ++r) {
        if (decodeTables[r] > VorbisSetupLimits::residueDecodeTables) {
            in.fail(numbered("residue", r), std::to_string(decodeTables[r]) +
                                                " decode tables over its modes and submaps, " +
                                                moreThan(VorbisSetupLimits::residueDecodeTables));
        }
    }
    return bytes;
}

} // namespace

std::optional<VorbisIdentification> readVorbisIdentification(const unsigned char* packet,
                                                             std::size_t size) {
    if (!hasVorbisSignature(packet, size, 1)) {
        return std::nullopt;
    }
    HeaderFields in(packet + 7, size - 7, "identification");
    const std::string where = "fields";
    VorbisIdentification identification;
    const std::uint32_t version = in.read(32, where);
    identification.channels = static_cast<int>(in.read(8, where));
    identification.rate = in.read(32, where);
    in.skip(3 * 32, where); // bit rates
    const std::uint32_t shortBlock = in.read(4, where);
    const std::uint32_t longBlock = in.read(4, where);
    identification.shortBlock = 1u << shortBlock;
    identification.longBlock = 1u << longBlock;
    const std::uint32_t framing = in.read(1, where);
    if (version != 0 || identification.channels == 0 || identification.rate == 0 ||
        shortBlock < 6 || longBlock > 13 || shortBlock > longBlock || framing != 1) {
        in.fail(where, "a version, channel count, rate or block size out of range");
    }
    return identification;
}

VorbisSetupLayout readVorbisSetup(const unsigned char* packet, std::size_t size, int channels) {
    if (!hasVorbisSignature(packet, size, 5)) {
        throw std::runtime_error("vorbis: Invalid Vorbis setup header: not a setup header");
    }
    HeaderFields in(packet, size, "setup");
    in.skip(7 * 8, "signature");
    VorbisSetupLayout setup;
    const std::uint32_t codebooks = in.read(8, "codebook count") + 1;
    std::uint64_t codebookBytes = 0;
    std::vector<std::uint32_t> usedEntries;
    VorbisPacketLayout& packets = setup.packets;
    for (std::uint32_t i = 0; i < codebooks; ++i) {
        usedEntries.clear();
        VorbisCodebookLayout& book = setup.codebooks.emplace_back(
            readCodebook(in, i, usedEntries, packets.codeLengths.emplace_back()));
        packets.bookDimensions.push_back(book.dimensions);
        codebookBytes += VorbisDecoderMemory::codebook(book.dimensions, book.entries, book.used,
                                                       book.lookupType, book.values);
        // Before the values are worked out: the decoder's memory for them bounds that work.
        requireDecoderBytes(in, codebookBytes, VorbisSetupLimits::codebookBytes, "codebooks");
        if (book.lookupType != 0) {
            book.binaryPoint =
                valueBinaryPoint(in, packet, size, book, usedEntries, numbered("codebook", i));
        }
    }
    setup.decoderBytes = VorbisDecoderMemory::link() + codebookBytes;
    const std::uint32_t times = in.read(6, "time count") + 1;
    for (std::uint32_t i = 0; i < times; ++i) {
        if (in.read(16, numbered("time", i)) != 0) {
            in.fail(numbered("time", i), "a type other than 0");
        }
    }
    const std::uint32_t floorCount = in.read(6, "floor count") + 1;
    std::vector<FloorLayout> floors;
    for (std::uint32_t i = 0; i < floorCount; ++i) {
        floors.push_back(readFloor(in, i, setup.codebooks, packets.floors.emplace_back()));
        setup.decoderBytes += VorbisDecoderMemory::floorSetup(floors.back().type);
    }
    const std::uint32_t residues = in.read(6, "residue count") + 1;
    for (std::uint32_t i = 0; i < residues; ++i) {
        setup.residues.push_back(
            readResidue(in, i, setup.codebooks, packets.residues.emplace_back()));
        setup.decoderBytes += VorbisDecoderMemory::residueSetup();
    }
    const std::uint32_t mappingCount = in.read(6, "mapping count") + 1;
    std::vector<MappingLayout> mappings;
    for (std::uint32_t i = 0; i < mappingCount; ++i) {
        mappings.push_back(
            readMapping(in, i, channels, floorCount, residues, packets.mappings.emplace_back()));
        setup.decoderBytes += VorbisDecoderMemory::mappingSetup();
    }
    const std::uint32_t modeCount = in.read(6, "mode count") + 1;
    std::vector<std::uint32_t> modes;
    for (std::uint32_t i = 0; i < modeCount; ++i) {
        modes.push_back(readMode(in, i, mappingCount, packets.modes.emplace_back()));
        setup.decoderBytes += VorbisDecoderMemory::modeSetup();
    }
    if (in.read(1, "framing bit") != 1) {
        in.fail("framing bit", "not set");
    }
    setup.decoderBytes += lookupBytes(in, modes, mappings, floors, setup);
    requireDecoderBytes(in, setup.decoderBytes, VorbisSetupLimits::setupBytes, "the whole setup");
    return setup;
}

VorbisSetupLayout readVorbisSetup(const unsigned char* packet, std::size_t size,
                                  const VorbisIdentification& identification) {
    VorbisSetupLayout setup = readVorbisSetup(packet, size, identification.channels);
    setup.packets.shortBlock = identification.shortBlock;
    setup.packets.longBlock = identification.longBlock;
    return setup;
}

// The decoder reads the comment header as it comes and refuses the link when a length runs past
// the packet or the framing bit is missing; it is refused here with the same reading, before the
// decoder has allocated anything for it.
void VorbisHeaderMemoryTotal::addComment(const unsigned char* packet, std::size_t size) {
    ++links_;
    const auto refuse = [this](const std::string& what) {
        throw std::runtime_error(
            "vorbis: Invalid Vorbis comment header: " + numbered("link", links_) + ": " + what);
    };
    if (!hasVorbisSignature(packet, size, 3)) {
        refuse("not a comment header");
    }
    VorbisBitReader in(packet + 7, size - 7);
    // A length is checked against the whole bytes left, as the decoder checks it. what() names
    // it, only for a refusal: a header may hold millions of comments.
    const auto requireLeft = [&](std::uint64_t length, const auto& what) {
        if (in.exhausted() || length > in.bitsLeft() / 8) {
            refuse(what() + " runs past the header");
        }
    };
    const std::uint32_t vendor = in.read(32);
    requireLeft(vendor, [] { return std::string("the vendor string"); });
    std::uint64_t bytes = VorbisDecoderMemory::allocation(std::uint64_t(vendor) + 1);
    in.skip(std::uint64_t(vendor) * 8);
    const std::uint32_t comments = in.read(32);
    requireLeft(std::uint64_t(comments) * 4, [] { return std::string("the comment count"); });
    bytes += VorbisDecoderMemory::allocation(8 * (std::uint64_t(comments) + 1)) +
             VorbisDecoderMemory::allocation(4 * (std::uint64_t(comments) + 1));
    for (std::uint32_t i = 0; i < comments; ++i) {
        const std::uint32_t length = in.read(32);
        requireLeft(length, [i] { return numbered("comment", i); });
        bytes += VorbisDecoderMemory::allocation(std::uint64_t(length) + 1);
        in.skip(std::uint64_t(length) * 8);
    }
    if (in.read(1) != 1 || in.exhausted()) {
        refuse("framing bit not set");
    }
    add(bytes);
}

void VorbisHeaderMemoryTotal::add(const VorbisSetupLayout& setup) {
    add(setup.decoderBytes);
}

void VorbisHeaderMemoryTotal::add(std::uint64_t bytes) {
    bytes_ += bytes;
    if (bytes_ > VorbisSetupLimits::allHeadersBytes) {
        throw std::runtime_error(
            "vorbis: Invalid Vorbis setup header: " + numbered("link", links_) +
            ": the headers of the links so far need " + std::to_string(bytes_) +
            " bytes of decoder memory, " + moreThan(VorbisSetupLimits::allHeadersBytes));
    }
}

} // namespace Kyed
