#include "player/audio/decoding/vorbis_decoder.h"

#include "base/archive.h"
#include "base/archive_format/archive_writer.h"
#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace vorbis_decoder_test {

namespace {

using MusicTest::Pcm;

enum class Mode { Memory, Streamed };

std::string modeName(Mode mode) {
    return mode == Mode::Memory ? "Memory" : "Streamed";
}

using MusicTest::errorText;

class DecoderModes : public ::testing::TestWithParam<Mode> {
protected:
    Kyed::VorbisDecoder open(const std::string& path) {
        return Kyed::VorbisDecoder::open(path.c_str(), GetParam() == Mode::Memory, files);
    }

    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
};

INSTANTIATE_TEST_SUITE_P(Modes, DecoderModes, ::testing::Values(Mode::Memory, Mode::Streamed),
                         [](const auto& info) { return modeName(info.param); });

TEST_P(DecoderModes, ReportsTheStreamInfo) {
    for (const MusicTest::Music& music : {MusicTest::stereoSweep, MusicTest::monoSweep}) {
        SCOPED_TRACE(music.name);
        Kyed::VorbisDecoder decoder = open(MusicTest::makeOgg(dir, music));
        EXPECT_EQ(decoder.channels(), static_cast<std::uint32_t>(music.channels));
        EXPECT_EQ(decoder.rate(), music.rate);
        EXPECT_EQ(decoder.lengthMs(), music.lengthMs);
        EXPECT_EQ(decoder.sampleFormat(), 1);
        EXPECT_EQ(decoder.bitsPerSample(), 16);
        EXPECT_EQ(decoder.decodesFromMemory(), GetParam() == Mode::Memory);
        EXPECT_EQ(decoder.positionMs(), 0u);
    }
}

// The integer decoder and oggdec's floating-point one round differently by at most one step.
TEST_P(DecoderModes, DecodesWhatAReferenceDecoderDecodes) {
    for (const MusicTest::Music& music : {MusicTest::stereoSweep, MusicTest::monoSweep}) {
        SCOPED_TRACE(music.name);
        const std::string ogg = MusicTest::makeOgg(dir, music);
        const Pcm reference = MusicTest::referenceDecode(dir, ogg);
        Kyed::VorbisDecoder decoder = open(ogg);
        const Pcm decoded = MusicTest::decodeRest(decoder);
        ASSERT_EQ(decoded.size(), reference.size());
        EXPECT_EQ(decoded.size(), music.lengthMs * music.rate / 1000 * music.channels);
        EXPECT_LE(MusicTest::maxDifference(decoded, reference), 1);
        EXPECT_EQ(decoder.positionMs(), music.lengthMs);
        char buffer[64];
        EXPECT_EQ(decoder.read(buffer, sizeof buffer), 0) << "at the end";
        EXPECT_EQ(decoder.read(buffer, sizeof buffer), 0) << "still at the end";
    }
}

// Times in the stereo sweep and the frames a seek there lands on: forwards, backwards, to the
// start, and to an instant between two samples (rounded down).
struct SeekCase {
    std::uint64_t ms;
    std::size_t frame;
};
const SeekCase seekCases[] = {{2000, 88200}, {500, 22050}, {0, 0}, {1234, 54419}, {3990, 175959}};

// Seeks to the case's time and checks the position and the samples that follow against the file
// decoded straight; returns those samples.
Pcm seekAndCompare(Kyed::VorbisDecoder& decoder, const SeekCase& c, const Pcm& whole) {
    decoder.seekMs(c.ms);
    EXPECT_EQ(decoder.positionMs(), c.frame * 1000 / 44100);
    const Pcm next = MusicTest::decodeSome(decoder, 8192);
    EXPECT_FALSE(next.empty());
    EXPECT_EQ(MusicTest::maxDifference(next, whole, c.frame * 2), 0) << "as decoded straight";
    return next;
}

TEST_P(DecoderModes, SeeksToTheSamplesOfTheRequestedTime) {
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    const Pcm reference = MusicTest::referenceDecode(dir, ogg);
    Kyed::VorbisDecoder decoder = open(ogg);
    const Pcm whole = MusicTest::decodeRest(decoder);

    for (const SeekCase& c : seekCases) {
        SCOPED_TRACE(c.ms);
        const Pcm next = seekAndCompare(decoder, c, whole);
        EXPECT_LE(MusicTest::maxDifference(next, reference, c.frame * 2), 1);
    }
    decoder.seekSample(66150);
    EXPECT_EQ(decoder.positionMs(), 1500u);
    EXPECT_EQ(MusicTest::maxDifference(MusicTest::decodeSome(decoder, 4096), whole, 66150 * 2), 0);
}

TEST_P(DecoderModes, AFailedSeekLeavesThePosition) {
    Kyed::VorbisDecoder decoder = open(MusicTest::makeOgg(dir, MusicTest::stereoSweep));
    const Pcm whole = MusicTest::decodeRest(decoder);
    decoder.seekMs(1000);
    EXPECT_EQ(errorText([&] { decoder.seekMs(4001); }), "vorbis: ov_time_seek() failed");
    EXPECT_EQ(errorText([&] { decoder.seekSample(200000); }), "vorbis: ov_pcm_seek() failed");
    EXPECT_EQ(decoder.positionMs(), 1000u);
    EXPECT_EQ(MusicTest::maxDifference(MusicTest::decodeSome(decoder, 4096), whole, 44100 * 2), 0);
}

TEST_P(DecoderModes, ReadsOnlyWholeFrames) {
    Kyed::VorbisDecoder decoder = open(MusicTest::makeOgg(dir, MusicTest::stereoSweep));
    char buffer[4096];
    EXPECT_EQ(decoder.read(buffer, 0), 0);
    EXPECT_EQ(decoder.read(buffer, -8), 0);
    EXPECT_EQ(decoder.read(buffer, 3), 0) << "less than one stereo frame";
    const int got = decoder.read(buffer, 4094);
    EXPECT_GT(got, 0);
    EXPECT_EQ(got % 4, 0);
}

TEST_P(DecoderModes, FailuresGiveTheirTexts) {
    dir.write("empty.ogg", "");
    std::string noise(20000, '\0');
    std::mt19937 random(3);
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    dir.write("noise.ogg", noise);
    dir.write("text.ogg", "OggS is how the pages start, but this is no Ogg stream at all.\n");

    const bool memory = GetParam() == Mode::Memory;
    struct Case {
        std::string name;
        std::string text;
    };
    for (const Case& c : {Case{"empty.ogg", "file is empty"},
                          Case{"noise.ogg", "vorbis: Bitstream is not Vorbis data."},
                          Case{"text.ogg", "vorbis: Bitstream is not Vorbis data."},
                          Case{"missing.ogg", memory ? "read failed" : "open failed"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorText([&] { open(dir.file(c.name)); }), c.text);
    }
}

TEST(VorbisDecoder, CloneDecodesTheSameBytesFromTheStart) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    auto original =
        std::make_unique<Kyed::VorbisDecoder>(Kyed::VorbisDecoder::open(ogg.c_str(), true, files));
    original->seekMs(3000);
    Kyed::VorbisDecoder clone = original->clone();
    EXPECT_EQ(original->positionMs(), 3000u) << "the original keeps its place";
    original.reset(); // the clone shares the bytes, not the decoder
    EXPECT_EQ(clone.positionMs(), 0u);
    EXPECT_EQ(clone.lengthMs(), 4000u);
    EXPECT_EQ(clone.channels(), 2u);
    EXPECT_EQ(clone.rate(), 44100);
    Kyed::VorbisDecoder fresh = Kyed::VorbisDecoder::open(ogg.c_str(), true, files);
    EXPECT_EQ(MusicTest::decodeRest(clone), MusicTest::decodeRest(fresh));
}

TEST(VorbisDecoder, StreamedDecodersCannotBeCloned) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::monoSweep);
    Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(ogg.c_str(), false, files);
    EXPECT_EQ(errorText([&] { decoder.clone(); }), "Streamed Decoders are not copyable");
}

