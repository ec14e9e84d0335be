// The check of Vorbis setup headers: every setting oggenc writes passes it and decodes exactly as
// the decoder alone decodes it; setup headers damaged in the ways that made the decoder divide by
// zero, read past its tables or shift its values by more than their width are refused with a text
// that says where, or play, in both modes of Kyed::VorbisDecoder.

#include "player/audio/pages/vorbis_decoder_memory.h"
#include "player/audio/pages/vorbis_header_scan.h"
#include "player/audio/pages/vorbis_setup_check.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/tremor_reference.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/player/audio/vorbis_setup_writer.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorbis_setup_check_test {

namespace {

using MusicTest::errorText;
using MusicTest::Pcm;

struct Encoding {
    int rate;
    int channels;
    int quality;
};

// A second of a sweep at the encoding's settings, in dir; returns its path.
std::string encode(const ScratchDirectory& dir, const Encoding& e) {
    const std::string name =
        std::to_string(e.rate) + "-" + std::to_string(e.channels) + "-" + std::to_string(e.quality);
    const std::string wav = dir.file(name + ".wav");
    const std::string ogg = dir.file(name + ".ogg");
    MusicTest::run("sox -n -r " + std::to_string(e.rate) + " -c " + std::to_string(e.channels) +
                   " -b 16 '" + wav + "' synth 1 sine 100-" + std::to_string(e.rate / 3) +
                   " vol 0.5");
    MusicTest::run("oggenc -Q -q " + std::to_string(e.quality) + " -s 777 -o '" + ogg + "' '" +
                   wav + "'");
    return ogg;
}

TEST(VorbisSetupCheck, PassesEveryOggencSettingWhichDecodesAsTheDecoderAloneDecodesIt) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const Encoding encodings[] = {{8000, 1, -1}, {11025, 2, 0},  {22050, 1, 3}, {32000, 2, 5},
                                  {44100, 2, 3}, {44100, 1, 10}, {48000, 2, 8}, {48000, 6, 2}};
    for (const Encoding& e : encodings) {
        const std::string ogg = encode(dir, e);
        SCOPED_TRACE(ogg);
        const std::string bytes = MusicTest::fileContents(ogg);
        bool whole = false;
        EXPECT_EQ(errorText([&] { whole = Kyed::checkVorbisData(bytes.data(), bytes.size()); }),
                  "<no error>");
        EXPECT_TRUE(whole);
        const Pcm alone = MusicTest::decodeWithTheDecoderAlone(ogg);
        EXPECT_EQ(alone.size(), std::size_t(e.rate) * e.channels);
        for (bool inMemory : {true, false}) {
            Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(ogg.c_str(), inMemory, files);
            EXPECT_TRUE(MusicTest::decodeRest(decoder) == alone) << "in memory: " << inMemory;
        }
    }
}

// A comment header of no vendor and the number of empty comments.
std::string emptyComment(std::uint32_t comments) {
    MusicTest::BitWriter out;
    out.put(3, 8);
    out.putString("vorbis");
    out.put(0, 32);
    out.put(comments, 32);
    out.putZeros(32 * std::uint64_t(comments));
    out.put(1, 1);
    return out.bytes();
}

// A rule of the check: the text the check gives for a header (or Ogg data: where "Ogg data") with
// the rule's value at its limit (past false: no error) and one past it (its refusal, which starts
// with the header's prefix and where, and ends with ending).
struct Rule {
    const char* name;
    std::function<std::string(bool past)> check;
    std::string where;
    std::string ending;
};

using MusicTest::CodebookFields;
using MusicTest::FloorFields;
using MusicTest::MappingFields;
using MusicTest::ModeFields;
using MusicTest::ResidueFields;
using MusicTest::SetupFields;
using Limits = Kyed::VorbisSetupLimits;

std::string checkSetupPacket(const std::string& packet, int channels) {
    return errorText([&] {
        Kyed::readVorbisSetup(reinterpret_cast<const unsigned char*>(packet.data()), packet.size(),
                              channels);
    });
}

std::string checkIdentificationPacket(const std::string& packet) {
    return errorText([&] {
        Kyed::readVorbisIdentification(reinterpret_cast<const unsigned char*>(packet.data()),
                                       packet.size());
    });
}

// The check of the smallest setup changed by edit.
std::function<std::string(bool)> setupWith(std::function<void(SetupFields&, bool past)> edit,
                                           int channels = 2) {
    return [edit, channels](bool past) {
        SetupFields setup;
        edit(setup, past);
        return checkSetupPacket(MusicTest::writeSetup(setup, channels), channels);
    };
}

// The same with a codebook added (codebook 1) that the rest of the setup does not use.
std::function<std::string(bool)> bookWith(std::function<void(CodebookFields&, bool past)> edit) {
    return setupWith([edit](SetupFields& setup, bool past) {
        CodebookFields book;
        book.lookupType = 0;
        edit(book, past);
        setup.codebooks.push_back(book);
    });
}

// The same with a floor (floor 1), a residue (residue 1), a mapping (mapping 1) added.
std::function<std::string(bool)> floorWith(std::function<void(FloorFields&, bool past)> edit) {
    return setupWith([edit](SetupFields& setup, bool past) {
        setup.floors.emplace_back();
        edit(setup.floors.back(), past);
    });
}
std::function<std::string(bool)> residueWith(std::function<void(ResidueFields&, bool past)> edit) {
    return setupWith([edit](SetupFields& setup, bool past) {
        setup.residues.emplace_back();
        edit(setup.residues.back(), past);
    });
}
std::function<std::string(bool)> mappingWith(std::function<void(MappingFields&, bool past)> edit,
                                             int channels = 2) {
    return setupWith(
        [edit](SetupFields& setup, bool past) {
            setup.mappings.emplace_back();
            edit(setup.mappings.back(), past);
        },
        channels);
}

std::function<std::string(bool)>
identificationWith(std::function<void(MusicTest::IdentificationFields&, bool past)> edit) {
    return [edit](bool past) {
        MusicTest::IdentificationFields fields;
        edit(fields, past);
        return checkIdentificationPacket(MusicTest::writeIdentification(fields));
    };
}

std::vector<std::uint32_t> numbersFrom(std::uint32_t first, std::uint32_t count) {
    std::vector<std::uint32_t> numbers(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        numbers[i] = first + i;
    }
    return numbers;
}

// A mapping of submaps submaps, each of the floor and the residue.
MappingFields submapsOf(std::uint32_t submaps, std::uint32_t floor, std::uint32_t residue) {
    MappingFields mapping;
    mapping.submaps = submaps;
    mapping.multiplex = {0, 0};
    mapping.floors.assign(submaps, floor);
    mapping.residues.assign(submaps, residue);
    return mapping;
}

