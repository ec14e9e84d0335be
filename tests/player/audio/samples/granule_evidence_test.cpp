// Granule positions are evidence, not orders: silence goes in only where pages were lost and never
// runs longer than those pages could hold, a whole page whose granule position contradicts the
// pages around it plays where it stands and is named, the length of music whose last granule
// position is impossible comes from its packets, and pages lost at the start of a link leave the
// link where it lies. Every kind of damage is named once, with the other faults the page walk
// finds.

#include "player/audio/samples/lost_samples.h"
#include "player/audio/samples/music_sample_source.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace granule_evidence_test {

namespace {

using MusicTest::Pcm;

constexpr std::int64_t threeHours = 3LL * 3600 * 44100;

using MusicTest::withGranules;

// The data with the first bit of the first packet that begins on the page set: a packet the
// decoder drops, in a whole page.
std::string withUndecodablePacket(const std::string& bytes, std::size_t pageIndex) {
    return MusicTest::withPagesEdited(bytes, [&](MusicTest::EditedPage& page) {
        if (page.index != pageIndex) {
            return;
        }
        std::size_t at = 0;
        std::size_t segment = 0;
        if ((page.header[5] & 1) != 0) { // goes on with a packet: skip its end
            while (static_cast<unsigned char>(page.header[27 + segment]) == 255) {
                at += 255;
                ++segment;
            }
            at += static_cast<unsigned char>(page.header[27 + segment]);
        }
        page.body[at] = static_cast<char>(page.body[at] | 1);
    });
}

struct Damage {
    const char* name;
    std::function<std::string(const std::string& bytes, std::size_t pages)> make;
    const char* named;
    // The undamaged music heard whole and in step, nothing added before its end.
    bool wholeAndInStep;
};

TEST(GranuleEvidence, ContradictingGranulesPlayWhereTheyStandAndAreNamed) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const MusicTest::Music& noise = MusicTest::stereoNoise;
    const auto [ogg, bytes, full] = MusicTest::decodedMusic(dir, noise, files);
    const std::size_t pageCount = MusicTest::pagesOf(bytes).size();
    ASSERT_GT(pageCount, 12u);
    const char* contradicting =
        "damaged music: sample numbers that contradict the pages around them";
    const auto lastGranule = [](std::int64_t value) {
        return [value](const std::string& b, std::size_t pages) {
            return withGranules(
                b, [&](std::size_t i, std::int64_t g) { return i == pages - 1 ? value : g; });
        };
    };
    const std::vector<Damage> table = {
        {"one page claims 3 hours more",
         [](const std::string& b, std::size_t pages) {
             return withGranules(b, [&](std::size_t i, std::int64_t g) {
                 return i == pages / 2 ? g + threeHours : g;
             });
         },
         contradicting, true},
        {"every page from the middle on claims 3 hours more",
         [](const std::string& b, std::size_t pages) {
             return withGranules(b, [&](std::size_t i, std::int64_t g) {
                 return i >= pages / 2 ? g + threeHours : g;
             });
         },
         contradicting, true},
        {"last page claims 5 s more",
         [](const std::string& b, std::size_t pages) {
             return withGranules(b, [&](std::size_t i, std::int64_t g) {
                 return i == pages - 1 ? g + 5 * 44100 : g;
             });
         },
         contradicting, true},
        {"last granule -5", lastGranule(-5), contradicting, true},
        {"last granule -2^63", lastGranule(std::numeric_limits<std::int64_t>::min()), contradicting,
         true},
        {"last granule 2^62", lastGranule(std::int64_t{1} << 62), contradicting, true},
        {"a packet that does not decode",
         [](const std::string& b, std::size_t pages) {
             return withUndecodablePacket(b, pages / 2);
         },
         "damaged music: packets that cannot be decoded", false},
    };
    for (const Damage& damage : table) {
        dir.write("damaged.ogg", damage.make(bytes, pageCount));
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(std::string(damage.name) + (inMemory ? ", in memory" : ", streamed"));
            Kyed::MusicSampleSource source(
                Kyed::VorbisDecoder::open(dir.file("damaged.ogg").c_str(), inMemory, files));
            EXPECT_EQ(source.damage(), damage.named);
            // The length: the music's, give or take the packet the last granule position trims.
            EXPECT_NEAR(double(source.lengthMs()), double(noise.lengthMs), 50.0);
            const Pcm played = MusicTest::readSource(source);
            if (damage.wholeAndInStep) {
                // All but the last packet's samples, which the decoder trims by the last granule
                // position whatever it claims.
                const Pcm heard(full.begin(), full.end() - 2 * 2048);
                EXPECT_EQ(MusicTest::maxDifference(heard, played), 0);
            } else {
                // One packet is lost, nothing more.
                EXPECT_NEAR(double(played.size()), double(full.size()), 2.0 * 2048);
            }
            EXPECT_NEAR(double(source.positionMs()), double(source.lengthMs()), 50.0);
        }
    }
}

