// Music whose sample numbers do not start at 0: stream copies that ffmpeg cuts or shifts carry a
// first granule position far above 0, and a file whose first page ends below the samples its
// packets make (or whose last page ends below the samples decoded) has samples to drop at its start
// (or end). All of them play from their first sample: every sample once, nothing added, the
// positions, the length and the seeks counted from the first sample heard.

#include "player/audio/samples/music_sample_source.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace music_start_test {

namespace {

using MusicTest::Pcm;

struct Case {
    const char* name;
    // Makes the file from the original (a path in dir); returns its path.
    std::function<std::string(const ScratchDirectory&, const std::string&)> make;
    // The frames of the original that the file holds: [first, first + count), count 0 for up to
    // the original's end less trimmedEnd.
    std::size_t first;
    std::size_t trimmedEnd;
};

// A stream copy of the original by ffmpeg, with its options before and after the input.
std::string ffmpegCopy(const ScratchDirectory& dir, const std::string& original,
                       const std::string& before, const std::string& after,
                       const std::string& name) {
    const std::string path = dir.file(name);
    MusicTest::run("ffmpeg -v error -nostdin -y " + before + " -i '" + original + "' -c copy " +
                   after + " '" + path + "'");
    return path;
}

// The original with granule positions of its pages changed by edit (page index, granule).
std::string withGranules(const ScratchDirectory& dir, const std::string& original,
                         const std::string& name,
                         const std::function<std::int64_t(std::size_t, std::int64_t)>& edit) {
    dir.write(name, MusicTest::withGranules(MusicTest::fileContents(original), edit));
    return dir.file(name);
}

// The file at path with bytes that are not Ogg pages put before its first page and before the first
// page that starts in its second half.
std::string withStrayBytes(const ScratchDirectory& dir, const std::string& path) {
    std::string bytes = MusicTest::fileContents(path);
    bytes.insert(bytes.find("OggS", bytes.size() / 2), "no page here");
    dir.write("stray-bytes.ogg", "ID3junk" + bytes);
    return dir.file("stray-bytes.ogg");
}

// Samples dropped at the start (any number) or at the end (at most the last packet's).
constexpr std::int64_t trimmed = 300;

TEST(MusicStart, MusicThatDoesNotStartAtSampleZeroPlaysFromItsFirstSample) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const MusicTest::Music& music = MusicTest::stereoSweep;
    const std::size_t channels = std::size_t(music.channels);
    const std::string original = MusicTest::makeOgg(dir, music);
    Kyed::VorbisDecoder whole = Kyed::VorbisDecoder::open(original.c_str(), true, files);
    const Pcm full = MusicTest::decodeRest(whole);
    const std::size_t fullFrames = full.size() / channels;
    ASSERT_EQ(fullFrames, std::size_t(music.rate) * music.lengthMs / 1000);