// Residue 1 with the classifications, over a classbook (codebook 1) of as many entries, used by
// modes modes of mapping 1 (16 submaps) and by extraSubmaps submaps of the one mode of mapping 2.
void addResidueUses(SetupFields& setup, std::uint32_t classifications, std::uint32_t modes,
                    std::uint32_t extraSubmaps) {
    setup.codebooks.push_back(MusicTest::sparseBook(classifications));
    ResidueFields residue;
    residue.classifications = classifications;
    residue.classbook = 1;
    residue.cascades.assign(classifications, 0);
    setup.residues.push_back(residue);
    setup.mappings.push_back(submapsOf(16, 0, 1));
    setup.modes.assign(modes, ModeFields{0, 0, 0, 1});
    if (extraSubmaps != 0) {
        setup.mappings.push_back(submapsOf(extraSubmaps, 0, 1));
        setup.modes.push_back(ModeFields{0, 0, 0, 2});
    }
}

std::uint64_t sparseBookBytes(std::uint32_t entries) {
    return Kyed::VorbisDecoderMemory::codebook(1, entries, 2, 0, 0);
}

// The entries of a sparse book of two used entries that costs the decoder exactly bytes.
std::uint32_t sparseBookEntriesFor(std::uint64_t bytes) {
    std::uint32_t low = 2;
    std::uint32_t high = Limits::codebookEntries;
    while (low < high) {
        const std::uint32_t middle = (low + high) / 2;
        if (sparseBookBytes(middle) < bytes) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (sparseBookBytes(low) != bytes) {
        throw std::runtime_error("no book of " + std::to_string(bytes) + " bytes");
    }
    return low;
}

// Codebooks of exactly Limits::codebookBytes in the decoder (16 more when past): books of the
// most entries, and one to make up the rest.
void addBooksUpToTheLimit(SetupFields& setup, std::uint64_t limit, bool past) {
    std::uint64_t bytes = 0;
    for (const CodebookFields& book : setup.codebooks) {
        bytes += Kyed::VorbisDecoderMemory::codebook(book.dimensions, book.entries, 2,
                                                     book.lookupType, book.values);
    }
    const std::uint64_t largest = sparseBookBytes(Limits::codebookEntries);
    while (limit - bytes > largest + sparseBookBytes(2)) {
        setup.codebooks.push_back(MusicTest::sparseBook(Limits::codebookEntries));
        bytes += largest;
    }
    setup.codebooks.push_back(
        MusicTest::sparseBook(sparseBookEntriesFor(limit - bytes) + (past ? 2 : 0)));
}

// A setup of exactly Limits::setupBytes in the decoder (16 more when past): books up to a little
// below their own limit, floor 1 of type 0 in all 16 submaps of 64 modes, its bark map as large as
// leaves less than 80 KiB, and a last book made up to the rest.
std::string setupOfTheWholeLimit(bool past) {
    SetupFields setup;
    const std::uint64_t bookLimit = Limits::codebookBytes - (std::uint64_t(1) << 20);
    addBooksUpToTheLimit(setup, bookLimit, false);
    setup.codebooks.push_back(MusicTest::sparseBook(2));
    FloorFields floor;
    floor.type = 0;
    setup.floors.push_back(floor);
    setup.mappings.push_back(submapsOf(16, 1, 0));
    setup.modes.assign(64, ModeFields{0, 0, 0, 1});
    const auto measure = [&] {
        const std::string packet = MusicTest::writeSetup(setup);
        return Kyed::readVorbisSetup(reinterpret_cast<const unsigned char*>(packet.data()),
                                     packet.size(), 2)
            .decoderBytes;
    };
    // Each 4 more in the bark map size is 16 bytes more in each of the 1024 look-ups.
    const std::uint64_t step = 16 * 64 * 16;
    setup.floors[1].barkMapSize += static_cast<std::uint32_t>(
        4 * ((Limits::setupBytes - measure() - (std::uint64_t(64) << 10)) / step));
    CodebookFields& filler = setup.codebooks.back();
    const std::uint64_t fillerBytes = sparseBookBytes(filler.entries);
    filler = MusicTest::sparseBook(
        sparseBookEntriesFor(fillerBytes + Limits::setupBytes - measure()) + (past ? 2 : 0));
    return MusicTest::writeSetup(setup);
}

// The binary points residues and floors of type 0 decode a book's values at, and the text of a
// shift of them past the decoder's 31 bits.
constexpr int residuePoint = -8;
constexpr int floor0Point = -24;
std::string shiftText(const char* direction) {
    return "codebook 1 shifts its values " + std::string(direction) + " by 32 bits, more than 31";
}

// A Vorbis float whose mantissa the decoder unpacks to 2^30 at the binary point.
std::uint32_t floatAtPoint(int binaryPoint) {
    return MusicTest::vorbisFloat(1 << 20, binaryPoint + 10);
}

// A book whose values the decoder keeps at the binary point: each is the minimum, of that point.
CodebookFields bookAtPoint(int binaryPoint) {
    CodebookFields book;
    book.minimum = floatAtPoint(binaryPoint);
    return book;
}

// Residue 1 with one stage, of codebook 1 at the binary point.
void addStageBookAt(SetupFields& setup, int binaryPoint) {
    setup.codebooks.push_back(bookAtPoint(binaryPoint));
    setup.residues.emplace_back();
    setup.residues.back().cascades = {1};
    setup.residues.back().books = {1};
}

// Residue 1 with one stage, of codebook 1 (the book).
void addStageBook(SetupFields& setup, const CodebookFields& book) {
    setup.codebooks.push_back(book);
    setup.residues.emplace_back();
    setup.residues.back().cascades = {1};
    setup.residues.back().books = {1};
}

// A book of two entries whose values are its minimum (a mantissa near 2^31 at the binary point,
// negative) and that minimum plus its delta times 1 (2^28 at the point): the decoder's sum keeps
// the point, as its top bits come out equal, where a positive minimum's would rise by one.
CodebookFields negativeMinimumBook(int binaryPoint) {
    CodebookFields book;
    book.minimum = MusicTest::vorbisFloat(0x1fffff, binaryPoint + 10, true);
    book.delta = floatAtPoint(binaryPoint - 2);
    book.lookupValues = {0, 1};
    return book;
}

// A sequence book of two dimensions whose one value is its minimum (a mantissa near 2^31 at the
// binary point): the second dimension adds the first's value to it, which raises the book's
// point by one.
CodebookFields sequenceBook(int binaryPoint) {
    CodebookFields book;
    book.dimensions = 2;
    book.minimum = MusicTest::vorbisFloat(0x1fffff, binaryPoint + 10);
    book.values = 1;
    book.lookupValues = {0};
    book.sequence = 1;
    return book;
}

// A whole page of the serial number that begins a stream of one packet ("x", no Vorbis header).
std::string beginningPage(int serial) {
    return MusicTest::withPagesEdited(
        MusicTest::makePage(serial, 0, false, {1}, "x"), [](MusicTest::EditedPage& page) {
            page.header[5] = static_cast<char>(page.header[5] | MusicTest::beginsStream);
        });
}

// The lacing values of one packet of the size.
std::vector<unsigned char> lacingOf(std::size_t size) {
    std::vector<unsigned char> lacing(size / 255, 255);
    lacing.push_back(static_cast<unsigned char>(size % 255));
    return lacing;
}

// A link of 10 ms (blip) as oggenc writes it, at the serial number.
std::string blipLink(const ScratchDirectory& dir, int serial = 12345) {
    return MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::blip, serial));
}

