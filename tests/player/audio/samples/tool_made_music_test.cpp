// Music that ordinary tools make plays as those tools play it, read whole and streamed: a track
// looped with `cat` (every link of one serial number) plays every link; an ffmpeg copy shifted to
// negative granule positions plays from its first sample, unnamed; a stray page (its serial number
// changed, or flagged as a stream's first in the middle) is dropped and named, and the music around
// it plays at its own time.

#include "player/audio/samples/music_sample_source.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tool_made_music_test {

namespace {

using MusicTest::Pcm;

// The data with one page's header edited, its checksum made right.
std::string withPageEdited(const std::string& bytes, std::size_t index,
                           const std::function<void(std::string& header)>& edit) {
    return MusicTest::withPagesEdited(bytes, [&](MusicTest::EditedPage& page) {
        if (page.index == index) {
            edit(page.header);
        }
    });
}

struct Case {
    const char* name;
    std::string music;
    Pcm expected; // what plays, all of it
    const char* named;
    // Where the samples may differ from the expected ones: a page dropped, and the packet after.
    std::size_t differentFrom = 0;
    std::size_t differentTo = 0;
};

TEST(ToolMadeMusic, PlaysAsTheToolsPlayIt) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string track = MusicTest::makeNoise(dir, "track.ogg", 4.0, 0, 77);
    const std::string shifted = dir.file("shifted.ogg");
    MusicTest::run("ffmpeg -nostdin -loglevel error -y -i '" + dir.file("track.ogg") +
                   "' -c copy -output_ts_offset -5 -fflags +bitexact '" + shifted + "'");
    Kyed::VorbisDecoder trackDecoder =
        Kyed::VorbisDecoder::open(dir.file("track.ogg").c_str(), true, files);
    const Pcm once = MusicTest::decodeRest(trackDecoder);
    Pcm thrice;
    for (int i = 0; i < 3; ++i) {
        thrice.insert(thrice.end(), once.begin(), once.end());
    }
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(track);
    ASSERT_GT(pages.size(), 6u);
    // Where the fourth page's samples lie, and the packet after them.
    const auto fourthFrom = std::size_t(pages[3].granule);
    const auto fourthTo = std::size_t(pages[4].granule) + 2048;
    const Case table[] = {
        {"a track looped with cat", track + track + track, thrice, ""},
        {"an ffmpeg copy shifted 5 s back", MusicTest::fileContents(shifted), once, ""},
        {"a page given another serial number",
         withPageEdited(track, 4, [](std::string& header) { header[14] ^= 0x5a; }), once,
         "damaged music: pages lost or out of order, stray pages dropped", fourthFrom, fourthTo},
        {"a page flagged as the stream's first",
         withPageEdited(track, 4,
                        [](std::string& header) { header[5] |= MusicTest::beginsStream; }),
         once, "damaged music: stray pages dropped", fourthFrom, fourthTo},
        {"the same in a loop's second link",
         track + withPageEdited(track, 4,
                                [](std::string& header) { header[5] |= MusicTest::beginsStream; }),
         Pcm(thrice.begin(), thrice.begin() + long(2 * once.size())),
         "damaged music: stray pages dropped", once.size() + fourthFrom, once.size() + fourthTo},
    };
    for (const Case& row : table) {
        dir.write("music.ogg", row.music);
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (inMemory ? ", in memory" : ", streamed"));
            Kyed::MusicSampleSource source(
                Kyed::VorbisDecoder::open(dir.file("music.ogg").c_str(), inMemory, files));
            EXPECT_EQ(source.damage(), row.named);
            EXPECT_NEAR(double(source.lengthMs()), double(row.expected.size()) / 8.0, 1.0);
            const Pcm played = MusicTest::readSource(source);
            ASSERT_EQ(played.size(), row.expected.size());
            const std::size_t differentFrom =
                row.differentTo > 0 ? row.differentFrom : played.size();
            EXPECT_EQ(MusicTest::maxDifference(
                          Pcm(played.begin(), played.begin() + long(differentFrom)), row.expected),
                      0);
            if (row.differentTo > 0) {
                // Silence where the page was, then the music in step again.
                EXPECT_EQ(MusicTest::maxDifference(
                              Pcm(played.begin() + long(row.differentTo), played.end()),
                              row.expected, row.differentTo),
                          0);
            }
        }
    }
}

// A first granule position of audio as far below zero as a page can hold: the move that counts such
// music from above zero stops at the largest granule position instead of overflowing (which the
// sanitized build reports), and the music plays its samples.
TEST(ToolMadeMusic, AFirstGranulePositionAtTheLowestPlays) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string track = MusicTest::makeNoise(dir, "track.ogg", 1.0, 0, 77);
    dir.write("lowest.ogg", withPageEdited(track, 2, [](std::string& header) {
                  const std::uint64_t lowest = std::uint64_t(1) << 63;
                  for (std::size_t i = 0; i < 8; ++i) {
                      header[6 + i] = static_cast<char>(lowest >> (8 * i));
                  }
              }));
    Kyed::VorbisDecoder decoder =
        Kyed::VorbisDecoder::open(dir.file("lowest.ogg").c_str(), true, files);
    EXPECT_GT(MusicTest::decodeRest(decoder).size(), 4000u);
}

} // namespace

} // namespace tool_made_music_test