TEST(VorbisDecoder, AMovedDecoderGoesOnWhereItWas) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    Kyed::VorbisDecoder first = Kyed::VorbisDecoder::open(ogg.c_str(), false, files);
    first.seekMs(2500);
    Kyed::VorbisDecoder second = std::move(first);
    EXPECT_EQ(second.positionMs(), 2500u);
    Kyed::VorbisDecoder third = Kyed::VorbisDecoder::open(ogg.c_str(), true, files);
    third = std::move(second);
    EXPECT_EQ(third.positionMs(), 2500u);
    EXPECT_FALSE(third.decodesFromMemory());
}

// Archive entries: a stored one streams; a compressed one cannot seek, so its music is decoded
// from memory rather than lost.
TEST(VorbisDecoder, MusicInACompressedArchiveEntryIsDecodedFromMemory) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    const std::string bytes = MusicTest::fileContents(ogg);
    Kyar::ArchiveWriter writer;
    writer.add("stored.ogg", bytes.data(), bytes.size(), Kyar::EntryEncoding::Stored);
    writer.add("zlib.ogg", bytes.data(), bytes.size(), Kyar::EntryEncoding::Zlib);
    writer.add("gzip.ogg", bytes.data(), bytes.size(), Kyar::EntryEncoding::Gzip);
    const std::vector<char> archiveBytes = writer.build(Kyar::DirectoryLayout::Packed);
    dir.write("data.ky", std::string(archiveBytes.begin(), archiveBytes.end()));
    Kyar::Archive archive(dir.file("data.ky").c_str());

    Kyed::VorbisDecoder direct = Kyed::VorbisDecoder::open(ogg.c_str(), true, files);
    const Pcm expected = MusicTest::decodeRest(direct);
    for (const char* name : {"stored.ogg", "zlib.ogg", "gzip.ogg"}) {
        SCOPED_TRACE(name);
        Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(name, false, archive);
        EXPECT_EQ(decoder.decodesFromMemory(), std::string(name) != "stored.ogg");
        EXPECT_EQ(decoder.lengthMs(), 4000u);
        decoder.seekMs(2000);
        EXPECT_EQ(
            MusicTest::maxDifference(MusicTest::decodeSome(decoder, 4096), expected, 88200 * 2), 0);
        decoder.seekMs(0);
        EXPECT_EQ(MusicTest::decodeRest(decoder), expected);
    }
}