std::string checkOggData(const std::string& data) {
    return errorText([&] { Kyed::checkVorbisData(data.data(), data.size()); });
}

// Floor 1 of type 0 over codebook 1 at the binary point.
void addFloor0BookAt(SetupFields& setup, int binaryPoint) {
    setup.codebooks.push_back(bookAtPoint(binaryPoint));
    setup.floors.emplace_back();
    setup.floors.back().type = 0;
    setup.floors.back().books = {1};
}

const std::string outOfRange = "a version, channel count, rate or block size out of range";
const std::string pointsText = "two points at the same position";
const std::string couplingText = "a coupling step of channels that do not exist";
const std::string floor0Text = "an order, rate, bark map size or amplitude width out of range";

const Rule rules[] = {
    // The identification header.
    {"version", identificationWith([](auto& f, bool past) { f.version = past ? 1 : 0; }),
     "fields", outOfRange},
    {"channels", identificationWith([](auto& f, bool past) { f.channels = past ? 0 : 1; }),
     "fields", outOfRange},
    {"rate", identificationWith([](auto& f, bool past) { f.rate = past ? 0 : 1; }), "fields",
     outOfRange},
    {"short block exponent",
     identificationWith([](auto& f, bool past) { f.shortBlockBits = past ? 5 : 6; }), "fields",
     outOfRange},
    {"long block exponent",
     identificationWith([](auto& f, bool past) { f.longBlockBits = past ? 14 : 13; }), "fields",
     outOfRange},
    {"short block above the long one",
     identificationWith([](auto& f, bool past) {
         f.longBlockBits = 8;
         f.shortBlockBits = past ? 9 : 8;
     }),
     "fields", outOfRange},
    {"identification framing bit",
     identificationWith([](auto& f, bool past) { f.framing = past ? 0 : 1; }), "fields",
     outOfRange},
    {"identification one byte short",
     [](bool past) {
         std::string packet = MusicTest::writeIdentification({});
         packet.resize(packet.size() - (past ? 1 : 0));
         return checkIdentificationPacket(packet);
     },
     "fields", "the header ends early"},
    // The setup header's codebooks.
    {"packet type", setupWith([](SetupFields& s, bool past) { s.packetType = past ? 4 : 5; }),
     "", "not a setup header"},
    {"sync pattern", bookWith([](CodebookFields& b, bool past) { b.sync += past ? 1 : 0; }),
     "codebook 1", "no codebook sync pattern"},
    {"dimension", bookWith([](CodebookFields& b, bool past) { b.dimensions = past ? 0 : 1; }),
     "codebook 1", "dimension 0"},
    {"entries (one used entry at the limit)", bookWith([](CodebookFields& b, bool past) {
         b.entries = past ? 0 : 1;
         b.lengths.resize(b.entries, 1);
     }),
     "codebook 1", "no entries"},
    {"most entries", bookWith([](CodebookFields& b, bool past) {
         b = MusicTest::sparseBook(Limits::codebookEntries + (past ? 1 : 0));
     }),
     "codebook 1",
     std::to_string(Limits::codebookEntries + 1) + " entries, more than " +
         std::to_string(Limits::codebookEntries)},
    {"entries times dimensions", bookWith([](CodebookFields& b, bool past) {
         b = MusicTest::sparseBook(Limits::codebookEntries, past ? 128 : 127);
     }),
     "codebook 1", "too many entries times dimensions"},
    {"a code of 32 bits", bookWith([](CodebookFields& b, bool past) {
         // One code of each length from 1 bit and two of the longest: a complete code.
         const std::uint32_t longest = past ? 33 : 32;
         b = MusicTest::orderedBook(longest + 1, 1);
         b.lengths.assign(longest, 1);
         b.lengths.back() = 2;
     }),
     "codebook 1", "a code longer than 32 bits"},
    {"code lengths of ordered entries", bookWith([](CodebookFields& b, bool past) {
         b = MusicTest::orderedBook(2, 1);
         b.lengths = {past ? 3u : 2u};
     }),
     "codebook 1", "more code lengths than entries"},
    {"used entries", bookWith([](CodebookFields& b, bool past) {
         b = MusicTest::sparseBook(2);
         b.lengths = {past ? 0u : 1u, 0};
     }),
     "codebook 1", "no entry is used"},
    {"most used codes", bookWith([](CodebookFields& b, bool past) {
         // 2^15 codes of 15 bits, or one of them split into two of 16 bits.
         b = MusicTest::orderedBook(past ? 32769 : 32768, 15);
         if (past) {
             b.lengths = {32767, 2};
         }
     }),
     "codebook 1", "more than 32768 codes"},
    {"complete prefix code", bookWith([](CodebookFields& b, bool past) {
         b.entries = 3;
         b.lengths = {1, 2, past ? 3u : 2u};
     }),
     "codebook 1", "the code lengths do not form a complete prefix code"},
    {"incomplete code of one used entry", bookWith([](CodebookFields& b, bool past) {
         b = MusicTest::sparseBook(3);
         b.lengths = {2, past ? 2u : 0u, 0};
     }),
     "codebook 1", "the code lengths do not form a complete prefix code"},
    {"lookup type", bookWith([](CodebookFields& b, bool past) {
         b.lookupType = past ? 3 : 2;
         b.values = 2;
     }),
     "codebook 1", "lookup type 3"},
    {"lattice of a type 1 book", bookWith([](CodebookFields& b, bool past) {
         b.entries = 1;
         b.lengths = {1};
         b.dimensions = past ? 63 : 62;
         b.lookupType = 1;
         b.values = 1;
     }),
     "codebook 1", "too many dimensions for its lattice"},
    {"shift of a value to its book's binary point", bookWith([](CodebookFields& b, bool past) {
         // A zero minimum: the value 0 is at point 0; delta at -33 makes 1 times it a value at
         // point -31.
         b.lookupType = 1;
         b.delta = floatAtPoint(past ? -34 : -33);
         b.lookupValues = {0, 1};
     }),
     "codebook 1", "shifts a value by 32 bits to the book's binary point, more than 31"},
    {"time type", setupWith([](SetupFields& s, bool past) { s.times = {past ? 1u : 0u}; }),
     "time 0", "a type other than 0"},
    // Floors.
    {"floor type", floorWith([](FloorFields& f, bool past) { f.type = past ? 2 : 1; }), "floor 1",
     "type 2"},
    {"floor 0 order", floorWith([](FloorFields& f, bool past) {
         f.type = 0;
         f.order = past ? 0 : 1;
     }),
     "floor 1", floor0Text},
    {"floor 0 rate", floorWith([](FloorFields& f, bool past) {
         f.type = 0;
         f.rate = past ? 1 : 2;
     }),
     "floor 1", floor0Text},
    {"floor 0 bark map size", floorWith([](FloorFields& f, bool past) {
         f.type = 0;
         f.barkMapSize = past ? 0 : 1;
     }),
     "floor 1", floor0Text},
    {"floor 0 amplitude bits", floorWith([](FloorFields& f, bool past) {
         f.type = 0;
         f.amplitudeBits = past ? 32 : 31;
     }),
     "floor 1", floor0Text},
    {"floor 0 book number", floorWith([](FloorFields& f, bool past) {
         f.type = 0;
         f.books = {past ? 1u : 0u};
     }),
     "floor 1", "codebook 1 does not exist"},
    {"floor 0 book without values", setupWith([](SetupFields& s, bool past) {
         s.codebooks.push_back(MusicTest::sparseBook(2));
         s.floors.emplace_back();
         s.floors.back().type = 0;
         s.floors.back().books = {past ? 1u : 0u};
     }),
     "floor 1", "codebook 1 has no values"},
    {"floor 1 class book number", floorWith([](FloorFields& f, bool past) {
         f.partitions = 1;
         f.points = {1};
         f.subclassBits = 1;
         f.subbooks = {0, 0};
         f.classBook = past ? 1 : 0;
     }),
     "floor 1", "codebook 1 does not exist"},
    {"floor 1 subclass book number", floorWith([](FloorFields& f, bool past) {
         f.partitions = 1;
         f.points = {1};
         f.subbooks = {past ? 2u : 1u};
     }),
     "floor 1", "codebook 1 does not exist"},
    {"floor 1 points", floorWith([](FloorFields& f, bool past) {
         f.partitions = past ? 16 : 21;
         f.classDimensions = past ? 4 : 3;
         f.rangeBits = 7;
         f.points = numbersFrom(2, past ? 64 : 63);
     }),
     "floor 1", "more than 63 points"},
    {"floor 1 points at one position", floorWith([](FloorFields& f, bool past) {
         f.partitions = 1;
         f.classDimensions = 2;
         f.points = {past ? 2u : 1u, 2};
     }),
     "floor 1", pointsText},
    {"floor 1 point at position 0", floorWith([](FloorFields& f, bool past) {
         f.partitions = 1;
         f.points = {past ? 0u : 1u};
     }),
     "floor 1", pointsText},
    {"floor 0 shift of its book's values right", setupWith([](SetupFields& s, bool past) {
         addFloor0BookAt(s, floor0Point - 31 - (past ? 1 : 0));
     }),
     "floor 1", shiftText("right")},
    {"floor 0 shift of its book's values left", setupWith([](SetupFields& s, bool past) {
         addFloor0BookAt(s, floor0Point + 31 + (past ? 1 : 0));
     }),
     "floor 1", shiftText("left")},
    // Residues.
    {"residue type", residueWith([](ResidueFields& r, bool past) { r.type = past ? 3 : 2; }),
     "residue 1", "type 3"},
    {"residue classbook number",
     residueWith([](ResidueFields& r, bool past) { r.classbook = past ? 1 : 0; }), "residue 1",
     "codebook 1 does not exist"},
    {"residue stage book number", residueWith([](ResidueFields& r, bool past) {
         r.cascades = {1};
         r.books = {past ? 1u : 0u};
     }),
     "residue 1", "codebook 1 does not exist"},
    {"residue stage book without values", setupWith([](SetupFields& s, bool past) {
         s.codebooks.push_back(MusicTest::sparseBook(2));
         s.residues.emplace_back();
         s.residues.back().cascades = {1};
         s.residues.back().books = {past ? 1u : 0u};
     }),
     "residue 1", "codebook 1 has no values"},
    {"residue shift of a stage book's values right", setupWith([](SetupFields& s, bool past) {
         addStageBookAt(s, residuePoint - 31 - (past ? 1 : 0));
     }),
     "residue 1", shiftText("right")},
    {"residue shift of a stage book's values left", setupWith([](SetupFields& s, bool past) {
         addStageBookAt(s, residuePoint + 31 + (past ? 1 : 0));
     }),
     "residue 1", shiftText("left")},
    // The decoder's sums of a book's values, which set its binary point, as its arithmetic makes
    // them.
    {"residue shift of a book of a negative minimum", setupWith([](SetupFields& s, bool past) {
         addStageBook(s, negativeMinimumBook(residuePoint + 31 + (past ? 1 : 0)));
     }),
     "residue 1", shiftText("left")},
    {"residue shift of a stage book whose values add up", setupWith([](SetupFields& s, bool past) {
         addStageBook(s, sequenceBook(residuePoint + 30 + (past ? 1 : 0)));
     }),
     "residue 1", shiftText("left")},
    {"classifications of the classbook's entries", residueWith([](ResidueFields& r, bool past) {
         r.classifications = past ? 3 : 2;
         r.cascades.assign(r.classifications, 0);
     }),
     "residue 1", "more classifications than its classbook has entries"},
    {"decode tables of a residue over its modes and submaps",
     setupWith([](SetupFields& s, bool past) {
         // 16 tables in 64 x 16 submaps, or 29 in 35 x 16 + 5.
         if (past) {
             addResidueUses(s, 29, 35, 5);
         } else {
             addResidueUses(s, 16, 64, 0);
         }
     }),
     "residue 1",
     std::to_string(Limits::residueDecodeTables + 1) +
         " decode tables over its modes and submaps, more than " +
         std::to_string(Limits::residueDecodeTables)},
    // Mappings.
    {"mapping type", mappingWith([](MappingFields& m, bool past) { m.type = past ? 1 : 0; }),
     "mapping 1", "type 1"},
    {"coupling magnitude equal to its angle",
     mappingWith([](MappingFields& m, bool past) { m.coupling = {{past ? 1 : 0, 1}}; }, 3),
     "mapping 1", couplingText},
    {"coupling magnitude channel",
     mappingWith([](MappingFields& m, bool past) { m.coupling = {{past ? 3 : 2, 0}}; }, 3),
     "mapping 1", couplingText},
    {"coupling angle channel",
     mappingWith([](MappingFields& m, bool past) { m.coupling = {{0, past ? 3 : 2}}; }, 3),
     "mapping 1", couplingText},
    {"mapping reserved bits",
     mappingWith([](MappingFields& m, bool past) { m.reserved = past ? 1 : 0; }), "mapping 1",
     "reserved bits set"},
    {"submap number", mappingWith([](MappingFields& m, bool past) {
         m = submapsOf(2, 0, 0);
         m.multiplex = {past ? 2u : 1u, 0};
     }),
     "mapping 1", "submap 2 does not exist"},
    {"floor number (two floors, one residue)", setupWith([](SetupFields& s, bool past) {
         s.floors.emplace_back();
         s.mappings[0].floors = {past ? 2u : 1u};
     }),
     "mapping 0", "floor 2 does not exist"},
    {"residue number (two residues, one floor)", setupWith([](SetupFields& s, bool past) {
         s.residues.emplace_back();
         s.mappings[0].residues = {past ? 2u : 1u};
     }),
     "mapping 0", "residue 2 does not exist"},
    // Modes and the end.
    {"window type",
     setupWith([](SetupFields& s, bool past) { s.modes[0].windowType = past ? 1 : 0; }),
     "mode 0", "a window or transform type other than 0"},
    {"transform type",
     setupWith([](SetupFields& s, bool past) { s.modes[0].transformType = past ? 1 : 0; }),
     "mode 0", "a window or transform type other than 0"},
    {"mode mapping number", setupWith([](SetupFields& s, bool past) {
         s.mappings.emplace_back();
         s.modes[0].mapping = past ? 2 : 1;
     }),
     "mode 0", "mapping 2 does not exist"},
    {"setup framing bit", setupWith([](SetupFields& s, bool past) { s.framing = past ? 0 : 1; }),
     "framing bit", "not set"},
    {"setup one byte short",
     [](bool past) {
         std::string packet = MusicTest::writeSetup({});
         packet.resize(packet.size() - (past ? 1 : 0));
         return checkSetupPacket(packet, 2);
     },
     "", "the header ends early"},
    // What the decoder allocates.
    {"bytes of a link's codebooks",
     setupWith([](SetupFields& s, bool past) {
         addBooksUpToTheLimit(s, Limits::codebookBytes, past);
     }),
     "codebooks",
     "bytes of decoder memory, more than " + std::to_string(Limits::codebookBytes)},
    {"bytes of a link's setup",
     [](bool past) { return checkSetupPacket(setupOfTheWholeLimit(past), 2); },
     "the whole setup",
     std::to_string(Limits::setupBytes + 16) + " bytes of decoder memory, more than " +
         std::to_string(Limits::setupBytes)},
    {"bytes of all links' headers",
     [](bool past) {
         return errorText([&] {
             // Two links of an empty comment (96 bytes), the first setup making up the rest.
             Kyed::VorbisHeaderMemoryTotal total;
             const std::string comment = emptyComment(0);
             const auto* bytes = reinterpret_cast<const unsigned char*>(comment.data());
             Kyed::VorbisSetupLayout setup;
             total.addComment(bytes, comment.size());
             setup.decoderBytes = Limits::allHeadersBytes - 2 * 96 - 1 + (past ? 1 : 0);
             total.add(setup);
             total.addComment(bytes, comment.size());
             setup.decoderBytes = 1;
             total.add(setup);
         });
     },
     "link 2",
     "the headers of the links so far need " + std::to_string(Limits::allHeadersBytes + 1) +
         " bytes of decoder memory, more than " + std::to_string(Limits::allHeadersBytes)},
    // The Ogg data.
    {"streams that begin a link together",
     [](bool past) {
         ScratchDirectory dir;
         const std::string link = blipLink(dir);
         const std::size_t firstPageEnd = link.find("OggS", 4);
         std::string data = link.substr(0, firstPageEnd);
         for (int i = 0; i < (past ? 32 : 31); ++i) {
             data += beginningPage(100 + i);
         }
         return checkOggData(data + link.substr(firstPageEnd));
     },
     "Ogg data", "too many streams at once"},
    {"a Vorbis stream that ends after its setup, or after its comment",
     [](bool past) {
         ScratchDirectory dir;
         const MusicTest::VorbisFileParts parts = MusicTest::splitVorbisFile(blipLink(dir));
         std::string data = parts.headerPages.front();
         if (past) {
             data += MusicTest::makePage(parts.serial, 1, false, lacingOf(parts.comment.size()),
                                         parts.comment);
         } else {
             for (std::size_t i = 1; i < parts.headerPages.size(); ++i) {
                 data += parts.headerPages[i];
             }
         }
         return checkOggData(data);
     },
     "Ogg data", "a Vorbis stream ends before its setup header"},
    {"a later link with a Vorbis stream, or with another stream alone",
     [](bool past) {
         ScratchDirectory dir;
         return checkOggData(blipLink(dir) + (past ? beginningPage(999) : blipLink(dir, 999)));
     },
     "Ogg data", "a link without a Vorbis stream"},
    {"links of a chain",
     [](bool past) {
         ScratchDirectory dir;
         const std::string chain = MusicTest::chainOfSmallestLinks(
             MusicTest::splitVorbisFile(
                 MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::blip))),
             Limits::links + (past ? 1 : 0));
         return errorText([&] { Kyed::checkVorbisData(chain.data(), chain.size()); });
     },
     "Ogg data", "more than " + std::to_string(Limits::links) + " links"},
};

