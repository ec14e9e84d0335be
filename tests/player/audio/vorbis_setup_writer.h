#pragma once
// Test support: Vorbis identification and setup header packets written field by field from a
// description, so that a test can set any field to any value (the smallest setup the decoder takes
// unless a test changes it: one codebook, one floor of type 1, one residue, one mapping, one mode).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace MusicTest {

// Bits appended least significant first within each byte, as Vorbis packs them.
class BitWriter {
public:
    // value in bits bits (zero bits past its 64).
    void put(std::uint64_t value, std::uint64_t bits) {
        for (std::uint64_t i = 0; i < bits; ++i, ++size_) {
            if (size_ % 8 == 0) {
                bytes_.push_back('\0');
            }
            if (i < 64 && (value >> i & 1) != 0) {
                bytes_.back() = static_cast<char>(bytes_.back() | 1 << (size_ % 8));
            }
        }
    }
    // bits zero bits, the whole bytes among them at once (headers of millions of fields).
    void putZeros(std::uint64_t bits) {
        for (; bits > 0 && size_ % 8 != 0; --bits) {
            put(0, 1);
        }
        bytes_.append(bits / 8, '\0');
        size_ += bits / 8 * 8;
        put(0, bits % 8);
    }
    void putString(const std::string& text) {
        for (char c : text) {
            put(static_cast<unsigned char>(c), 8);
        }
    }
    // The bytes, the last one filled up with zero bits.
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t size_ = 0;
};

inline unsigned bitsOf(std::uint64_t value) {
    unsigned bits = 0;
    for (; value != 0; value >>= 1) {
        ++bits;
    }
    return bits;
}

struct IdentificationFields {
    std::uint32_t version = 0;
    std::uint32_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint32_t shortBlockBits = 8;
    std::uint32_t longBlockBits = 11;
    std::uint32_t framing = 1;
};

inline std::string writeIdentification(const IdentificationFields& f) {
    BitWriter out;
    out.put(1, 8);
    out.putString("vorbis");
    out.put(f.version, 32);
    out.put(f.channels, 8);
    out.put(f.rate, 32);
    out.put(0, 3 * 32);
    out.put(f.shortBlockBits, 4);
    out.put(f.longBlockBits, 4);
    out.put(f.framing, 1);
    return out.bytes();
}

struct CodebookFields {
    std::uint32_t sync = 0x564342;
    std::uint32_t dimensions = 1;
    std::uint32_t entries = 2;
    enum class Lengths { Plain, Sparse, Ordered } coding = Lengths::Plain;
    // Plain: each entry's code length; sparse: each entry's, 0 for an unused entry; ordered: the
    // number of entries of each length from firstLength on.
    std::vector<std::uint32_t> lengths{1, 1};
    std::uint32_t firstLength = 1;
    int lookupType = 1;
    std::uint64_t values = 2; // lookup values written
    // Types 1 and 2: the minimum and delta (Vorbis floats: vorbisFloat), the lookup values (0 past
    // the listed ones) in valueBits bits each.
    std::uint32_t minimum = 0, delta = 0;
    std::uint32_t valueBits = 1;
    std::uint32_t sequence = 0;
    std::vector<std::uint32_t> lookupValues;
};

// The Vorbis float of the mantissa (21 bits, at most 0x1fffff) and the binary point of its lowest
// bit (-788 to 235).
inline std::uint32_t vorbisFloat(std::uint32_t mantissa, int point, bool negative = false) {
    return (negative ? 0x80000000u : 0u) | static_cast<std::uint32_t>(point + 788) << 21 | mantissa;
}

// A book of entries entries of which the first two are used (with codes of one bit).
inline CodebookFields sparseBook(std::uint32_t entries, std::uint32_t dimensions = 1) {
    CodebookFields book;
    book.dimensions = dimensions;
    book.entries = entries;
    book.coding = CodebookFields::Lengths::Sparse;
    book.lengths.assign(entries, 0);
    book.lengths[0] = book.lengths[1] = 1;
    book.lookupType = 0;
    return book;
}