// Pages with damaged bytes are skipped; the rest of the music still decodes to its end.
TEST(VorbisDecoder, DamagedPagesAreSkipped) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    std::string bytes = MusicTest::fileContents(ogg);
    for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 600; ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    }
    dir.write("damaged.ogg", bytes);
    Kyed::VorbisDecoder decoder =
        Kyed::VorbisDecoder::open(dir.file("damaged.ogg").c_str(), true, files);
    const Pcm decoded = MusicTest::decodeRest(decoder);
    EXPECT_GT(decoded.size(), 44100u * 2 * 2);
    EXPECT_LT(decoded.size(), 44100u * 2 * 4);
    EXPECT_EQ(decoder.positionMs(), 4000u);
}

// Granule positions are the decoder's sample counts: damaged ones (checksums right) can be of any
// size, and the times and samples counted from them must not overflow (UndefinedBehaviorSanitizer
// stops the test where they do). The music plays, and seeks and positions stay within the music.
TEST_P(DecoderModes, HugeGranulePositionsOverflowNothing) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    const std::string bytes = MusicTest::fileContents(ogg);
    const std::size_t pages = MusicTest::pagesOf(bytes).size();
    for (const std::int64_t granule :
         {std::int64_t{1660000000000000000}, std::numeric_limits<std::int64_t>::max() - 1,
          std::numeric_limits<std::int64_t>::min() + 10}) {
        for (const std::size_t page : {std::size_t{2}, pages / 2, pages - 1}) {
            SCOPED_TRACE(testing::Message() << "granule " << granule << " on page " << page);
            dir.write("damaged.ogg",
                      MusicTest::withPagesEdited(bytes, [&](MusicTest::EditedPage& p) {
                          if (p.index == page) {
                              for (int i = 0; i < 8; ++i) {
                                  p.header[6 + std::size_t(i)] =
                                      static_cast<char>(std::uint64_t(granule) >> (8 * i));
                              }
                          }
                      }));
            try {
                Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(
                    dir.file("damaged.ogg").c_str(), GetParam() == Mode::Memory, files);
                MusicTest::decodeRest(decoder);
                decoder.positionMs();
                for (const std::uint64_t ms : {std::uint64_t{1000}, decoder.lengthMs() - 1,
                                               std::numeric_limits<std::uint64_t>::max()}) {
                    try {
                        decoder.seekMs(ms);
                        decoder.positionMs();
                    } catch (const std::runtime_error&) {
                    }
                }
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()).rfind("vorbis: ", 0), 0u) << error.what();
            }
        }
    }
}

// Ogg pages of the music's stream that each hold only a piece of a packet whose other pieces are
// missing (their page numbers jump): each one is a hole to the decoder, with no sound between them.
// The pages themselves are whole, their checksums right.
std::string piecesOfLostPackets(const std::string& ogg, int pages) {
    constexpr std::size_t headerBytes = 27 + 1; // one lacing value
    constexpr std::size_t pieceBytes = 255;     // a lacing value of 255: the packet goes on
    std::string result;
    for (int i = 0; i < pages; ++i) {
        std::string page = "OggS";
        page.resize(headerBytes, '\0');
        page[5] = 0x01;                                         // continues a packet
        std::fill(page.begin() + 6, page.begin() + 14, '\xff'); // no granule position
        page.replace(14, 4, ogg, 14, 4);                        // the stream's serial
        const auto number = static_cast<std::uint32_t>(100000 + 2 * i);
        for (int b = 0; b < 4; ++b) {
            page[18 + std::size_t(b)] = static_cast<char>(number >> (8 * b));
        }
        page[26] = 1;
        page[27] = static_cast<char>(pieceBytes);
        page += std::string(pieceBytes, '\x55');
        ogg_page header;
        header.header = reinterpret_cast<unsigned char*>(page.data());
        header.header_len = static_cast<long>(headerBytes);
        header.body = header.header + headerBytes;
        header.body_len = static_cast<long>(pieceBytes);
        ogg_page_checksum_set(&header);
        result += page;
    }
    return result;
}

