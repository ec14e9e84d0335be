// The samples every music output plays: links of the output's format pass through as decoded, links
// of other rates and channel counts come out converted and in step with the music's time, and the
// gaps of lost pages are filled with silence of their length, so the sound after a gap lies where
// it lies in the undamaged file.

#include "player/audio/samples/music_sample_source.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace music_sample_source_test {

namespace {

using MusicTest::Pcm;

using MusicTest::readSource;

// Links of the output's own format come out exactly as the decoder gives them, and the position
// ends at the music's length.
TEST(MusicSampleSource, PassesMusicOfItsOwnFormatThroughAsDecoded) {
    const MusicTest::Music table[] = {MusicTest::stereoSweep, MusicTest::monoSweep};
    for (const MusicTest::Music& music : table) {
        SCOPED_TRACE(music.name);
        ScratchDirectory dir;
        Kyen::DirectFileSystem files;
        const std::string ogg = MusicTest::makeOgg(dir, music);
        Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(ogg.c_str(), true, files);
        const Pcm expected = MusicTest::decodeRest(decoder);
        Kyed::MusicSampleSource source(Kyed::VorbisDecoder::open(ogg.c_str(), false, files));
        EXPECT_EQ(source.rate(), music.rate);
        EXPECT_EQ(source.channels(), music.channels);
        EXPECT_EQ(source.lengthMs(), music.lengthMs);
        EXPECT_EQ(source.positionMs(), 0u);
        EXPECT_EQ(readSource(source), expected);
        EXPECT_EQ(source.positionMs(), music.lengthMs);
        source.seekMs(1000);
        EXPECT_EQ(source.positionMs(), 1000u);
        const Pcm rest = readSource(source);
        const std::size_t offset = expected.size() - rest.size();
        EXPECT_EQ(offset, std::size_t(music.rate) * std::size_t(music.channels));
    }
}

// The position counts the frames read at the output's rate, rounded down to the ms: 23 frames at
// 44.1 kHz are 0.52 ms, 45 frames 1.02 ms. Right after a seek it is the time sought, though the
// time of the sample sought, rounded down, may lie a ms before it.
TEST(MusicSampleSource, CountsThePositionInWholeMsFromTheFramesReadAndTheTimeSought) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::stereoSweep);
    for (const bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory ? "in memory" : "streamed");
        Kyed::MusicSampleSource source(Kyed::VorbisDecoder::open(ogg.c_str(), inMemory, files));
        const struct {
            std::size_t frames; // read in all
            std::uint64_t ms;
        } reads[] = {{23, 0}, {44, 0}, {45, 1}, {441, 10}, {44100, 1000}, {44101, 1000}};
        Pcm buffer(44100 * 2);
        std::size_t read = 0;
        for (const auto& step : reads) {
            read += source.read(buffer.data(), step.frames - read);
            ASSERT_EQ(read, step.frames);
            EXPECT_EQ(source.positionMs(), step.ms) << step.frames;
        }
        for (const std::uint64_t ms : {1u, 23u, 1412u, 2999u, 3999u}) {
            source.seekMs(ms);
            EXPECT_EQ(source.positionMs(), ms);
            ASSERT_EQ(source.read(buffer.data(), 23), 23u);
            EXPECT_EQ(source.positionMs(), ms) << "23 frames after " << ms;
        }
    }
}

// Frames held after a hole fill the hold up to exactly holdFrames.
TEST(MusicSampleSource, HoldsUpToExactlyHoldFrames) {
    using Source = Kyed::MusicSampleSource;
    EXPECT_TRUE(Source::holdTakes(0, Source::holdFrames));
    EXPECT_TRUE(Source::holdTakes(Source::holdFrames - 1000, 1000));
    EXPECT_TRUE(Source::holdTakes(Source::holdFrames, 0));
    EXPECT_FALSE(Source::holdTakes(Source::holdFrames - 1000, 1001));
    EXPECT_FALSE(Source::holdTakes(0, Source::holdFrames + 1));
    EXPECT_FALSE(Source::holdTakes(Source::holdFrames + 1, 0));
}