// Music is timed by its samples only when most of its pages that end packets carry no sample
// number (0 or -1, past the headers): with one page of audio, or exactly half its pages without,
// its granule positions are believed (those of 0 among them contradict the pages before) and the
// last one trims its last packet, so that it plays exactly the samples encoded and ends at its
// length (also when the page before the last contradicts the pages before it). Past half, it is
// named as timed by its samples, and never as contradicting, whichever page keeps its own number.
TEST(GranuleEvidence, OnlyMusicWhoseMostPagesSayNothingIsTimedByItsSamples) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const char* timedBySamples = "damaged music: no sample numbers: timed by its samples";
    using Edit = std::function<std::int64_t(std::size_t page, std::size_t pages, std::int64_t g)>;
    // The pages of audio are those after the two header pages. Half of them at the value given:
    // every other one from the second on, and the one before the last (the first page's granule
    // position, were it 0, would drop its samples as the start's; the last one's trims the end).
    const auto half = [](std::int64_t value) -> Edit {
        return [=](std::size_t i, std::size_t pages, std::int64_t g) {
            return (i >= 3 && i % 2 == 1 && i + 2 < pages) || i + 2 == pages ? value : g;
        };
    };
    // Or from the first page of audio on, count of them.
    const auto firstOnes = [](std::int64_t value, std::size_t count) -> Edit {
        return [=](std::size_t i, std::size_t, std::int64_t g) {
            return i >= 2 && i - 2 < count ? value : g;
        };
    };
    const MusicTest::Music& noise = MusicTest::stereoNoise; // 12 pages of audio
    const struct {
        const char* name;
        const MusicTest::Music& music;
        Edit edit;
        const char* named;
    } table[] = {
        {"one page of audio", MusicTest::blip, nullptr, ""},
        {"exactly half the pages at -1", noise, half(-1), ""},
        {"exactly half the pages at 0", noise, half(0),
         "damaged music: sample numbers that contradict the pages around them"},
        {"one page more than half at -1", noise, firstOnes(-1, 7), timedBySamples},
        {"one page more than half at 0", noise, firstOnes(0, 7), timedBySamples},
        {"every page at 0", noise, firstOnes(0, 12), timedBySamples},
        {"every page at 0 but the first", noise,
         [](std::size_t i, std::size_t, std::int64_t g) { return i >= 3 ? 0 : g; }, timedBySamples},
        {"every page at 0 but the last", noise, firstOnes(0, 11), timedBySamples},
    };
    for (const auto& row : table) {
        const std::string bytes = MusicTest::fileContents(MusicTest::makeOgg(dir, row.music));
        const std::size_t pages = MusicTest::pagesOf(bytes).size();
        dir.write("edited.ogg", row.edit == nullptr
                                    ? bytes
                                    : withGranules(bytes, [&](std::size_t i, std::int64_t g) {
                                          return row.edit(i, pages, g);
                                      }));
        const std::size_t encoded = std::size_t(row.music.rate) * row.music.lengthMs / 1000 *
                                    std::size_t(row.music.channels);
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (inMemory ? ", in memory" : ", streamed"));
            ASSERT_EQ(pages, row.edit == nullptr ? 3u : 14u);
            Kyed::MusicSampleSource source(
                Kyed::VorbisDecoder::open(dir.file("edited.ogg").c_str(), inMemory, files));
            EXPECT_EQ(source.damage(), row.named);
            const Pcm played = MusicTest::readSource(source);
            if (std::string(row.named) != timedBySamples) {
                EXPECT_EQ(played.size(), encoded);
                EXPECT_EQ(source.lengthMs(), row.music.lengthMs);
                EXPECT_EQ(source.positionMs(), row.music.lengthMs);
            }
        }
    }
}