TEST(VorbisSetupCheck, PassesEachRuleAtItsLimitAndRefusesOnePastWithItsText) {
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        EXPECT_EQ(rule.check(false), "<no error>");
        const std::string text = rule.check(true);
        const std::string start = rule.where == "Ogg data" ? "vorbis: Invalid Ogg data: "
                                  : rule.where == "fields"
                                      ? "vorbis: Invalid Vorbis identification header: fields: "
                                      : "vorbis: Invalid Vorbis setup header: " +
                                            (rule.where.empty() ? "" : rule.where + ": ");
        EXPECT_EQ(text.compare(0, start.size(), start), 0) << text;
        EXPECT_TRUE(
            text.size() >= rule.ending.size() &&
            text.compare(text.size() - rule.ending.size(), std::string::npos, rule.ending) == 0)
            << text;
    }
}

// The memory model's figures, each worked out by hand from the decoder's allocations (a heap
// block rounded up to 16 bytes with 16 more): a book's codes, entry numbers and lengths with a
// first-lookup table of 2^(bits of the used entries - 4) words, within 2^5 and 2^8; its values;
// a floor of type 0 and its look-up (a table of half the longest block and one of its bark map);
// a residue's look-up whose classifications have no stage books; a mode and its look-up.
TEST(VorbisDecoderMemory, FiguresFollowTheDecodersAllocations) {
    namespace Memory = Kyed::VorbisDecoderMemory;
    const struct {
        const char* name;
        std::uint64_t figure;
        std::uint64_t expected;
    } rows[] = {
        {"a book of 255 entries: a first table of 32 words", Memory::codebook(1, 255, 255, 0, 0),
         5776},
        {"256 entries: 32 words", Memory::codebook(1, 256, 256, 0, 0), 5776},
        {"512 entries: 64 words", Memory::codebook(1, 512, 512, 0, 0), 11280},
        {"1,024 entries: 128 words", Memory::codebook(1, 1024, 1024, 0, 0), 22288},
        {"4,095 entries: 256 words", Memory::codebook(1, 4095, 4095, 0, 0), 87312},
        {"4,096 entries: 256 words", Memory::codebook(1, 4096, 4096, 0, 0), 87312},
        {"a book of 256 entries with 16 values in 2 dimensions",
         Memory::codebook(2, 256, 256, 1, 16), 10048},
        {"a floor of type 0", Memory::floorSetup(0), 128},
        {"a floor of type 0's look-up, of a bark map of 256", Memory::floorLookup(0, 256), 17520},
        {"a residue's look-up, 4 classifications without stage books, 16 tables of 2",
         Memory::residueLookup(4, 0, 16, 2), 848},
        {"a mode", Memory::modeSetup(), 32},
        {"a mode's look-up of 1 submap", Memory::modeLookup(1), 224},
        {"a mode's look-up of 16 submaps", Memory::modeLookup(16), 672},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.figure, row.expected) << row.name;
    }
}