// The bytes with more bytes inserted before the first page that starts in their second half.
std::string insertedAtTheMiddlePage(std::string bytes, const std::string& inserted) {
    return bytes.insert(bytes.find("OggS", bytes.size() / 2), inserted);
}

// Data that is not whole Ogg pages one after the other is damaged data: here bytes between two
// pages, or pages whose numbers jump, neither of which hides any sound. It stays streamed when
// streamed (long damaged music costs no more memory than whole music), and every seek lands on the samples a seek in the whole file lands on, forwards
// and backwards; seeks beyond the end fail as they do there.
TEST_P(DecoderModes, DamagedDataSeeksToTheSamplesOfTheWholeFile) {
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    Kyed::VorbisDecoder clean = open(ogg);
    EXPECT_EQ(clean.decodesFromMemory(), GetParam() == Mode::Memory);
    const Pcm whole = MusicTest::decodeRest(clean);
    const std::string bytes = MusicTest::fileContents(ogg);
    struct Damage {
        const char* name;
        std::string damaged;
    };
    for (const Damage& damage :
         {Damage{"bytes between pages", insertedAtTheMiddlePage(bytes, "no page here")},
          Damage{"pages whose numbers jump",
                 insertedAtTheMiddlePage(bytes, piecesOfLostPackets(bytes, 4))},
          Damage{"bytes before the first page", "ID3junk" + bytes}}) {
        SCOPED_TRACE(damage.name);
        dir.write("gap.ogg", damage.damaged);
        Kyed::VorbisDecoder decoder = open(dir.file("gap.ogg"));
        EXPECT_EQ(decoder.decodesFromMemory(), GetParam() == Mode::Memory);
        EXPECT_EQ(decoder.lengthMs(), 4000u);
        for (const SeekCase& c : seekCases) {
            SCOPED_TRACE(c.ms);
            seekAndCompare(decoder, c, whole);
        }
        decoder.seekSample(66150);
        EXPECT_EQ(errorText([&] { decoder.seekMs(4001); }), "vorbis: ov_time_seek() failed");
        EXPECT_EQ(errorText([&] { decoder.seekSample(200000); }), "vorbis: ov_pcm_seek() failed");
        EXPECT_EQ(decoder.positionMs(), 1500u);
        EXPECT_EQ(MusicTest::maxDifference(MusicTest::decodeSome(decoder, 4096), whole, 66150 * 2),
                  0);
        EXPECT_EQ(MusicTest::decodeRest(decoder).size() + 66150 * 2 + 4096, whole.size());
    }
}

// The second link of a chained file: another rate and another sound, so that a seek into the wrong
// link, or at the wrong link's rate, shows in the samples.
const MusicTest::Music fallingLink{"falling.ogg", 22050, 2, 3000,
                                   "sine 3000-300 sine 4000-400 vol 0.5"};
constexpr std::uint64_t chainLengthMs = 7000;

// The stereo sweep and the falling link one after the other (a chained stream, each link with its
// own serial); firstLinkBytes gets the size of the first.
std::string twoLinkChain(const ScratchDirectory& dir, std::size_t& firstLinkBytes) {
    const std::string first =
        MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::stereoSweep, 12345));
    firstLinkBytes = first.size();
    return first + MusicTest::fileContents(MusicTest::makeOgg(dir, fallingLink, 54321));
}

// The Ogg data with its pages that carry one of the flags (beginning or end of a stream) set, and
// their checksums computed anew.
std::string withFlags(const std::string& page, char flags) {
    return MusicTest::withPagesEdited(page, [flags](MusicTest::EditedPage& edited) {
        edited.header[5] = static_cast<char>(edited.header[5] | flags);
    });
}

