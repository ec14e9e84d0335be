// Music multiplexed with other streams plays whole, read whole and streamed, from its start and
// after a seek: an Ogg Skeleton stream beside the Vorbis one, the .ogv files ffmpeg writes from a
// picture and a sound (Theora first, or Vorbis first) and such a file as a later link of a chain.
// Each plays every sample of its Vorbis stream alone, named as nothing.

#include "player/audio/samples/music_sample_source.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace multiplexed_music_test {

namespace {

using MusicTest::Pcm;

// Bytes of a little-endian number.
template <class Number> std::string littleEndian(Number value) {
    std::string bytes;
    for (std::size_t i = 0; i < sizeof value; ++i) {
        bytes += static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
    }
    return bytes;
}

// An Ogg page holding one packet of fewer than 255 bytes, with the flags given.
std::string onePacketPage(int serial, int sequence, char flags, const std::string& packet) {
    std::string page = MusicTest::makePage(serial, sequence, false,
                                           {static_cast<unsigned char>(packet.size())}, packet);
    std::string header = page.substr(0, 28);
    header[5] = flags;
    return MusicTest::withChecksum(header, packet);
}

// The one-link Ogg Vorbis file with an Ogg Skeleton stream (version 3.0) laid beside it, as
// Skeleton writers lay it: its head's page first, then the Vorbis stream's first page, the
// Skeleton's bone for the Vorbis stream, the Vorbis stream's other header pages, the Skeleton's
// end, and the audio.
std::string withSkeleton(const std::string& ogg, int rate) {
    const MusicTest::VorbisFileParts parts = MusicTest::splitVorbisFile(ogg);
    constexpr int skeleton = 0x5ce1e7;
    const std::string head = std::string("fishead\0", 8) + littleEndian<std::uint16_t>(3) +
                             littleEndian<std::uint16_t>(0) + littleEndian<std::int64_t>(0) +
                             littleEndian<std::int64_t>(1000) + littleEndian<std::int64_t>(0) +
                             littleEndian<std::int64_t>(1000) + std::string(20, '\0');
    const std::string bone = std::string("fisbone\0", 8) + littleEndian<std::uint32_t>(44) +
                             littleEndian<std::uint32_t>(static_cast<std::uint32_t>(parts.serial)) +
                             littleEndian<std::uint32_t>(3) + littleEndian<std::int64_t>(rate) +
                             littleEndian<std::int64_t>(1) + littleEndian<std::int64_t>(0) +
                             littleEndian<std::uint32_t>(2) + std::string(4, '\0') +
                             "Content-Type: audio/vorbis\r\n";
    std::string file = onePacketPage(skeleton, 0, MusicTest::beginsStream, head) +
                       parts.headerPages.front() + onePacketPage(skeleton, 1, 0, bone);
    for (std::size_t page = 1; page < parts.headerPages.size(); ++page) {
        file += parts.headerPages[page];
    }
    return file + onePacketPage(skeleton, 2, 4, "") + parts.audioPages;
}

// The data with the first page of the stream of the serial number that carries a granule position
// above 0 damaged (its checksum fails).
std::string withAPageOfTheStreamDamaged(const std::string& bytes, std::uint32_t serial) {
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(bytes);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        if (pages[page].granule > 0 &&
            bytes.compare(pages[page].offset + 14, 4, littleEndian(serial)) == 0) {
            return MusicTest::withPagesDamaged(bytes, {page});
        }
    }
    throw std::runtime_error("no page of the stream");
}

// The serial number of the data's first page.
std::uint32_t firstStream(const std::string& bytes) {
    std::uint32_t serial = 0;
    std::memcpy(&serial, bytes.data() + 14, 4);
    return serial;
}

struct Case {
    std::string name;
    std::string music;
    Pcm alone; // its Vorbis stream's samples, decoded from the stream alone
    std::uint64_t seekMs;
    std::string named = "";
};

TEST(MultiplexedMusic, PlaysEverySampleOfItsVorbisStreamFromItsStartAndAfterASeek) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const auto decoded = [&](const std::string& bytes) {
        dir.write("alone.ogg", bytes);
        Kyed::VorbisDecoder decoder =
            Kyed::VorbisDecoder::open(dir.file("alone.ogg").c_str(), true, files);
        return MusicTest::decodeRest(decoder);
    };
    const MusicTest::Music tone{"tone.ogg", 44100, 2, 2000, "sine 300-3000 sine 500-5000 vol 0.5"};
    const std::string ogg = MusicTest::fileContents(MusicTest::makeOgg(dir, tone));
    // ffmpeg's .ogv of a picture and the tone, with the picture's stream first or second, and
    // its Vorbis stream copied out alone.
    const std::string wav = dir.file("tone.ogg.wav");
    const auto ogv = [&](const std::string& name, const std::string& order) {
        MusicTest::run("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=32x18:d=2 "
                       "-i '" +
                       wav + "' " + order +
                       " -c:v libtheora -c:a libvorbis -shortest -fflags +bitexact '" +
                       dir.file(name) + "'");
        MusicTest::run("ffmpeg -nostdin -loglevel error -y -i '" + dir.file(name) +
                       "' -map 0:a -c copy '" + dir.file(name + ".ogg") + "'");
        return Case{name, MusicTest::fileContents(dir.file(name)),
                    decoded(MusicTest::fileContents(dir.file(name + ".ogg"))), 1300};
    };
    const Case pictureFirst = ogv("picture-first.ogv", "-map 0:v -map 1:a");
    const Case soundFirst = ogv("sound-first.ogv", "-map 1:a -map 0:v");
    const Pcm alone = decoded(ogg);
    Pcm chained = alone;
    chained.insert(chained.end(), pictureFirst.alone.begin(), pictureFirst.alone.end());
    const Case table[] = {
        {"an Ogg Skeleton beside the Vorbis stream", withSkeleton(ogg, tone.rate), alone, 1300},
        pictureFirst,
        soundFirst,
        {"a chain of the tone and the .ogv of its picture first", ogg + pictureFirst.music, chained,
         3300},
        // Damaged data is seeked by decoding from the start of the link or a page in it: here
        // from the second link's start.
        {"the chain with a page of its picture lost",
         ogg + withAPageOfTheStreamDamaged(pictureFirst.music, firstStream(pictureFirst.music)),
         chained, 2050, "damaged music: pages lost or out of order"},
    };
    for (const Case& row : table) {
        dir.write("music.ogg", row.music);
        ASSERT_GT(row.alone.size(), 3u * 44100u) << row.name;
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (inMemory ? ", in memory" : ", streamed"));
            Kyed::MusicSampleSource source(
                Kyed::VorbisDecoder::open(dir.file("music.ogg").c_str(), inMemory, files));
            EXPECT_EQ(source.damage(), row.named);
            EXPECT_NEAR(double(source.lengthMs()), double(row.alone.size()) / 88.2, 1.0);
            const Pcm played = MusicTest::readSource(source);
            ASSERT_EQ(played.size(), row.alone.size());
            EXPECT_EQ(MusicTest::maxDifference(played, row.alone), 0);
            source.seekMs(row.seekMs);
            const Pcm afterSeek = MusicTest::readSource(source);
            const std::size_t at = std::size_t(row.seekMs) * 441 / 10 * 2;
            ASSERT_EQ(afterSeek.size() + at, row.alone.size());
            EXPECT_EQ(MusicTest::maxDifference(afterSeek, row.alone, at), 0);
        }
    }
}

} // namespace

} // namespace multiplexed_music_test
