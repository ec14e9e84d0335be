// A link of a chain that cannot be played is found only while the music plays: it is silence for
// its length, the link after it plays in its place, and the source tells it so that it is named.

#include "player/audio/samples/music_sample_source.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace unplayable_link_test {

namespace {

using MusicTest::Pcm;

TEST(UnplayableLink, IsSilenceForItsLengthAndTheNextLinkPlaysInItsPlace) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string first =
        MusicTest::makeOgg(dir, {"first.ogg", 44100, 2, 2000, "sine 441 vol 0.5"}, 101);
    const std::string third =
        MusicTest::makeOgg(dir, {"third.ogg", 44100, 2, 2000, "sine 882 vol 0.5"}, 103);
    const MusicTest::VorbisFileParts blip = MusicTest::splitVorbisFile(
        MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::blip, 102)));
    // One second at the blip's 8 kHz, in more pages than the decoder's failures in a row it takes.
    const int pages = 125;
    ASSERT_GT(pages, Kyed::VorbisDecoder::maxConsecutiveErrors);
    dir.write("chain.ogg", MusicTest::fileContents(first) +
                               MusicTest::undecodableLink(blip, pages, 64) +
                               MusicTest::fileContents(third));
    const auto decoded = [&](const std::string& path) {
        Kyed::MusicSampleSource alone(Kyed::VorbisDecoder::open(path.c_str(), true, files));
        const Pcm pcm = MusicTest::readSource(alone);
        EXPECT_FALSE(alone.unplayableLinkFound());
        return pcm;
    };
    const Pcm before = decoded(first);
    const Pcm after = decoded(third);
    ASSERT_EQ(before.size(), 2u * 88200);
    for (const bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory ? "in memory" : "streamed");
        Kyed::MusicSampleSource source(
            Kyed::VorbisDecoder::open(dir.file("chain.ogg").c_str(), inMemory, files));
        EXPECT_EQ(source.lengthMs(), 5000u);
        EXPECT_EQ(source.damage(),
                  "damaged music: pages lost or out of order, packets that cannot be decoded");
        EXPECT_FALSE(source.unplayableLinkFound()) << "found in play, not at open";
        const Pcm played = MusicTest::readSource(source, 1000);
        EXPECT_TRUE(source.unplayableLinkFound());
        // The first link, a second of silence, then the third link at its own time.
        ASSERT_EQ(played.size(), before.size() + 2 * 44100 + after.size());
        EXPECT_EQ(MusicTest::maxDifference(before, played), 0);
        EXPECT_TRUE(std::all_of(played.begin() + long(before.size()),
                                played.begin() + long(before.size() + 2 * 44100),
                                [](std::int16_t sample) { return sample == 0; }));
        EXPECT_EQ(MusicTest::maxDifference(after, played, before.size() + 2 * 44100), 0);
        EXPECT_EQ(source.positionMs(), 5000u);
        // A seek into the third link plays it from there; one to the start plays the first again.
        source.seekMs(3500);
        EXPECT_EQ(MusicTest::maxDifference(MusicTest::readSource(source),
                                           Pcm(after.begin() + 2 * 22050, after.end())),
                  0);
        source.seekMs(0);
        EXPECT_EQ(MusicTest::readSource(source), played);
        // A seek into the silence plays silence up to the third link, and one from inside the
        // silence into the third link plays it from there.
        source.seekMs(2500);
        EXPECT_EQ(source.positionMs(), 2500u);
        Pcm silence(2 * 4410);
        ASSERT_EQ(source.read(silence.data(), 4410), 4410u);
        EXPECT_TRUE(
            std::all_of(silence.begin(), silence.end(), [](std::int16_t s) { return s == 0; }));
        EXPECT_EQ(source.positionMs(), 2600u);
        source.seekMs(3500);
        EXPECT_EQ(source.positionMs(), 3500u);
        EXPECT_EQ(MusicTest::maxDifference(MusicTest::readSource(source),
                                           Pcm(after.begin() + 2 * 22050, after.end())),
                  0);
        source.seekMs(2500);
        EXPECT_EQ(MusicTest::readSource(source),
                  Pcm(played.begin() + 2 * 2500 * 441 / 10, played.end()));
    }
}

} // namespace

} // namespace unplayable_link_test