// A Skeleton stream (as Ogg video tools write beside their streams) begun before the Vorbis
// stream of the file: its head packet on the first page, then its bone packet and its end, after
// the Vorbis stream's first page.
std::string withSkeleton(const std::string& ogg) {
    constexpr int serial = 7777;
    constexpr char endsStream = 0x04;
    std::string head("fishead\0", 8);
    head += std::string("\x03\x00\x00\x00", 4) + std::string(52, '\0');
    std::string bone("fisbone\0", 8);
    bone += std::string(44, '\0') + "Content-Type: audio/vorbis\r\n";
    const std::string skeletonHead = withFlags(
        MusicTest::makePage(serial, 0, false, {static_cast<unsigned char>(head.size())}, head),
        MusicTest::beginsStream);
    const std::string skeletonBone =
        MusicTest::makePage(serial, 1, false, {static_cast<unsigned char>(bone.size())}, bone);
    const std::string skeletonEnd =
        withFlags(MusicTest::makePage(serial, 2, false, {0}, ""), endsStream);
    const std::size_t vorbisFirstPageEnd = ogg.find("OggS", 4);
    return skeletonHead + ogg.substr(0, vorbisFirstPageEnd) + skeletonBone + skeletonEnd +
           ogg.substr(vorbisFirstPageEnd);
}

// Multiplexed Ogg data, whole: the first Vorbis stream beside Theora video (before it or after
// it), beside a Skeleton stream, or beside a second Vorbis stream, plays as that stream alone
// plays: nothing named damaged, streamed when asked, seeked with the decoder's own search to the
// samples the stream alone gives.
TEST_P(DecoderModes, MultiplexedOggPlaysItsFirstVorbisStreamAsWholeData) {
    // The same files for both modes: made once.
    const std::string ffmpeg = " && ffmpeg -v error -nostdin -y ";
    const std::string video = " -f lavfi -i color=c=red:s=32x32:r=5:d=4 ";
    const std::string codecs = " -fflags +bitexact -c:v libtheora -c:a libvorbis -q:a 3 ";
    makeWithTools(
        dir, "sox -R -n -r 44100 -c 2 -b 16 sweep.wav synth 4 " + MusicTest::stereoSweep.synth +
                 " && sox -R -n -r 22050 -c 2 -b 16 falling.wav synth 3 " + fallingLink.synth +
                 ffmpeg + "-i sweep.wav" + codecs + "alone.ogg" + ffmpeg + "-i sweep.wav" + video +
                 "-map 1:v -map 0:a" + codecs + "video-first.ogv" + ffmpeg + "-i sweep.wav" +
                 video + "-map 0:a -map 1:v" + codecs + "audio-first.ogv" + ffmpeg +
                 "-i sweep.wav -i falling.wav -map 0:a -map 1:a" + codecs + "two-vorbis.ogg");
    dir.write("skeleton.ogg", withSkeleton(MusicTest::fileContents(dir.file("alone.ogg"))));

    Kyed::VorbisDecoder alone = open(dir.file("alone.ogg"));
    const std::uint64_t lengthMs = alone.lengthMs();
    const Pcm whole = MusicTest::decodeRest(alone);
    ASSERT_EQ(lengthMs, 4000u);
    for (const char* name :
         {"video-first.ogv", "audio-first.ogv", "skeleton.ogg", "two-vorbis.ogg"}) {
        SCOPED_TRACE(name);
        Kyed::VorbisDecoder decoder = open(dir.file(name));
        EXPECT_EQ(decoder.damage(), "");
        EXPECT_EQ(decoder.decodesFromMemory(), GetParam() == Mode::Memory);
        EXPECT_EQ(decoder.lengthMs(), lengthMs);
        EXPECT_EQ(decoder.rate(), 44100);
        EXPECT_TRUE(MusicTest::decodeRest(decoder) == whole);
        for (const SeekCase& c : seekCases) {
            SCOPED_TRACE(c.ms);
            seekAndCompare(decoder, c, whole);
        }
    }
}