// The decoder allocates 32 bytes and more for each comment of 4 bytes, and keeps them from the open
// on: a comment header of five million empty comments (20 MB) takes 220 MB, one of six million
// too much.
TEST(VorbisSetupCheck, CountsTheMemoryOfEachComment) {
    for (const std::uint32_t comments : {5u << 20, 6u << 20}) {
        SCOPED_TRACE(comments);
        const std::string comment = emptyComment(comments);
        const std::string text = errorText([&] {
            Kyed::VorbisHeaderMemoryTotal total;
            total.addComment(reinterpret_cast<const unsigned char*>(comment.data()),
                             comment.size());
        });
        if (comments == 5u << 20) {
            EXPECT_EQ(text, "<no error>");
        } else {
            EXPECT_EQ(text.rfind("vorbis: Invalid Vorbis setup header: link 1: the headers of the "
                                 "links so far need ",
                                 0),
                      0u)
                << text;
        }
    }
}

// A comment header of the vendor "kyplayer" and the comment "a=b" (31 bytes), its length fields,
// type and framing bit as given.
std::string commentHeader(std::uint32_t type, std::uint32_t vendorLength, std::uint32_t comments,
                          std::uint32_t commentLength, std::uint32_t framing) {
    MusicTest::BitWriter out;
    out.put(type, 8);
    out.putString("vorbis");
    out.put(vendorLength, 32);
    out.putString("kyplayer");
    out.put(comments, 32);
    out.put(commentLength, 32);
    out.putString("a=b");
    out.put(framing, 1);
    return out.bytes();
}

