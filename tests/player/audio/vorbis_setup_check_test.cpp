// The check of Vorbis setup headers: every setting oggenc writes passes it and decodes exactly as
// the decoder alone decodes it; setup headers damaged in the ways that made the decoder divide by
// zero or read past its tables are refused with a text that says where, or play, in both modes of
// Kyed::VorbisDecoder.

#include "player/audio/vorbis_header_scan.h"
#include "player/audio/vorbis_setup_check.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/tremor_reference.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <functional>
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

// One field of an oggenc setup header changed (or its last bytes cut off), and the start and the
// end of the text its check gives.
struct Damage {
    const char* name;
    std::function<void(MusicTest::PacketBits&)> edit;
    std::string textStart;
    std::string textEnd = "";
    std::size_t bytesCut = 0;
};

std::string bookText(const Kyed::VorbisSetupLayout& setup, const Kyed::VorbisCodebookLayout& book) {
    return "codebook " + std::to_string(&book - setup.codebooks.data()) + ": ";
}

TEST(VorbisSetupCheck, RefusesDamagedFieldsSayingWhere) {
    ScratchDirectory dir;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    const MusicTest::VorbisFileParts parts =
        MusicTest::splitVorbisFile(MusicTest::fileContents(ogg));
    const auto* identification =
        reinterpret_cast<const unsigned char*>(parts.identification.data());
    ASSERT_EQ(Kyed::readVorbisIdentification(identification, parts.identification.size())->channels,
              2);
    const auto* setupBytes = reinterpret_cast<const unsigned char*>(parts.setup.data());
    const Kyed::VorbisSetupLayout setup = Kyed::readVorbisSetup(setupBytes, parts.setup.size(), 2);
    ASSERT_FALSE(setup.residues.empty());
    const std::size_t classbookBit = setup.residues[0].typeBit + 16 + 3 * 24 + 6;

    const std::string header = "vorbis: Invalid Vorbis setup header: ";
    const auto& lattice = MusicTest::plainLatticeBook(setup);
    const std::string latticeText = header + bookText(setup, lattice);
    const Damage damages[] = {
        {"a code length changed",
         [&](MusicTest::PacketBits& bits) {
             const std::size_t at = MusicTest::firstLengthBit(lattice);
             bits.write(at, 5, bits.read(at, 5) ^ 1);
         },
         latticeText + "the code lengths do not form a complete prefix code"},
        {"dimension 0",
         [&](MusicTest::PacketBits& bits) { bits.write(MusicTest::dimensionBit(lattice), 16, 0); },
         latticeText + "dimension 0"},
        {"lookup type 3",
         [&](MusicTest::PacketBits& bits) { bits.write(lattice.lookupTypeBit, 4, 3); },
         latticeText + "lookup type 3"},
        {"a classbook that does not exist",
         [&](MusicTest::PacketBits& bits) { bits.write(classbookBit, 8, 255); },
         header + "residue 0: codebook 255 does not exist"},
        {"the framing bit cleared",
         [&](MusicTest::PacketBits& bits) {
             std::size_t last = parts.setup.size() * 8 - 1;
             while (bits.read(last, 1) == 0) {
                 --last;
             }
             bits.write(last, 1, 0);
         },
         header + "framing bit: not set"},
        {"the packet cut short", [](MusicTest::PacketBits&) {}, header, "the header ends early",
         100},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        MusicTest::PacketBits bits(parts.setup);
        damage.edit(bits);
        std::string packet = bits.bytes();
        packet.resize(packet.size() - damage.bytesCut);
        const std::string text = errorText([&] {
            Kyed::readVorbisSetup(reinterpret_cast<const unsigned char*>(packet.data()),
                                  packet.size(), 2);
        });
        EXPECT_EQ(text.compare(0, damage.textStart.size(), damage.textStart), 0) << text;
        EXPECT_TRUE(text.size() >= damage.textEnd.size() &&
                    text.compare(text.size() - damage.textEnd.size(), std::string::npos,
                                 damage.textEnd) == 0)
            << text;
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

const DamagedFile damagedFiles[] = {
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
     "vorbis: Invalid Ogg data: a stream begins again where it goes on"},
    {"the same in the second link of a chain",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory& dir) {
         return monoLink(dir) + flagBeginningAgain(zeroDimensionBook(parts));
     },
     "vorbis: Invalid Ogg data: a stream begins again where it goes on"},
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
    {"a residue of type 0 alone",
     [](const MusicTest::VorbisFileParts& parts, const ScratchDirectory&) {
         return MusicTest::withResidueTypeZero(parts, false);
     },
     ""},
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
    for (const DamagedFile& damaged : damagedFiles) {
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

INSTANTIATE_TEST_SUITE_P(Modes, DamagedSetups, ::testing::Values(Mode::Memory, Mode::Streamed),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::Memory ? "Memory" : "Streamed";
                         });

} // namespace

} // namespace vorbis_setup_check_test