// A chain damaged in its first link, between its links or in its second link seeks into its second
// link, back into its first and forwards again, by time and by sample, as the whole chain does.
TEST_P(DecoderModes, DamagedChainedMusicSeeksAsTheWholeChain) {
    std::size_t firstLinkBytes = 0;
    const std::string chain = twoLinkChain(dir, firstLinkBytes);
    dir.write("chain.ogg", chain);
    Kyed::VorbisDecoder whole = open(dir.file("chain.ogg"));
    ASSERT_EQ(whole.lengthMs(), chainLengthMs);
    const std::size_t inFirstLink = chain.find("OggS", firstLinkBytes / 2);
    const std::size_t inSecondLink = chain.find("OggS", (firstLinkBytes + chain.size()) / 2);
    struct Seek {
        bool bySample;
        std::uint64_t to;
    };
    const Seek seeks[] = {{false, 5500}, {false, 1000}, {true, 176400 + 33075}, {false, 4000},
                          {false, 6999}, {true, 22050}, {false, 4321}};
    for (const std::size_t damageAt : {inFirstLink, firstLinkBytes, inSecondLink}) {
        SCOPED_TRACE("bytes between pages at " + std::to_string(damageAt));
        std::string bytes = chain;
        bytes.insert(damageAt, "no page here");
        dir.write("damaged-chain.ogg", bytes);
        Kyed::VorbisDecoder damaged = open(dir.file("damaged-chain.ogg"));
        EXPECT_EQ(damaged.decodesFromMemory(), GetParam() == Mode::Memory);
        EXPECT_EQ(damaged.lengthMs(), chainLengthMs);
        for (const Seek& seek : seeks) {
            SCOPED_TRACE((seek.bySample ? "sample " : "ms ") + std::to_string(seek.to));
            for (Kyed::VorbisDecoder* decoder : {&whole, &damaged}) {
                seek.bySample ? decoder->seekSample(seek.to) : decoder->seekMs(seek.to);
            }
            EXPECT_EQ(damaged.positionMs(), whole.positionMs());
            const Pcm expected = MusicTest::decodeSome(whole, 8192);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(MusicTest::decodeSome(damaged, 8192), expected);
        }
    }
}

// Music without sample numbers is seeked from places its packets' count gives, and lands on the
// very samples playing it through gives there: where its packets go on across pages (the decoder
// started at such a page drops the packet it goes on with), where pages of it were lost (a page
// just after a hole is no place to start: what was lost before its packets is not known), and in
// such a link after a link that has sample numbers (counted on from the links before it).
TEST_P(DecoderModes, MusicWithoutSampleNumbersSeeksToTheSamplesPlayingItThroughGives) {
    // Stereo noise at a high bitrate in pages of 255 segments: its packets span pages.
    makeWithTools(dir, "sox -R -n -r 44100 -c 2 -b 16 spanning.wav synth 20 whitenoise vol 0.5"
                       " && ffmpeg -v error -nostdin -y -i spanning.wav -c:a libvorbis -q:a 10"
                       " -page_duration 10000000 -serial_offset 7 -fflags +bitexact spanning.ogg");
    const std::string spanning = MusicTest::fileContents(dir.file("spanning.ogg"));
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(spanning);
    std::size_t goOn = 0;
    for (const MusicTest::Page& page : pages) {
        goOn += (spanning[page.offset + 5] & 1) != 0 ? 1 : 0;
    }
    ASSERT_GE(pages.size(), 12u);
    ASSERT_GE(goOn, pages.size() / 2) << "pages that go on with a packet";
    const std::string timed = MusicTest::fileContents(
        MusicTest::makeOgg(dir, {"timed.ogg", 44100, 2, 3000, "pinknoise vol 0.5"}, 11));
    const struct {
        const char* name;
        std::string bytes;
    } table[] = {
        {"packets that span pages", MusicTest::withoutSampleNumbers(spanning)},
        {"every other page lost",
         MusicTest::withoutSampleNumbers(MusicTest::withEveryOtherPageLost(spanning))},
        {"after a link with sample numbers", timed + MusicTest::withoutSampleNumbers(spanning)},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        dir.write("untimed.ogg", row.bytes);
        Kyed::VorbisDecoder through = open(dir.file("untimed.ogg"));
        const Pcm whole = MusicTest::decodeRest(through);
        Kyed::VorbisDecoder decoder = open(dir.file("untimed.ogg"));
        EXPECT_NE(decoder.damage().find("no sample numbers"), std::string::npos);
        const std::uint64_t lengthMs = decoder.lengthMs();
        ASSERT_GT(lengthMs, 5000u);
        ASSERT_EQ(whole.size() / 2, std::size_t(decoder.totalSamples()));
        // Forwards, backwards, and into the last page (the decoder moved to the stream's last
        // page drops its packets: a seek there starts from a page before it).
        for (const std::uint64_t ms : {lengthMs * 4 / 5, lengthMs / 3, lengthMs - 700,
                                       lengthMs * 3 / 5, lengthMs / 9 + 3100, lengthMs / 2}) {
            SCOPED_TRACE(ms);
            const std::int64_t sample = decoder.sampleOfTimeMs(ms);
            decoder.seekMs(ms);
            EXPECT_EQ(decoder.samplePosition(), sample);
            const Pcm next = MusicTest::decodeSome(decoder, 8192);
            ASSERT_EQ(next.size(), 8192u);
            EXPECT_EQ(MusicTest::maxDifference(next, whole, std::size_t(sample) * 2), 0);
        }
    }
}