// The decoder refuses a comment header whose lengths run past the whole bytes left after them, or
// whose framing bit is missing; each length at its limit passes its own rule and fails the next.
TEST(VorbisSetupCheck, ReadsCommentHeadersAsTheDecoderReadsThem) {
    const struct {
        const char* name;
        std::string header;
        const char* refusal; // empty: taken
    } rows[] = {
        {"whole", commentHeader(3, 8, 1, 3, 1), ""},
        {"another header's type", commentHeader(5, 8, 1, 3, 1), "not a comment header"},
        {"a vendor length of the bytes left", commentHeader(3, 20, 1, 3, 1),
         "the comment count runs past the header"},
        {"a vendor length past them", commentHeader(3, 21, 1, 3, 1),
         "the vendor string runs past the header"},
        {"a comment count of the bytes left", commentHeader(3, 8, 2, 3, 1),
         "comment 1 runs past the header"},
        {"a comment count past them", commentHeader(3, 8, 3, 3, 1),
         "the comment count runs past the header"},
        {"a comment length of the bytes left", commentHeader(3, 8, 1, 4, 1), "framing bit not set"},
        {"a comment length past them", commentHeader(3, 8, 1, 5, 1),
         "comment 0 runs past the header"},
        {"no framing bit", commentHeader(3, 8, 1, 3, 0), "framing bit not set"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = errorText([&] {
            Kyed::VorbisHeaderMemoryTotal total;
            total.addComment(reinterpret_cast<const unsigned char*>(row.header.data()),
                             row.header.size());
        });
        if (*row.refusal == '\0') {
            EXPECT_EQ(text, "<no error>");
        } else {
            EXPECT_EQ(text,
                      std::string("vorbis: Invalid Vorbis comment header: link 1: ") + row.refusal);
        }
    }
}

enum class Mode { Memory, Streamed };

// A damaged file of an oggenc stream and how the decoder is to take it: refused with a text that
// starts with refusal, or (refusal empty) played to its end and seeked in.
struct DamagedFile {
    const char* name;
    std::function<std::string(const MusicTest::VorbisFileParts&, const ScratchDirectory&)> make;
    std::string refusal;
    bool eitherWay = false; // refused with any "vorbis: " text, or played
};

// The data with the beginning-of-stream flag set again on its second page, which holds the comment
// and the setup.
std::string flagBeginningAgain(const std::string& bytes) {
    return MusicTest::withPagesEdited(bytes, [](MusicTest::EditedPage& page) {
        if (page.index == 1) {
            page.header[5] = static_cast<char>(page.header[5] | MusicTest::beginsStream);
        }
    });
}

// The data with its pages numbered from 1.
std::string numberedFromOne(const std::string& bytes) {
    return MusicTest::withPagesEdited(bytes, [](MusicTest::EditedPage& page) {
        MusicTest::setPageNumber(page.header, MusicTest::pageNumber(page.header) + 1);
    });
}

// Two streams multiplexed: their first pages, then the rest of the first's, then the second's.
std::string beganTogether(const std::string& first, const std::string& second) {
    const std::size_t firstEnd = first.find("OggS", 4);
    const std::size_t secondEnd = second.find("OggS", 4);
    return first.substr(0, firstEnd) + second.substr(0, secondEnd) + first.substr(firstEnd) +
           second.substr(secondEnd);
}

// Noise compresses badly: some 100 KB, so that the decoder's search for the links of a chain
// begins with a look halfway.
const MusicTest::Music noise{"noise.ogg", 44100, 2, 10000, "whitenoise vol 0.5"};

// A whole mono file (serial 999), the first link of chains.
std::string monoLink(const ScratchDirectory& dir) {
    return MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::monoSweep, 999));
}

// The file with a residue of type 0 that lists a book of dimension 0.
std::string zeroDimensionBook(const MusicTest::VorbisFileParts& parts) {
    return MusicTest::withResidueTypeZero(parts, true);
}

// The header pages of a mono stream of the serial number whose setup has a residue of type 0 that
// lists a book of dimension 0.
std::string damagedHeaderPages(const ScratchDirectory& dir, int serial) {
    const MusicTest::VorbisFileParts mono = MusicTest::splitVorbisFile(
        MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::monoSweep, serial)));
    std::string pages;
    for (const std::string& page :
         MusicTest::splitVorbisFile(zeroDimensionBook(mono)).headerPages) {
        pages += page;
    }
    return pages;
}

// The link with hidden inside the page where the decoder's search for the link that follows looks
// first, in a chain of the link and rest: halfway between where the search begins (the end of the
// link's headers; in a later link, the end of its first audio page) and the chain's last page.
std::string withHiddenWhereTheLinkSearchLooks(const std::string& link, const std::string& hidden,
                                              const std::string& rest, bool firstLink) {
    const MusicTest::VorbisFileParts parts = MusicTest::splitVorbisFile(link);
    std::size_t searchStart = link.size() - parts.audioPages.size();
    if (!firstLink) {
        searchStart += parts.audioPages.find("OggS", 4);
    }
    const std::size_t lacingBytes = hidden.size() / 255 + 1;
    const std::size_t lastPage = link.size() + lacingBytes + hidden.size() + rest.rfind("OggS");
    return MusicTest::withPagesHidden(link, (searchStart + lastPage) / 2, hidden);
}