    const std::vector<Case> cases = {
        // Cut at a page (some 52,000 samples in) and at a packet (some 1,500 samples in).
        {"cut by ffmpeg -ss 2 -copyts",
         [](const ScratchDirectory& d, const std::string& o) {
             return ffmpegCopy(d, o, "-ss 2", "-copyts", "cut.ogg");
         },
         0, 0},
        {"cut by ffmpeg -copyts -ss 1",
         [](const ScratchDirectory& d, const std::string& o) {
             return ffmpegCopy(d, o, "", "-copyts -ss 1", "cut-at-a-packet.ogg");
         },
         0, 0},
        {"shifted by ffmpeg -output_ts_offset 60",
         [](const ScratchDirectory& d, const std::string& o) {
             return ffmpegCopy(d, o, "", "-output_ts_offset 60", "shifted.ogg");
         },
         0, 0},
        {"first page short of its samples",
         [](const ScratchDirectory& d, const std::string& o) {
             return withGranules(d, o, "trimmed-start.ogg", [](std::size_t, std::int64_t g) {
                 return g > 0 ? g - trimmed : g;
             });
         },
         std::size_t(trimmed), 0},
        {"last page short of the samples decoded",
         [&](const ScratchDirectory& d, const std::string& o) {
             const std::size_t last = MusicTest::pagesOf(MusicTest::fileContents(o)).size() - 1;
             return withGranules(d, o, "trimmed-end.ogg", [last](std::size_t i, std::int64_t g) {
                 return i == last ? g - trimmed : g;
             });
         },
         0, std::size_t(trimmed)},
    };
    for (const Case& c : cases) {
        const std::string wholeData = c.make(dir, original);
        // Played too with stray bytes: data that is not whole, seeked from the pages' seek points,
        // whose granule positions count from granule position 0.
        for (const bool strayBytes : {false, true}) {
            const std::string path = strayBytes ? withStrayBytes(dir, wholeData) : wholeData;
            for (const bool inMemory : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (strayBytes ? ", with stray bytes" : "") +
                             (inMemory ? ", in memory" : ", streamed"));
                Kyed::MusicSampleSource source(
                    Kyed::VorbisDecoder::open(path.c_str(), inMemory, files));
                const Pcm played = MusicTest::readSource(source);
                const std::size_t frames = played.size() / channels;
                // A cut holds the end of the original: where it starts follows from its length.
                const std::size_t first =
                    c.first != 0 || c.trimmedEnd != 0 ? c.first : fullFrames - frames;
                EXPECT_EQ(frames, fullFrames - first - c.trimmedEnd);
                if (frames != fullFrames - first - c.trimmedEnd) {
                    continue;
                }
                EXPECT_EQ(MusicTest::maxDifference(played, full, first * channels), 0);
                const std::uint64_t lengthMs = frames * 1000 / std::size_t(music.rate);
                EXPECT_EQ(source.lengthMs(), lengthMs);
                EXPECT_EQ(source.positionMs(), lengthMs);
                // Seeks land on the sample of the time, counted from the first sample heard: back
                // from the end (on the first page of audio, on the second, further), and forwards
                // from the start. After the seeks near the start a device buffer's worth tells
                // where they landed; the two later ones play on to the end, which they reach with
                // every sample once.
                for (const std::uint64_t ms :
                     {std::uint64_t{0}, std::uint64_t{50}, std::uint64_t{500}, lengthMs / 2,
                      lengthMs * 3 / 4}) {
                    SCOPED_TRACE(ms);
                    const bool toTheEnd = ms >= lengthMs / 2;
                    if (ms == lengthMs * 3 / 4) {
                        source.seekMs(0);
                    }
                    source.seekMs(ms);
                    EXPECT_EQ(source.positionMs(), ms);
                    const std::size_t at = std::size_t(ms) * std::size_t(music.rate) / 1000;
                    const std::size_t restFrames = frames - at;
                    const std::size_t wanted =
                        toTheEnd ? restFrames : std::min<std::size_t>(restFrames, 8192);
                    Pcm rest;
                    if (toTheEnd) {
                        rest = MusicTest::readSource(source);
                    } else {
                        rest.resize(wanted * channels);
                        std::size_t got = 0;
                        for (std::size_t read = 1; got < wanted && read != 0; got += read)
                            read = source.read(rest.data() + got * channels, wanted - got);
                        rest.resize(got * channels);
                    }
                    EXPECT_EQ(rest.size(), wanted * channels);
                    EXPECT_EQ(MusicTest::maxDifference(rest, full, (first + at) * channels), 0);
                    if (toTheEnd) {
                        EXPECT_EQ(source.positionMs(), lengthMs);
                    }
                }
                EXPECT_EQ(source.damage(),
                          strayBytes ? "damaged music: bytes that are not Ogg pages" : "");
            }
        }
    }
}

// Short music whose only page with a sample number is its last (every page of audio before it at
// granule position -1, as a stream whose numbers were lost), in two pages of audio: the last one
// weighs as much as all the others, and its number, which may cut its last packet short, does not
// place the pages before it. The music plays from its first sample, every sample once, and ends
// where its samples end, from the start and from a seek.
TEST(MusicStart, ShortMusicNumberedOnlyOnItsLastPagePlaysFromItsFirstSample) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    constexpr std::size_t rate = 8000;
    const struct {
        const char* name;
        double seconds;
        int pageMicroseconds; // 0: oggenc's pages
    } table[] = {{"oggenc's pages", 1.5, 0}, {"pages of a second", 2, 1000000}};
    for (const auto& row : table) {
        const std::string bytes =
            MusicTest::makeNoise(dir, "short.ogg", row.seconds, row.pageMicroseconds, 3);
        ASSERT_EQ(MusicTest::pagesOf(bytes).size(), 4u) << row.name;
        Kyed::VorbisDecoder whole =
            Kyed::VorbisDecoder::open(dir.file("short.ogg").c_str(), true, files);
        const Pcm full = MusicTest::decodeRest(whole);
        ASSERT_EQ(full.size(), std::size_t(row.seconds * rate)) << row.name;
        dir.write("untold.ogg", MusicTest::withoutSampleNumbers(bytes));
        for (const bool inMemory : {true, false}) {
            for (const std::uint64_t ms : {std::uint64_t{0}, std::uint64_t{300}}) {
                SCOPED_TRACE(std::string(row.name) + (inMemory ? ", in memory" : ", streamed") +
                             ", from " + std::to_string(ms) + " ms");
                Kyed::MusicSampleSource source(
                    Kyed::VorbisDecoder::open(dir.file("untold.ogg").c_str(), inMemory, files));
                EXPECT_EQ(source.lengthMs(), std::uint64_t(row.seconds * 1000));
                source.seekMs(ms);
                const Pcm played = MusicTest::readSource(source);
                const std::size_t first = std::size_t(ms) * rate / 1000;
                EXPECT_EQ(played.size(), full.size() - first);
                EXPECT_EQ(MusicTest::maxDifference(played, full, first), 0);
            }
        }
    }
}

} // namespace

} // namespace music_start_test