// Damaged music whose holes come one after the other more often than the decoder bears ends there.
// A seek forwards then lands where it lands in the whole file; a seek beyond the end fails and
// leaves the music where it ended, as a failed seek in the whole file leaves it where it is.
TEST_P(DecoderModes, DamagedMusicEndedByErrorsIsSeekedForwardsAsTheWholeFile) {
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    Kyed::VorbisDecoder clean = open(ogg);
    const Pcm whole = MusicTest::decodeRest(clean);
    const std::string bytes = MusicTest::fileContents(ogg);
    const std::string holes =
        piecesOfLostPackets(bytes, Kyed::VorbisDecoder::maxConsecutiveErrors + 16);
    struct Damage {
        const char* name;
        std::string inserted;
    };
    for (const Damage& damage : {Damage{"holes", holes}, Damage{"bytes between pages, then holes",
                                                                "no page here" + holes}}) {
        SCOPED_TRACE(damage.name);
        dir.write("holes.ogg", insertedAtTheMiddlePage(bytes, damage.inserted));
        Kyed::VorbisDecoder decoder = open(dir.file("holes.ogg"));
        EXPECT_EQ(decoder.decodesFromMemory(), GetParam() == Mode::Memory);
        const Pcm played = MusicTest::decodeRest(decoder);
        EXPECT_GT(played.size(), whole.size() / 4);
        EXPECT_LT(played.size(), whole.size() * 3 / 4) << "the music ended at the holes";
        EXPECT_EQ(MusicTest::maxDifference(played, whole), 0) << "as the whole file up to there";
        const std::uint64_t endedAt = decoder.positionMs();

        EXPECT_EQ(errorText([&] { decoder.seekMs(4000); }), "vorbis: ov_time_seek() failed");
        EXPECT_EQ(errorText([&] { decoder.seekSample(176401); }), "vorbis: ov_pcm_seek() failed");
        EXPECT_EQ(decoder.positionMs(), endedAt);
        char buffer[64];
        EXPECT_EQ(decoder.read(buffer, sizeof buffer), 0) << "still ended";

        decoder.seekMs(3000);
        EXPECT_EQ(decoder.positionMs(), 3000u);
        EXPECT_EQ(MusicTest::maxDifference(MusicTest::decodeSome(decoder, 8192), whole, 132300 * 2),
                  0);
    }
}

// The end of the music is no place to seek to; its last sample is, and a time just before the end:
// in whole data and in damaged data (bytes between pages), of one link and of two. A seek to the
// sample after the last goes as in the whole data.
TEST_P(DecoderModes, TheLastSampleIsTheLastPlaceToSeekTo) {
    const std::string single =
        MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::stereoSweep));
    std::size_t firstLinkBytes = 0;
    const std::string chain = twoLinkChain(dir, firstLinkBytes);
    const auto damaged = [](const std::string& bytes) {
        return insertedAtTheMiddlePage(bytes, "no page here");
    };
    struct Case {
        const char* name;
        std::string whole;
        std::string played;
        std::uint64_t lengthMs;
        std::size_t frameBeforeTheEnd; // the frame of lengthMs - 1
    };
    const Case cases[] = {
        {"whole", single, single, 4000, 176355},
        {"damaged", single, damaged(single), 4000, 176355},
        {"whole chain", chain, chain, chainLengthMs, 176400 + 66127},
        {"damaged chain", chain, damaged(chain), chainLengthMs, 176400 + 66127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("whole.ogg", c.whole);
        Kyed::VorbisDecoder straight = open(dir.file("whole.ogg"));
        const Pcm whole = MusicTest::decodeRest(straight);
        const std::size_t frames = whole.size() / 2;
        dir.write("played.ogg", c.played);
        Kyed::VorbisDecoder decoder = open(dir.file("played.ogg"));
        ASSERT_EQ(decoder.lengthMs(), c.lengthMs);

        decoder.seekMs(1000);
        EXPECT_EQ(errorText([&] { decoder.seekMs(c.lengthMs); }), "vorbis: ov_time_seek() failed");
        EXPECT_EQ(errorText([&] { decoder.seekSample(frames + 1); }),
                  "vorbis: ov_pcm_seek() failed");
        EXPECT_EQ(decoder.positionMs(), 1000u);

        EXPECT_EQ(errorText([&] { decoder.seekSample(frames - 1); }), "<no error>");
        EXPECT_EQ(MusicTest::decodeRest(decoder), Pcm(whole.end() - 2, whole.end()));
        EXPECT_EQ(errorText([&] { decoder.seekMs(c.lengthMs - 1); }), "<no error>");
        EXPECT_EQ(MusicTest::decodeRest(decoder),
                  Pcm(whole.begin() + std::ptrdiff_t(c.frameBeforeTheEnd * 2), whole.end()));

        // A seek to the frame count itself goes as it goes in the whole data.
        const std::string atTheEnd = errorText([&] { straight.seekSample(frames); });
        EXPECT_EQ(errorText([&] { decoder.seekSample(frames); }), atTheEnd);
        EXPECT_EQ(decoder.positionMs(), straight.positionMs());
        EXPECT_EQ(MusicTest::decodeRest(decoder), MusicTest::decodeRest(straight));
    }
}

