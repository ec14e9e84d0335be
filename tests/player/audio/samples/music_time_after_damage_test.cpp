// After any damage (pages lost, swapped or repeated, bodies replaced by noise under a right
// checksum) and after any seek, the music from the first whole page after the damage plays at the
// time its granule positions give, within 40 ms, to its end: silence for what was lost, what came
// too much dropped. Every instant of the music (noise) sounds different, so a window of what the
// source gives is found in the undamaged music's samples and tells the time it plays at.

#include "player/audio/samples/music_sample_source.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace music_time_after_damage_test {

namespace {

using MusicTest::Pcm;

constexpr std::size_t window = 256;

// The pages of Ogg data as their bytes.
std::vector<std::string> pageBytes(const std::string& bytes) {
    std::vector<std::string> pages;
    for (const MusicTest::Page& page : MusicTest::pagesOf(bytes)) {
        pages.push_back(bytes.substr(page.offset, page.bytes));
    }
    return pages;
}

std::string joined(const std::vector<std::string>& pages) {
    std::string bytes;
    for (const std::string& page : pages) {
        bytes += page;
    }
    return bytes;
}

// The page with its body replaced by noise of its length, its checksum right.
std::string withNoiseBody(const std::string& page, unsigned seed) {
    const std::size_t headerBytes = 27 + static_cast<unsigned char>(page[26]);
    std::string header = page.substr(0, headerBytes);
    std::string body = page.substr(headerBytes);
    std::mt19937 random(seed);
    for (char& byte : body) {
        byte = static_cast<char>(random());
    }
    return MusicTest::withChecksum(header, body);
}

// Where the window of played samples from frame at lies in the undamaged music, looked for within
// two seconds of near: the frame of the undamaged music where the same samples (within the
// rounding of a damaged packet's neighbours) begin; nothing when they lie nowhere (silence, noise
// of damaged packets).
std::optional<std::int64_t> foundAt(const Pcm& played, std::size_t at, const Pcm& whole,
                                    std::int64_t near, std::int64_t rate) {
    if (at + window > played.size()) {
        return std::nullopt;
    }
    constexpr long allowed = 4 * long{window};
    const std::int64_t first = std::max<std::int64_t>(0, near - 2 * rate);
    const std::int64_t last =
        std::min<std::int64_t>(std::int64_t(whole.size()) - window, near + 2 * rate);
    for (auto start = std::size_t(first); std::int64_t(start) <= last; ++start) {
        long difference = 0;
        for (std::size_t i = 0; i < window && difference <= allowed; ++i) {
            difference += std::abs(long{played[at + i]} - long{whole[start + i]});
        }
        if (difference <= allowed) {
            return static_cast<std::int64_t>(start);
        }
    }
    return std::nullopt;
}

// Every quarter second of what the source plays from the frame of the music from on (where the
// source stands at its first read) plays at its own time.
void expectInStepFrom(Kyed::MusicSampleSource& source, std::int64_t startFrame, std::int64_t from,
                      const Pcm& whole) {
    const std::int64_t rate = source.rate();
    const std::int64_t tolerance = rate * 40 / 1000; // 40 ms
    const Pcm played = MusicTest::readSource(source);
    EXPECT_NEAR(double(startFrame) + double(played.size()), double(whole.size()),
                double(tolerance));
    int checked = 0;
    for (std::int64_t frame = from;
         frame + std::int64_t{window} < startFrame + std::int64_t(played.size());
         frame += rate / 4) {
        const std::optional<std::int64_t> found =
            foundAt(played, static_cast<std::size_t>(frame - startFrame), whole, frame, rate);
        ASSERT_TRUE(found) << "the music played at " << frame << " is none of its own";
        ASSERT_NEAR(double(*found), double(frame), double(tolerance))
            << "the music at " << *found << " plays at " << frame;
        ++checked;
    }
    EXPECT_GT(checked, 4);
}

struct Damage {
    const char* name;
    std::function<void(std::vector<std::string>& pages)> make;
    // The first and last pages the damage touches (as pagesOf counts the whole music's pages): the
    // music plays at its time from the page after the last one on.
    std::size_t firstDamaged;
    std::size_t lastDamaged;
};

void expectTimeKeptThrough(const std::string& bytes, const std::vector<Damage>& table) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    dir.write("whole.ogg", bytes);
    Kyed::VorbisDecoder wholeDecoder =
        Kyed::VorbisDecoder::open(dir.file("whole.ogg").c_str(), true, files);
    const Pcm whole = MusicTest::decodeRest(wholeDecoder);
    const std::int64_t rate = wholeDecoder.rate();
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(bytes);
    for (const Damage& damage : table) {
        std::vector<std::string> damaged = pageBytes(bytes);
        damage.make(damaged);
        dir.write("damaged.ogg", joined(damaged));
        // The first whole page after the damage, its first packet aside (it overlaps the damage).
        const std::int64_t from = pages.at(damage.lastDamaged).granule + 1024;
        // Played from the start, and from a seek to a tenth of a second before the damage.
        const std::int64_t damageStart = pages.at(damage.firstDamaged - 1).granule;
        for (const std::int64_t seekFrame : {std::int64_t{0}, damageStart - rate / 10}) {
            for (const bool inMemory : {true, false}) {
                SCOPED_TRACE(std::string(damage.name) + (inMemory ? ", in memory" : ", streamed") +
                             ", from frame " + std::to_string(seekFrame));
                Kyed::MusicSampleSource source(
                    Kyed::VorbisDecoder::open(dir.file("damaged.ogg").c_str(), inMemory, files));
                EXPECT_NE(source.damage(), "");
                if (seekFrame > 0) {
                    source.seekMs(std::uint64_t(seekFrame) * 1000 / rate);
                }
                expectInStepFrom(source, seekFrame, from, whole);
            }
        }
    }
}