// The file with the comment header's signature broken ("vorbiz"): the decoder refuses the link,
// and would lose what it had set up for a chain's earlier links.
std::string withCommentSignatureBroken(const MusicTest::VorbisFileParts& parts) {
    MusicTest::VorbisFileParts broken = parts;
    broken.comment[6] = 'z';
    return MusicTest::withSetup(broken, parts.setup);
}

// The data with bytes that are no pages (no capture pattern in them) after its page of the index.
std::string withBytesAfterPage(const std::string& bytes, std::size_t index, std::size_t count) {
    return MusicTest::withPagesEdited(bytes, [&](MusicTest::EditedPage& page) {
        if (page.index == index) {
            page.after = std::string(count, 'x');
        }
    });
}

// The decoder's open looks for each header page within 65,535 bytes of the page before: past
// that, a chain's later link is given up after the earlier ones are set up, which loses what they
// took (LeakSanitizer shows it at the test program's end).
const std::size_t searchedBytes = Kyed::oggHeaderSearchBytes;
std::string withBytesInSecondLinkHeaders(const MusicTest::VorbisFileParts& parts,
                                         const ScratchDirectory& dir, std::size_t count) {
    const std::string first = monoLink(dir);
    return first + withBytesAfterPage(MusicTest::withSetup(parts, parts.setup), 0, count);
}

const DamagedFile damagedFiles[] = {
    {"a first page without the beginning-of-stream flag",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return MusicTest::withPagesEdited(
             zeroDimensionBook(parts), [](MusicTest::EditedPage& page) {
                 if (page.index == 0) {
                     page.header[5] = static_cast<char>(page.header[5] & ~MusicTest::beginsStream);
                 }
             });
     },
     "vorbis: Bitstream is not Vorbis data."},
    {"bytes before the first page that the decoder's search reaches",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return std::string(searchedBytes - 1, 'x') + MusicTest::withSetup(parts, parts.setup);
     },
     ""},
    {"bytes before the first page that it does not",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return std::string(searchedBytes, 'x') + MusicTest::withSetup(parts, parts.setup);
     },
     "vorbis: Invalid Ogg data: 65535 bytes that are not pages before a page of a link's headers"},
    {"bytes between the header pages that the search reaches",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return withBytesAfterPage(MusicTest::withSetup(parts, parts.setup), 0, searchedBytes - 1);
     },
     ""},
    {"bytes between a later link's header pages that it does not",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         return withBytesInSecondLinkHeaders(parts, dir, searchedBytes);
     },
     "vorbis: Invalid Ogg data: 65535 bytes that are not pages before a page of a link's headers"},
    {"the same, 70,000 bytes",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         return withBytesInSecondLinkHeaders(parts, dir, 70000);
     },
     "vorbis: Invalid Ogg data: 70000 bytes that are not pages before a page of a link's headers"},
    {"a later link of a stream that is not Vorbis",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return MusicTest::withSetup(parts, parts.setup) + beginningPage(999) +
                MusicTest::makePage(999, 1, false, {1}, "y");
     },
     "vorbis: Invalid Ogg data: a link without a Vorbis stream"},
    {"a comment header without its signature",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return withCommentSignatureBroken(parts);
     },
     "vorbis: Invalid Vorbis comment header: link 1: not a comment header"},
    {"the same in the second link of a chain",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         const std::string first = MusicTest::makeOgg(dir, MusicTest::monoSweep, 999);
         return MusicTest::fileContents(first) + withCommentSignatureBroken(parts);
     },
     "vorbis: Invalid Vorbis comment header: link 2: not a comment header"},
    {"(a) one code length changed",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return MusicTest::withOneCodeLengthChanged(parts);
     },
     "vorbis: Invalid Vorbis setup header: codebook "},
    {"(a) in the second link of a chain",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         const std::string first = MusicTest::makeOgg(dir, MusicTest::monoSweep, 999);
         return MusicTest::fileContents(first) + MusicTest::withOneCodeLengthChanged(parts);
     },
     "vorbis: Invalid Vorbis setup header: codebook "},
    {"(b) a setup header spliced from two streams",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         const std::string other = MusicTest::makeOgg(dir, MusicTest::monoSweep);
         return MusicTest::splicedSetup(parts,
                                        MusicTest::splitVorbisFile(MusicTest::fileContents(other)));
     },
     "vorbis: ", true},
    // Pages the decoder reads otherwise than a walk from page to page would, around a setup whose
    // residue of type 0 lists a book of dimension 0 (which divides by zero in the decoder).
    {"the beginning-of-stream flag again on the setup's page",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return flagBeginningAgain(zeroDimensionBook(parts));
     },
     "vorbis: Invalid Ogg data: a page of a Vorbis stream's headers is missing"},
    {"the same in the second link of a chain",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         return monoLink(dir) + flagBeginningAgain(zeroDimensionBook(parts));
     },
     "vorbis: Invalid Ogg data: a page of a Vorbis stream's headers is missing"},
    {"a stream whose pages are numbered from 1",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return numberedFromOne(zeroDimensionBook(parts));
     },
     "vorbis: Invalid Vorbis setup header: codebook "},
    {"the same in the second link of a chain",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         return monoLink(dir) + numberedFromOne(zeroDimensionBook(parts));
     },
     "vorbis: Invalid Vorbis setup header: codebook "},
    // The hidden headers bear the second link's serial number: the decoder would decode that
    // link with their setup.
    {"a link's header pages hidden in the first link's audio",
     [](const MusicTest::VorbisFileParts&, const ScratchDirectory& dir) {
         const std::string hidden = damagedHeaderPages(dir, 999);
         const std::string second = monoLink(dir);
         return withHiddenWhereTheLinkSearchLooks(
                    MusicTest::fileContents(MusicTest::makeOgg(dir, noise)), hidden, second, true) +
                second;
     },
     "vorbis: Invalid Ogg data: a page hidden inside another page"},
    {"the same in the second link of a chain",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         const std::string hidden = damagedHeaderPages(dir, 999);
         const std::string third = monoLink(dir);
         return MusicTest::withSetup(parts, parts.setup) +
                withHiddenWhereTheLinkSearchLooks(
                    MusicTest::fileContents(MusicTest::makeOgg(dir, noise, 54321)), hidden, third,
                    false) +
                third;
     },
     "vorbis: Invalid Ogg data: a page hidden inside another page"},
    {"a damaged setup in a stream that begins together with another",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         return beganTogether(zeroDimensionBook(parts), monoLink(dir));
     },
     "vorbis: Invalid Vorbis setup header: codebook "},
    {"the same in the stream that begins second",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         return beganTogether(monoLink(dir), zeroDimensionBook(parts));
     },
     "vorbis: Invalid Vorbis setup header: codebook "},
    {"bytes before the first page",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return "ID3" + zeroDimensionBook(parts);
     },
     "vorbis: Invalid Vorbis setup header: codebook "},
    {"(c) a lattice book of dimension 0",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return zeroDimensionBook(parts);
     },
     "vorbis: Invalid Vorbis setup header: codebook "},
    {"(d) a listed book of dimension 0 in a residue of type 0",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return MusicTest::withResidueTypeZero(parts, true);
     },
     "vorbis: Invalid Vorbis setup header: codebook "},
    {"(e) a residue stage book's value exponents raised: its values shifted left by 213 bits",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return MusicTest::withStageBookExponents(parts, 1000);
     },
     "vorbis: Invalid Vorbis setup header: residue 0: codebook 24 shifts its values left by 213 "},
    {"(e) lowered: its values shifted right by 37 bits",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return MusicTest::withStageBookExponents(parts, 750);
     },
     "vorbis: Invalid Vorbis setup header: residue 0: codebook 24 shifts its values right by 37 "},
    {"a residue of type 0 alone",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return MusicTest::withResidueTypeZero(parts, false);
     },
     ""},
};