// A stream whose reads can be made to fail from some moment on, as a failing device would.
class FailingStreamBuffer : public std::streambuf {
public:
    FailingStreamBuffer(std::string data, std::shared_ptr<std::atomic<bool>> failing,
                        std::shared_ptr<std::atomic<int>> reads)
        : data_(std::move(data)), failing_(std::move(failing)), reads_(std::move(reads)) {}

protected:
    int_type underflow() override {
        ++*reads_;
        if (failing_->load()) {
            throw std::runtime_error("device error");
        }
        if (next_ >= data_.size()) {
            return traits_type::eof();
        }
        const std::size_t length = std::min<std::size_t>(512, data_.size() - next_);
        char* start = data_.data() + next_;
        setg(start, start, start + length);
        next_ += length;
        return traits_type::to_int_type(*start);
    }

    pos_type seekoff(off_type offset, std::ios::seekdir direction, std::ios::openmode) override {
        const auto current = static_cast<off_type>(next_) - (egptr() - gptr());
        const off_type base = direction == std::ios::beg   ? 0
                              : direction == std::ios::cur ? current
                                                           : static_cast<off_type>(data_.size());
        const off_type target = base + offset;
        if (target < 0 || target > static_cast<off_type>(data_.size())) {
            return pos_type(off_type(-1));
        }
        setg(nullptr, nullptr, nullptr);
        next_ = static_cast<std::size_t>(target);
        return pos_type(target);
    }

    pos_type seekpos(pos_type position, std::ios::openmode which) override {
        return seekoff(off_type(position), std::ios::beg, which);
    }

private:
    std::string data_;
    std::size_t next_ = 0;
    std::shared_ptr<std::atomic<bool>> failing_;
    std::shared_ptr<std::atomic<int>> reads_;
};

class FailingFileSystem : public Kyen::FileSystem {
public:
    FailingFileSystem(std::string data, std::shared_ptr<std::atomic<bool>> failing)
        : data_(std::move(data)), failing_(std::move(failing)) {}

    // Calls for more data on the streams opened so far.
    int reads() const { return reads_->load(); }

    std::unique_ptr<std::istream> openRead(const char*, std::size_t* sizeOut) override {
        struct Stream : std::istream {
            explicit Stream(std::unique_ptr<FailingStreamBuffer> b)
                : std::istream(b.get()), buffer(std::move(b)) {}
            std::unique_ptr<FailingStreamBuffer> buffer;
        };
        if (sizeOut) {
            *sizeOut = data_.size();
        }
        return std::make_unique<Stream>(
            std::make_unique<FailingStreamBuffer>(data_, failing_, reads_));
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char*) override { return 1; }

private:
    std::string data_;
    std::shared_ptr<std::atomic<bool>> failing_;
    std::shared_ptr<std::atomic<int>> reads_ = std::make_shared<std::atomic<int>>(0);
};

// A stream that keeps failing ends the music after a bounded number of attempts instead of holding
// the reader forever; a seek once the stream works again resumes decoding.
TEST(VorbisDecoder, AStreamThatKeepsFailingEndsTheMusic) {
    ScratchDirectory dir;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    auto failing = std::make_shared<std::atomic<bool>>(false);
    FailingFileSystem files(MusicTest::fileContents(ogg), failing);
    Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open("music.ogg", false, files);
    ASSERT_FALSE(decoder.decodesFromMemory());
    MusicTest::decodeSome(decoder, 44100);

    failing->store(true);
    const auto start = std::chrono::steady_clock::now();
    const Pcm rest = MusicTest::decodeRest(decoder);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_LT(rest.size(), 44100u * 2 * 3) << "the music ended early";
    const int readsAtTheEnd = files.reads();
    char buffer[4096];
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(decoder.read(buffer, sizeof buffer), 0) << "and stays ended";
    }
    EXPECT_EQ(files.reads(), readsAtTheEnd) << "without trying the stream again";

    failing->store(false);
    EXPECT_EQ(errorText([&] { decoder.seekMs(1000); }), "<no error>");
    EXPECT_EQ(MusicTest::decodeSome(decoder, 4096).size(), 4096u);
}

} // namespace

} // namespace vorbis_decoder_test