// A book of count entries, all with codes of length bits.
inline CodebookFields orderedBook(std::uint32_t count, std::uint32_t length) {
    CodebookFields book;
    book.entries = count;
    book.coding = CodebookFields::Lengths::Ordered;
    book.firstLength = length;
    book.lengths = {count};
    book.lookupType = 0;
    return book;
}

struct FloorFields {
    std::uint32_t type = 1;
    // Type 0.
    std::uint32_t order = 1, rate = 2, barkMapSize = 1, amplitudeBits = 1;
    std::vector<std::uint32_t> books{0};
    // Type 1: partitions of class 0, the one class.
    std::uint32_t partitions = 0;
    std::uint32_t classDimensions = 1;
    std::uint32_t subclassBits = 0;
    std::uint32_t classBook = 0;
    std::vector<std::uint32_t> subbooks{0}; // book number + 1, or 0 for none
    std::uint32_t multiplier = 1;           // 1 to 4
    std::uint32_t rangeBits = 2;
    std::vector<std::uint32_t> points; // partitions x classDimensions of them
};

struct ResidueFields {
    std::uint32_t type = 2;
    std::uint32_t end = 0; // of the range it codes (from 0)
    std::uint32_t partitionSize = 16;
    std::uint32_t classifications = 1;
    std::uint32_t classbook = 0;
    std::vector<std::uint32_t> cascades{0}; // one for each classification
    std::vector<std::uint32_t> books;       // a book for each stage bit set
};

struct MappingFields {
    std::uint32_t type = 0;
    std::uint32_t submaps = 1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> coupling; // magnitude, angle
    std::uint32_t reserved = 0;
    std::vector<std::uint32_t> multiplex; // each channel's submap (more than one submap)
    std::vector<std::uint32_t> floors{0}, residues{0}; // of each submap
};

struct ModeFields {
    std::uint32_t blockFlag = 0, windowType = 0, transformType = 0, mapping = 0;
};

struct SetupFields {
    std::vector<CodebookFields> codebooks{CodebookFields{}};
    std::vector<std::uint32_t> times{0};
    std::vector<FloorFields> floors{FloorFields{}};
    std::vector<ResidueFields> residues{ResidueFields{}};
    std::vector<MappingFields> mappings{MappingFields{}};
    std::vector<ModeFields> modes{ModeFields{}};
    std::uint32_t packetType = 5;
    std::uint32_t framing = 1;
};

inline void writeCodebook(BitWriter& out, const CodebookFields& book) {
    out.put(book.sync, 24);
    out.put(book.dimensions, 16);
    out.put(book.entries, 24);
    out.put(book.coding == CodebookFields::Lengths::Ordered, 1);
    if (book.coding == CodebookFields::Lengths::Ordered) {
        out.put(book.firstLength - 1, 5);
        std::uint32_t entry = 0;
        for (std::uint32_t count : book.lengths) {
            out.put(count, bitsOf(book.entries - entry));
            entry += count;
        }
    } else {
        const bool sparse = book.coding == CodebookFields::Lengths::Sparse;
        out.put(sparse, 1);
        for (std::uint32_t length : book.lengths) {
            if (sparse) {
                out.put(length != 0, 1);
            }
            if (length != 0) {
                out.put(length - 1, 5);
            }
        }
    }
    out.put(static_cast<std::uint32_t>(book.lookupType), 4);
    if (book.lookupType == 1 || book.lookupType == 2) {
        out.put(book.minimum, 32);
        out.put(book.delta, 32);
        out.put(book.valueBits - 1, 4);
        out.put(book.sequence, 1);
        for (std::uint64_t i = 0; i < book.values; ++i) {
            out.put(i < book.lookupValues.size() ? book.lookupValues[i] : 0, book.valueBits);
        }
    }
}