struct Format {
    int rate;
    int channels;
};

// The chain of MusicTest::makeTwoFormatChain played at several output formats: each link keeps its length, frequency and place
// in time, whatever the output's rate and channels.
TEST(MusicSampleSource, PlaysEveryLinkAtItsOwnSpeedAndPitch) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string chain = MusicTest::makeTwoFormatChain(dir);
    const Format table[] = {{44100, 2}, {48000, 1}, {8000, 2}};
    for (const Format& format : table) {
        SCOPED_TRACE(std::to_string(format.rate) + " Hz, " + std::to_string(format.channels));
        Kyed::MusicSampleSource source(Kyed::VorbisDecoder::open(chain.c_str(), false, files),
                                       format.rate, format.channels);
        EXPECT_EQ(source.lengthMs(), 4000u);
        // Read in tenths of a second: the position is the output's time, link after link.
        const std::size_t tenth = std::size_t(format.rate) / 10;
        Pcm all;
        Pcm buffer(tenth * std::size_t(format.channels));
        for (std::size_t tenths = 0;; ++tenths) {
            EXPECT_NEAR(double(source.positionMs()), double(tenths * 100), 2.0) << tenths;
            const std::size_t got = source.read(buffer.data(), tenth);
            all.insert(all.end(), buffer.begin(),
                       buffer.begin() + static_cast<long>(got * std::size_t(format.channels)));
            if (got < tenth) {
                break;
            }
        }
        EXPECT_NEAR(double(source.positionMs()), 4000.0, 2.0);
        const std::size_t frames = all.size() / std::size_t(format.channels);
        const std::size_t second = std::size_t(format.rate);
        ASSERT_NEAR(double(frames), 4.0 * double(second), 0.002 * double(second));
        // Whole seconds inside each link, away from its edges: its own frequency at the output's
        // rate. Played at the first link's rate and channels, the second link's 8 kHz mono samples
        // would sound at 5.5 times its speed as stereo pairs, 11 times its frequency.
        EXPECT_NEAR(MusicTest::upwardCrossings(all, format.channels, second / 2, second * 3 / 2),
                    441, 2);
        EXPECT_NEAR(
            MusicTest::upwardCrossings(all, format.channels, second * 5 / 2, second * 7 / 2), 500,
            2);
        if (format.channels == 2) {
            bool same = true;
            for (std::size_t frame = second * 5 / 2; frame < second * 7 / 2; ++frame) {
                same = same && all[2 * frame] == all[2 * frame + 1];
            }
            EXPECT_TRUE(same) << "the mono link on both channels";
        }
        // A seek into the second link: its time, and its sound from there.
        source.seekMs(3000);
        EXPECT_EQ(source.positionMs(), 3000u);
        const Pcm rest = readSource(source);
        EXPECT_NEAR(double(rest.size() / std::size_t(format.channels)), double(second),
                    0.002 * double(second));
        EXPECT_NEAR(MusicTest::upwardCrossings(rest, format.channels, second / 10,
                                               second / 10 + second / 2),
                    250, 2);
    }
}

