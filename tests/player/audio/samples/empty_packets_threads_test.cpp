// Music with a long stretch of empty packets, which the decoder goes through inside one read: the
// reader of the music decoded ahead (an audio device's callback) never waits for that read. The
// music is streamed through a file system that holds the decoder inside the stretch until the test
// lets it go, so the reads the reader makes meanwhile are known to find the decoder busy.

#include "player/audio/samples/music_read_ahead.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/gated_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace empty_packets_threads_test {

namespace {

using MusicTest::Pcm;

// The Ogg Vorbis data with pages of empty packets (255 a page, granule positions unchanged) put
// after its page at index; returns where they begin and end in first and last.
std::string withEmptyPackets(const std::string& bytes, std::size_t index, std::uint32_t pages,
                             std::size_t& first, std::size_t& last) {
    std::size_t offset = 0;
    std::string out = MusicTest::withPagesEdited(bytes, [&](MusicTest::EditedPage& page) {
        if (page.index > index) {
            MusicTest::setPageNumber(page.header, MusicTest::pageNumber(page.header) + pages);
            return;
        }
        offset += page.header.size() + page.body.size();
        if (page.index < index)
            return;
        int serial = 0;
        for (int i = 3; i >= 0; --i)
            serial = serial << 8 | static_cast<unsigned char>(page.header[14 + std::size_t(i)]);
        for (std::uint32_t i = 1; i <= pages; ++i) {
            std::string empty = MusicTest::makePage(
                serial, static_cast<int>(MusicTest::pageNumber(page.header) + i), false,
                std::vector<unsigned char>(255, 0), "");
            std::copy(page.header.begin() + 6, page.header.begin() + 14, empty.begin() + 6);
            page.after += MusicTest::withChecksum(empty, "");
        }
    });
    first = offset;
    last = offset + pages * (27 + 255);
    return out;
}

TEST(EmptyPackets, TheReaderNeverWaitsForTheDecoderGoingThroughThem) {
    ScratchDirectory dir;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    const std::string plain = MusicTest::fileContents(ogg);
    // 255,000 empty packets after the page that ends about 2.5 s into the 4 s.
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(plain);
    std::size_t index = 0;
    while (pages[index].granule < 110000)
        ++index;
    std::size_t first = 0;
    std::size_t last = 0;
    const std::string bytes = withEmptyPackets(plain, index, 1000, first, last);
    dir.write("empty.ogg", bytes);

    Kyen::DirectFileSystem files;
    const auto decoded = [&](const std::string& path) {
        Kyed::MusicSampleSource whole(Kyed::VorbisDecoder::open(path.c_str(), true, files));
        return MusicTest::readSource(whole);
    };
    const Pcm expected = decoded(dir.file("empty.ogg"));
    const Pcm plainPcm = decoded(ogg);
    ASSERT_GE(expected.size(), plainPcm.size());
    EXPECT_TRUE(std::equal(plainPcm.begin(), plainPcm.end(), expected.begin()))
        << "the empty packets add nothing in the music";

    MusicTest::Gate gate;
    MusicTest::GatedFileSystem gated(bytes, gate);
    Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open("empty.ogg", false, gated);
    ASSERT_FALSE(decoder.decodesFromMemory());
    EXPECT_EQ(decoder.damage(), "");
    // From here on, the decoder stops in the middle of the empty packets.
    gate.close((first + last) / 2);
    constexpr std::size_t deviceFrames = 2048;
    Kyed::MusicReadAhead music(Kyed::MusicSampleSource(std::move(decoder)), deviceFrames);
    Pcm heard;
    Pcm buffer(deviceFrames * 2);
    const auto read = [&] {
        const std::size_t got = music.read(buffer.data(), deviceFrames);
        heard.insert(heard.end(), buffer.begin(), buffer.begin() + long(got * 2));
        return got;
    };
    // Played as it is decoded until the decoder is held inside the empty packets.
    while (!gate.holding()) {
        ASSERT_TRUE(
            MusicTest::waitUntil([&] { return gate.holding() || music.canRead(deviceFrames); },
                                 std::chrono::seconds(30)));
        if (!gate.holding()) {
            ASSERT_EQ(read(), deviceFrames);
        }
    }
    // Every read while it is held gets what is ready and then nothing, at once: the frames the
    // music had decoded ahead, then reads short of them (the device plays silence).
    const std::size_t before = heard.size() / 2;
    std::size_t reads = 0;
    std::size_t emptyReads = 0;
    std::size_t missed = 0;
    std::size_t heardUntilShort = 0;
    while (emptyReads < 4) {
        const std::size_t got = read();
        ++reads;
        emptyReads += got == 0 ? 1 : 0;
        if (got < deviceFrames && missed == 0)
            heardUntilShort = heard.size() / 2;
        missed += deviceFrames - got;
    }
    EXPECT_TRUE(gate.holding()) << "the decoder was inside the empty packets all along";
    EXPECT_GT(heard.size() / 2, before) << "the frames decoded ahead played meanwhile";
    EXPECT_GE(reads, 5u);
    gate.open();
    // Then the music goes on in step: the frames missed are dropped, the rest plays.
    for (;;) {
        ASSERT_TRUE(MusicTest::waitUntil([&] { return music.canRead(deviceFrames); },
                                         std::chrono::seconds(30)));
        if (read() < deviceFrames)
            break;
    }
    ASSERT_EQ(heard.size() / 2 + missed, expected.size() / 2);
    EXPECT_TRUE(
        std::equal(heard.begin(), heard.begin() + long(heardUntilShort * 2), expected.begin()));
    EXPECT_TRUE(std::equal(heard.begin() + long(heardUntilShort * 2), heard.end(),
                           expected.begin() + long((heardUntilShort + missed) * 2)));
}

} // namespace

} // namespace empty_packets_threads_test