std::function<void(std::vector<std::string>&)> lost(std::size_t first, std::size_t count) {
    return [=](std::vector<std::string>& pages) {
        pages.erase(pages.begin() + long(first), pages.begin() + long(first + count));
    };
}

TEST(MusicTimeAfterDamage, StaysWithTheGranulePositionsOfTheWholePagesAfterIt) {
    ScratchDirectory dir;
    for (const int pageMicroseconds : {500000, 0}) {
        SCOPED_TRACE(pageMicroseconds == 0 ? "oggenc" : "ffmpeg");
        const std::string bytes = MusicTest::makeNoise(
            dir, "noise.ogg", pageMicroseconds == 0 ? 14.0 : 8.0, pageMicroseconds);
        ASSERT_GT(MusicTest::pagesOf(bytes).size(), 14u);
        const std::vector<Damage> table = {
            {"a page lost", lost(8, 1), 8, 8},
            {"three pages lost", lost(8, 3), 8, 10},
            {"two pages swapped", [](auto& pages) { std::swap(pages[8], pages[9]); }, 8, 9},
            {"a page repeated", [](auto& pages) { pages.insert(pages.begin() + 8, pages[8]); }, 8,
             8},
            {"three pages of noise",
             [](auto& pages) {
                 for (std::size_t page = 8; page < 11; ++page) {
                     pages[page] = withNoiseBody(pages[page], unsigned(page));
                 }
             },
             8, 10},
            {"ten pages lost", lost(3, 10), 3, 12},
        };
        expectTimeKeptThrough(bytes, table);
    }
}

// A page after the hole holds more frames than the source holds while it waits for the page's
// granule position (2 s at 48 kHz).
TEST(MusicTimeAfterDamage, StaysWithTheGranulePositionsAfterAHoleBeforeALongPage) {
    ScratchDirectory dir;
    const std::string bytes = MusicTest::makeNoise(dir, "long-pages.ogg", 8.0, 2000000, 1, 48000);
    const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(bytes);
    ASSERT_GT(pages.size(), 5u);
    ASSERT_GT(pages[4].granule - pages[3].granule,
              std::int64_t(Kyed::MusicSampleSource::holdFrames));
    expectTimeKeptThrough(bytes, {{"a page lost before a long one", lost(3, 1), 3, 3}});
}

// A chain of three links of 3 s, the second one cut at a page boundary, or all its audio pages
// lost but the first: the link cut short is named, and the next one follows it where the file puts
// it.
TEST(MusicTimeAfterDamage, ALinkCutShortInAChainIsNamed) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    std::vector<std::vector<std::string>> links;
    for (const int serial : {11, 12, 13}) {
        links.push_back(pageBytes(MusicTest::makeNoise(dir, "link.ogg", 3.0, 500000, serial)));
    }
    const auto chainOf = [&](const std::vector<std::string>& second) {
        return joined(links[0]) + joined(second) + joined(links[2]);
    };
    const std::vector<std::string> cut(links[1].begin(), links[1].begin() + 4);
    const std::vector<std::string> lostAfterTheFirst(links[1].begin(), links[1].begin() + 3);
    for (const auto& second : {cut, lostAfterTheFirst}) {
        dir.write("cut.ogg", chainOf(second));
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(inMemory ? "in memory" : "streamed");
            EXPECT_EQ(
                Kyed::VorbisDecoder::open(dir.file("cut.ogg").c_str(), inMemory, files).damage(),
                "damaged music: cut short");
        }
    }
}