// Pages lost at the start of a link: the link's first sample cannot be told from the first page
// found, so the link starts at 0 and the lost samples are a gap of silence before that page. The
// first link and the second of a chain of two: the music keeps its length, and what follows the gap
// lies where it lies in the whole chain.
TEST(GranuleEvidence, PagesLostAtTheStartOfALinkLeaveItWhereItLies) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string first =
        MusicTest::makeOgg(dir, {"first.ogg", 44100, 2, 3000, "pinknoise vol 0.5"}, 101);
    const std::string second =
        MusicTest::makeOgg(dir, {"second.ogg", 44100, 2, 3000, "whitenoise vol 0.3"}, 102);
    const std::string chain = MusicTest::fileContents(first) + MusicTest::fileContents(second);
    dir.write("chain.ogg", chain);
    Kyed::MusicSampleSource wholeSource(
        Kyed::VorbisDecoder::open(dir.file("chain.ogg").c_str(), true, files));
    const Pcm whole = MusicTest::readSource(wholeSource);
    ASSERT_EQ(whole.size(), 2u * 6 * 44100);
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(chain);
    const std::size_t firstPages = MusicTest::pagesOf(MusicTest::fileContents(first)).size();
    ASSERT_GT(firstPages, 8u);
    // The first audio page of each link (after its two header pages), and where the sound after
    // it is whole again (two long blocks into the page after).
    const struct {
        std::size_t lost;
        std::size_t wholeFrom;
    } table[] = {{2, std::size_t(pages[2].granule) + 4096},
                 {firstPages + 2, 3 * 44100 + std::size_t(pages[firstPages + 2].granule) + 4096}};
    for (const auto& row : table) {
        dir.write("damaged.ogg", MusicTest::withPagesDamaged(chain, {row.lost}));
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(std::to_string(row.lost) + (inMemory ? ", in memory" : ", streamed"));
            Kyed::MusicSampleSource source(
                Kyed::VorbisDecoder::open(dir.file("damaged.ogg").c_str(), inMemory, files));
            EXPECT_EQ(source.lengthMs(), 6000u);
            const Pcm played = MusicTest::readSource(source);
            EXPECT_EQ(played.size(), whole.size());
            EXPECT_EQ(source.positionMs(), 6000u);
            const Pcm after(whole.begin() + long(row.wholeFrom * 2), whole.end());
            EXPECT_EQ(MusicTest::maxDifference(after, played, row.wholeFrom * 2), 0);
            EXPECT_EQ(source.damage(), "damaged music: pages lost or out of order");
        }
    }
}

// A page lost near the end, and the page after it claiming 3 hours more: the silence for the
// lost samples ends where the music ends, whatever the pages passed could hold.
TEST(GranuleEvidence, SilenceEndsWithTheMusic) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const MusicTest::Music& noise = MusicTest::stereoNoise;
    const std::string bytes = MusicTest::fileContents(MusicTest::makeOgg(dir, noise));
    const std::size_t pages = MusicTest::pagesOf(bytes).size();
    const std::string claimed = withGranules(
        bytes, [&](std::size_t i, std::int64_t g) { return i == pages - 2 ? g + threeHours : g; });
    dir.write("damaged.ogg", MusicTest::withPagesDamaged(claimed, {pages - 3}));
    for (const bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory ? "in memory" : "streamed");
        Kyed::MusicSampleSource source(
            Kyed::VorbisDecoder::open(dir.file("damaged.ogg").c_str(), inMemory, files));
        EXPECT_EQ(source.damage(), "damaged music: pages lost or out of order, sample numbers "
                                   "that contradict the pages around them");
        EXPECT_EQ(source.lengthMs(), noise.lengthMs);
        const Pcm played = MusicTest::readSource(source);
        // The music's samples, and at most the two pages after the gap once more: the pages passed
        // could hold some 17 s.
        EXPECT_LT(played.size(), std::size_t(noise.rate) * 2 * (noise.lengthMs + 1000) / 1000);
        EXPECT_EQ(source.positionMs(), noise.lengthMs);
    }
}