// Music with bytes changed in a few pages (their checksums left wrong, so the pages are lost): the
// lost samples are played as silence of their length, and what follows each gap comes out at its
// place in the undamaged music, exactly as decoded there.
TEST(MusicSampleSource, FillsTheGapsOfLostPagesWithSilenceOfTheirLength) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const MusicTest::Music& noise = MusicTest::stereoNoise;
    const auto [ogg, bytes, undamaged] = MusicTest::decodedMusic(dir, noise, files);
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(bytes);
    ASSERT_GT(pages.size(), 12u);
    // Lost: one page at a quarter, two pages one after the other at the middle.
    const std::size_t first = pages.size() / 4;
    const std::size_t second = pages.size() / 2;
    dir.write("damaged.ogg", MusicTest::withPagesDamaged(bytes, {first, second, second + 1}));
    Kyed::MusicSampleSource source(
        Kyed::VorbisDecoder::open(dir.file("damaged.ogg").c_str(), false, files));
    const Pcm played = readSource(source);
    EXPECT_EQ(played.size(), undamaged.size());
    EXPECT_EQ(source.positionMs(), noise.lengthMs);
    // Between the gaps and after the last one, from two long blocks into the first page after a
    // gap (its first packet is lost with the page before; the next one is overlapped with the
    // sound before the gap).
    const std::size_t channels = 2;
    const auto frameOf = [&](std::size_t page) { return std::size_t(pages[page].granule); };
    const std::size_t afterFirst = frameOf(first) + 4096;
    const std::size_t afterSecond = frameOf(second + 1) + 4096;
    ASSERT_LT(afterFirst, frameOf(second - 1));
    const Pcm between(undamaged.begin() + long(afterFirst * channels),
                      undamaged.begin() + long(frameOf(second - 1) * channels));
    const Pcm end(undamaged.begin() + long(afterSecond * channels), undamaged.end());
    EXPECT_EQ(MusicTest::maxDifference(between, played, afterFirst * channels), 0);
    EXPECT_EQ(MusicTest::maxDifference(end, played, afterSecond * channels), 0);
    // The lost pages' time is silent.
    const std::size_t lostFrom = frameOf(second - 1) + 1024;
    const std::size_t lostTo = frameOf(second + 1) - 1024;
    ASSERT_LT(lostFrom, lostTo);
    int loudest = 0;
    for (std::size_t i = lostFrom * channels; i < lostTo * channels; ++i) {
        loudest = std::max(loudest, std::abs(int(played[i])));
    }
    EXPECT_EQ(loudest, 0);
}

// A seek into a link the source converts to another rate, where decoding starts well before the
// time sought (at the page of a damaged link, or of a link without sample numbers, that holds it),
// plays what playing the music through plays from that time: a moment before it goes through the
// converter first (a converter started cold at the time would begin with a transient), and no
// more than that: the frames before the moment are dropped ahead of the converter, which takes in
// less than a second of the link for the seek (counted), however far before it decoding began.
TEST(MusicSampleSource, ASeekIntoAConvertedLinkPlaysAsPlayedThroughAndConvertsAMomentBeforeIt) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    // 8 kHz noise in pages of 255 packets (some 8 s each), played at 48 kHz.
    constexpr int linkRate = 8000;
    constexpr int outRate = 48000;
    const std::string paged = MusicTest::makeNoise(dir, "paged.ogg", 40, 10'000'000, 5);
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(paged);
    ASSERT_GE(pages.size(), 6u);
    const struct {
        const char* name;
        std::string bytes;
    } table[] = {
        {"bytes between two pages",
         paged.substr(0, pages[3].offset) + "no page here" + paged.substr(pages[3].offset)},
        {"no sample numbers", MusicTest::withoutSampleNumbers(paged)},
    };
    // The middles of pages of audio: some 4 s after the first sample of the page.
    std::vector<std::uint64_t> times;
    for (const std::size_t page : {4, 2, 3}) {
        times.push_back(std::uint64_t(pages[page - 1].granule + pages[page].granule) / 2 * 1000 /
                        linkRate);
    }
    for (const auto& row : table) {
        dir.write("converted.ogg", row.bytes);
        Kyed::MusicSampleSource through(
            Kyed::VorbisDecoder::open(dir.file("converted.ogg").c_str(), true, files), outRate, 1);
        const Pcm all = readSource(through);
        Kyed::MusicSampleSource source(
            Kyed::VorbisDecoder::open(dir.file("converted.ogg").c_str(), true, files), outRate, 1);
        for (const std::uint64_t ms : times) {
            SCOPED_TRACE(std::string(row.name) + ", to " + std::to_string(ms) + " ms");
            const std::uint64_t before = source.framesConverted();
            source.seekMs(ms);
            EXPECT_EQ(source.positionMs(), ms);
            EXPECT_LT(source.framesConverted() - before, std::uint64_t(linkRate));
            Pcm heard(outRate / 10);
            ASSERT_EQ(source.read(heard.data(), heard.size()), heard.size());
            EXPECT_LE(MusicTest::maxDifference(heard, all, ms * outRate / 1000), 2);
        }
    }
}

} // namespace

} // namespace music_sample_source_test