inline void writeFloor(BitWriter& out, const FloorFields& floor) {
    out.put(floor.type, 16);
    if (floor.type == 0) {
        out.put(floor.order, 8);
        out.put(floor.rate, 16);
        out.put(floor.barkMapSize, 16);
        out.put(floor.amplitudeBits, 6);
        out.put(0, 8);
        out.put(floor.books.size() - 1, 4);
        for (std::uint32_t book : floor.books) {
            out.put(book, 8);
        }
        return;
    }
    if (floor.type != 1) {
        return;
    }
    out.put(floor.partitions, 5);
    out.put(0, 4 * floor.partitions);
    if (floor.partitions > 0) {
        out.put(floor.classDimensions - 1, 3);
        out.put(floor.subclassBits, 2);
        if (floor.subclassBits != 0) {
            out.put(floor.classBook, 8);
        }
        for (std::uint32_t book : floor.subbooks) {
            out.put(book, 8);
        }
    }
    out.put(floor.multiplier - 1, 2);
    out.put(floor.rangeBits, 4);
    for (std::uint32_t point : floor.points) {
        out.put(point, floor.rangeBits);
    }
}

inline void writeResidue(BitWriter& out, const ResidueFields& residue) {
    out.put(residue.type, 16);
    out.put(0, 24);
    out.put(residue.end, 24);
    out.put(residue.partitionSize - 1, 24);
    out.put(residue.classifications - 1, 6);
    out.put(residue.classbook, 8);
    for (std::uint32_t cascade : residue.cascades) {
        out.put(cascade & 7, 3);
        out.put(cascade > 7, 1);
        if (cascade > 7) {
            out.put(cascade >> 3, 5);
        }
    }
    for (std::uint32_t book : residue.books) {
        out.put(book, 8);
    }
}

inline void writeMapping(BitWriter& out, const MappingFields& mapping, std::uint32_t channels) {
    out.put(mapping.type, 16);
    out.put(mapping.submaps > 1, 1);
    if (mapping.submaps > 1) {
        out.put(mapping.submaps - 1, 4);
    }
    out.put(!mapping.coupling.empty(), 1);
    if (!mapping.coupling.empty()) {
        out.put(mapping.coupling.size() - 1, 8);
        for (const auto& [magnitude, angle] : mapping.coupling) {
            out.put(magnitude, bitsOf(channels - 1));
            out.put(angle, bitsOf(channels - 1));
        }
    }
    out.put(mapping.reserved, 2);
    for (std::uint32_t submap : mapping.multiplex) {
        out.put(submap, 4);
    }
    for (std::size_t s = 0; s < mapping.floors.size(); ++s) {
        out.put(0, 8);
        out.put(mapping.floors[s], 8);
        out.put(mapping.residues[s], 8);
    }
}

inline std::string writeSetup(const SetupFields& setup, std::uint32_t channels = 2) {
    BitWriter out;
    out.put(setup.packetType, 8);
    out.putString("vorbis");
    out.put(setup.codebooks.size() - 1, 8);
    for (const CodebookFields& book : setup.codebooks) {
        writeCodebook(out, book);
    }
    out.put(setup.times.size() - 1, 6);
    for (std::uint32_t time : setup.times) {
        out.put(time, 16);
    }
    out.put(setup.floors.size() - 1, 6);
    for (const FloorFields& floor : setup.floors) {
        writeFloor(out, floor);
    }
    out.put(setup.residues.size() - 1, 6);
    for (const ResidueFields& residue : setup.residues) {
        writeResidue(out, residue);
    }
    out.put(setup.mappings.size() - 1, 6);
    for (const MappingFields& mapping : setup.mappings) {
        writeMapping(out, mapping, channels);
    }
    out.put(setup.modes.size() - 1, 6);
    for (const ModeFields& mode : setup.modes) {
        out.put(mode.blockFlag, 1);
        out.put(mode.windowType, 16);
        out.put(mode.transformType, 16);
        out.put(mode.mapping, 8);
    }
    out.put(setup.framing, 1);
    return out.bytes();
}

} // namespace MusicTest