// A chain's middle link whose header pages were lost keeps its time as silence, as long as its
// pages agree it lasts: a page of it that claims an hour more is passed over, whether it comes
// near the link's start or far into it (the room for a granule position ahead is what the pages
// since the one taken before it could hold, not all the link's pages before it).
TEST(GranuleEvidence, ALinkThatLostItsHeadersLastsAsLongAsItsAgreeingPagesSay) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    // Links of 8 kHz noise in short pages: the middle one has some 190 pages (an hour at its rate
    // is what 28 pages could hold).
    constexpr int rate = 8000;
    const std::string first = MusicTest::makeNoise(dir, "first.ogg", 2, 20000, 31);
    const std::string middle = MusicTest::makeNoise(dir, "middle.ogg", 6, 20000, 32);
    const std::string last = MusicTest::makeNoise(dir, "last.ogg", 2, 20000, 33);
    std::vector<std::string> audio; // the middle link's pages of audio, its header pages lost
    for (const MusicTest::Page& page : MusicTest::pagesOf(middle)) {
        if (page.granule > 0) {
            audio.push_back(middle.substr(page.offset, page.bytes));
        }
    }
    ASSERT_GT(audio.size(), 150u);
    const auto chain = [&](std::size_t lying) {
        std::string bytes = first;
        for (std::size_t i = 0; i < audio.size(); ++i) {
            bytes +=
                i != lying ? audio[i] : withGranules(audio[i], [](std::size_t, std::int64_t g) {
                    return g + std::int64_t{3600} * rate;
                });
        }
        return bytes + last;
    };
    dir.write("chain.ogg", chain(audio.size()));
    const std::uint64_t lengthMs =
        Kyed::VorbisDecoder::open(dir.file("chain.ogg").c_str(), true, files).lengthMs();
    EXPECT_NEAR(double(lengthMs), 10000.0, 100.0);
    for (const std::size_t lying : {std::size_t{1}, audio.size() - 40}) {
        dir.write("lying.ogg", chain(lying));
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE("page " + std::to_string(lying) +
                         (inMemory ? ", in memory" : ", streamed"));
            Kyed::MusicSampleSource source(
                Kyed::VorbisDecoder::open(dir.file("lying.ogg").c_str(), inMemory, files));
            EXPECT_EQ(source.lengthMs(), lengthMs);
        }
    }
}

// The silence for lost samples and the samples that came too much, from what the decoder's reads
// show.
TEST(LostSamples, SilenceOrDropsOnlyAfterAHoleAndNoLongerThanItsPagesAndTheMusic) {
    struct Step {
        bool hole;
        std::int64_t pagesPassed;
        std::int64_t jump;
        std::int64_t room;
        std::int64_t silence;
    };
    constexpr std::int64_t page = 255 * 1024; // what a page of 2048-sample long blocks can hold
    const struct {
        const char* name;
        std::vector<Step> steps;
    } table[] = {
        {"a jump with no hole is no gap", {{false, 1, 5000, 1 << 30, 0}}},
        {"a hole and its jump in one read", {{true, 2, 5000, 1 << 30, 5000}}},
        {"a hole, then the jump two reads later",
         {{true, 2, 0, 1 << 30, 0}, {false, 0, 0, 1 << 30, 0}, {false, 1, 7000, 1 << 30, 7000}}},
        {"the jump counts once", {{true, 2, 5000, 1 << 30, 5000}, {false, 1, 5000, 1 << 30, 0}}},
        {"no longer than the pages passed could hold",
         {{true, 2, threeHours, std::int64_t{1} << 40, 2 * page}}},
        {"no longer than the music left", {{true, 3, 90000, 40000, 40000}}},
        {"none when the music has ended", {{true, 3, 90000, -5, 0}}},
        {"a second hole counts only its own pages",
         {{true, 3, 5000, 1 << 30, 5000}, {true, 1, threeHours, std::int64_t{1} << 40, page}}},
        {"a jump back after a hole came too much", {{true, 1, -4000, 1 << 30, -4000}}},
        {"a jump back with no hole plays where it stands", {{false, 1, -4000, 1 << 30, 0}}},
        {"no more too much than the pages passed and the one before could hold",
         {{true, 1, -threeHours, 1 << 30, -2 * page}}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Kyed::LostSamples lost;
        for (const Step& step : row.steps) {
            Kyed::VorbisDecoder::ReadLink link;
            link.rate = 44100;
            link.channels = 2;
            link.skippedData = step.hole;
            link.pagesPassed = step.pagesPassed;
            link.pageFrames = page;
            EXPECT_EQ(lost.afterRead(link, step.jump, step.room), step.silence);
        }
    }
    // A seek forgets the hole.
    Kyed::LostSamples lost;
    Kyed::VorbisDecoder::ReadLink hole;
    hole.skippedData = true;
    hole.pagesPassed = 2;
    hole.pageFrames = page;
    EXPECT_EQ(lost.afterRead(hole, 0, 1 << 30), 0);
    lost.restart();
    EXPECT_EQ(lost.afterRead(Kyed::VorbisDecoder::ReadLink{}, 5000, 1 << 30), 0);
}

} // namespace

} // namespace granule_evidence_test