// The page with its granule position set to granule, its checksum right.
std::string withGranule(const std::string& page, std::int64_t granule) {
    std::string header = page.substr(0, 27 + static_cast<unsigned char>(page[26]));
    for (int byte = 0; byte < 8; ++byte) {
        header[std::size_t(6 + byte)] = static_cast<char>(std::uint64_t(granule) >> (8 * byte));
    }
    return MusicTest::withChecksum(header, page.substr(header.size()));
}

// A chain of three links of 2 s whose second link is damaged at its pages' bodies or at its end:
// the third link (at the rate of the others, or at another one the source converts) starts where
// the chain's granule positions put it (the lengths of the links before it, as their granule
// positions give them), within 40 ms, in both modes, played from the start and from a seek into
// the second link. A last granule position that cuts the link's end by more than its last packet
// is named.
TEST(MusicTimeAfterDamage, TheLinkAfterADamagedLinkStartsWhereTheGranulePositionsPutIt) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    constexpr std::int64_t rate = 8000;
    const std::vector<std::string> first =
        pageBytes(MusicTest::makeNoise(dir, "first.ogg", 2.0, 500000, 21));
    const std::vector<std::string> second =
        pageBytes(MusicTest::makeNoise(dir, "second.ogg", 2.0, 500000, 22));
    const auto lastGranule = [](const std::vector<std::string>& link) {
        return MusicTest::pagesOf(joined(link)).back().granule;
    };
    struct ChainDamage {
        const char* name;
        std::function<void(std::vector<std::string>& link)> make;
        const char* named; // the damage named at open
    };
    const ChainDamage table[] = {
        {"every audio page of the second link noise",
         [](std::vector<std::string>& link) {
             const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(joined(link));
             for (std::size_t page = 0; page < link.size(); ++page) {
                 if (pages[page].granule > 0) {
                     link[page] = withNoiseBody(link[page], unsigned(page));
                 }
             }
         },
         "damaged music: packets that cannot be decoded"},
        {"the second link's last granule position 0.3 s below its last page's samples",
         [](std::vector<std::string>& link) {
             const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(joined(link));
             ASSERT_GT(pages.back().granule - pages[pages.size() - 2].granule, 3 * rate / 10);
             link.back() = withGranule(link.back(), pages.back().granule - 3 * rate / 10);
         },
         "damaged music: sample numbers that contradict the pages around them"},
        // Within the last packet: the end trimmed as encoders trim it.
        {"the second link's last granule position a sample below its last page's samples",
         [](std::vector<std::string>& link) {
             const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(joined(link));
             link.back() = withGranule(link.back(), pages.back().granule - 1);
         },
         ""},
    };
    for (const int thirdRate : {8000, 16000}) {
        const std::string third =
            MusicTest::makeNoise(dir, "third.ogg", 2.0, 500000, 23, thirdRate);
        // The third link alone, as the source plays it at the chain's rate.
        Kyed::MusicSampleSource thirdSource(
            Kyed::VorbisDecoder::open(dir.file("third.ogg").c_str(), true, files), int(rate), 1);
        const Pcm thirdPlayed = MusicTest::readSource(thirdSource);
        for (const ChainDamage& damage : table) {
            std::vector<std::string> damaged = second;
            damage.make(damaged);
            dir.write("chain.ogg", joined(first) + joined(damaged) + third);
            // The third link undamaged, where the granule positions put it.
            const std::int64_t thirdStart = lastGranule(first) + lastGranule(damaged);
            Pcm whole(std::size_t(thirdStart), 0);
            whole.insert(whole.end(), thirdPlayed.begin(), thirdPlayed.end());
            for (const std::int64_t seekFrame : {std::int64_t{0}, lastGranule(first) + rate}) {
                for (const bool inMemory : {true, false}) {
                    SCOPED_TRACE(std::string(damage.name) + ", the third link at " +
                                 std::to_string(thirdRate) + " Hz" +
                                 (inMemory ? ", in memory" : ", streamed") + ", from frame " +
                                 std::to_string(seekFrame));
                    Kyed::MusicSampleSource source(
                        Kyed::VorbisDecoder::open(dir.file("chain.ogg").c_str(), inMemory, files));
                    EXPECT_EQ(source.damage(), damage.named);
                    if (seekFrame > 0) {
                        source.seekMs(std::uint64_t(seekFrame) * 1000 / rate);
                    }
                    expectInStepFrom(source, seekFrame, thirdStart + 1024, whole);
                }
            }
        }
    }
}

} // namespace

} // namespace music_time_after_damage_test