// A setup whose residue 1 has 2 classifications over a classbook (codebook 1) of 2^dimensions
// entries, two of them used, in each of the 16 submaps of 64 modes: the decoder would make
// 2^dimensions tables for each of the 1024.
std::string manyResidueTables(const MusicTest::VorbisFileParts& parts, std::uint32_t dimensions) {
    SetupFields setup;
    setup.codebooks.push_back(MusicTest::sparseBook(1u << dimensions, dimensions));
    ResidueFields residue;
    residue.classifications = 2;
    residue.classbook = 1;
    residue.cascades = {0, 0};
    setup.residues.push_back(residue);
    setup.mappings.push_back(submapsOf(16, 0, 1));
    setup.modes.assign(64, ModeFields{0, 0, 0, 1});
    return MusicTest::withSetup(parts, MusicTest::writeSetup(setup));
}

// links links of parts, each of its own serial number, whose setups have books of 32,768 codes.
std::string linksOfLargeBooks(const MusicTest::VorbisFileParts& parts, int links, int books) {
    SetupFields setup;
    setup.codebooks.resize(1 + static_cast<std::size_t>(books), MusicTest::orderedBook(32768, 15));
    setup.codebooks[0] = CodebookFields{};
    const std::string link = MusicTest::withSetup(parts, MusicTest::writeSetup(setup));
    return MusicTest::chainOf(link, static_cast<std::size_t>(links), 5000);
}

// The data after a whole first link.
std::string asSecondLink(const ScratchDirectory& dir, const std::string& data) {
    return MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::monoSweep, 999)) + data;
}

// Setups the decoder would spend gigabytes and minutes on; also opened under an allocation limit.
const DamagedFile boundlessFiles[] = {
    {"a residue classbook of 2^17 entries, two used, in 64 modes x 16 submaps",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return manyResidueTables(parts, 17);
     },
     "vorbis: Invalid Vorbis setup header: codebook 1: 131072 entries, more than "},
    {"the same of 2^16 entries",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return manyResidueTables(parts, 16);
     },
     "vorbis: Invalid Vorbis setup header: residue 1: 67108864 decode tables over its modes "},
    {"the same of 2^16 entries in the second link of a chain",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         return asSecondLink(dir, manyResidueTables(parts, 16));
     },
     "vorbis: Invalid Vorbis setup header: residue 1: 67108864 decode tables over its modes "},
    {"8 links of 255 books of 32,768 codes",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return linksOfLargeBooks(parts, 8, 255);
     },
     "vorbis: Invalid Vorbis setup header: codebooks: "},
    {"24 links of 20 books of 32,768 codes, each within a link's limits",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return linksOfLargeBooks(parts, 24, 20);
     },
     "vorbis: Invalid Vorbis setup header: link 18: the headers of the links so far need "},
    {"the same after a first link",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         return asSecondLink(dir, linksOfLargeBooks(parts, 24, 20));
     },
     "vorbis: Invalid Vorbis setup header: link 19: the headers of the links so far need "},
};

class DamagedSetups : public ::testing::TestWithParam<Mode> {};

TEST_P(DamagedSetups, AreRefusedWithTheirTextOrPlay) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    const MusicTest::VorbisFileParts parts =
        MusicTest::splitVorbisFile(MusicTest::fileContents(ogg));
    const std::size_t wholeLength =
        MusicTest::stereoSweep.lengthMs * MusicTest::stereoSweep.rate / 1000 * 2;
    std::vector<const DamagedFile*> all;
    const auto addAll = [&all](const auto& table) {
        for (const DamagedFile& damaged : table) {
            all.push_back(&damaged);
        }
    };
    addAll(damagedFiles);
    addAll(boundlessFiles);
    for (const DamagedFile* file : all) {
        const DamagedFile& damaged = *file;
        SCOPED_TRACE(damaged.name);
        dir.write("damaged.ogg", damaged.make(parts, dir));
        std::size_t decoded = 0;
        const std::string text = errorText([&] {
            Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(
                dir.file("damaged.ogg").c_str(), GetParam() == Mode::Memory, files);
            decoded = MusicTest::decodeRest(decoder).size();
            decoder.seekMs(decoder.lengthMs() / 2);
            MusicTest::decodeRest(decoder);
        });
        if (damaged.refusal.empty()) {
            EXPECT_EQ(text, "<no error>");
            EXPECT_EQ(decoded, wholeLength);
        } else if (!damaged.eitherWay || text != "<no error>") {
            EXPECT_EQ(text.compare(0, damaged.refusal.size(), damaged.refusal), 0) << text;
        }
    }
}

// Lets the process allocate bytes more than it has (the data segment, which holds what the heap
// maps, under ASan as without it).
void limitAllocationTo(std::uint64_t bytes) {
    std::ifstream status("/proc/self/status");
    std::string line;
    std::uint64_t dataKiB = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmData:", 0) == 0) {
            dataKiB = std::stoull(line.substr(7));
        }
    }
    const rlimit limit{dataKiB * 1024 + bytes, dataKiB * 1024 + bytes};
    if (dataKiB == 0 || setrlimit(RLIMIT_DATA, &limit) != 0) {
        std::_Exit(2);
    }
}

TEST_P(DamagedSetups, WithoutBoundAreRefusedWithinAnAllocationLimit) {
    ScratchDirectory dir;
    const MusicTest::VorbisFileParts parts = MusicTest::splitVorbisFile(
        MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::stereoSweep)));
    for (const DamagedFile& damaged : boundlessFiles) {
        SCOPED_TRACE(damaged.name);
        dir.write("damaged.ogg", damaged.make(parts, dir));
        // Exits 0 when refused with its text, 1 with another or none (the decoder builds its
        // look-ups at the first read).
        EXPECT_EXIT(
            {
                limitAllocationTo(std::uint64_t(256) << 20);
                Kyen::DirectFileSystem files;
                const std::string text = errorText([&] {
                    Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(
                        dir.file("damaged.ogg").c_str(), GetParam() == Mode::Memory, files);
                    char samples[4096];
                    decoder.read(samples, sizeof samples);
                });
                std::fprintf(stderr, "%s\n", text.c_str());
                std::_Exit(text.compare(0, damaged.refusal.size(), damaged.refusal) == 0 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DamagedSetups, ::testing::Values(Mode::Memory, Mode::Streamed),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::Memory ? "Memory" : "Streamed";
                         });

} // namespace

} // namespace vorbis_setup_check_test
