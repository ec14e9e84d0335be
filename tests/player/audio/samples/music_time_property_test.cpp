// Wherever play, a start or a seek lands, the music plays at the time its agreeing evidence gives
// it: a chirp whose pitch tells its own time, damaged at random (pages lost, repeated or swapped,
// granule positions that lie, go backwards, or say nothing), is started and seeked at random
// through the sample source as the player drives it, and every window that sounds must tell the
// time it is played at, within one block. What cannot be placed is silence, never music out of
// step.

#include "player/audio/samples/music_sample_source.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_chirp.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace music_time_property_test {

namespace {

using MusicTest::Pcm;

constexpr int rate = MusicChirp::rate;
constexpr double seconds = 24;
// A window of frames read back, and the most its time may lie off.
constexpr std::size_t window = 1024;
constexpr double tolerance = 0.040;

// Every sounding window of what was read after a seek to ms (its neighbours sounding too, so that
// the edges of silence are not read as pitch) tells the time it is played at.
void expectInStep(const Pcm& played, std::uint64_t ms, const std::string& what, double from = 0,
                  double to = 0) {
    int off = 0;
    std::ostringstream first;
    for (std::size_t at = window; at + 2 * window <= played.size() / 2; at += window) {
        if (!MusicChirp::loud(played, at - window, 3 * window)) {
            continue;
        }
        const std::optional<double> heard = MusicChirp::time(played, at, window);
        const double due = double(ms) / 1000 + (double(at) + window / 2.0) / rate;
        if (due >= from - tolerance && due < to + tolerance) {
            continue; // inside the damage
        }
        if (!heard || std::abs(*heard - due) > tolerance) {
            if (off++ < 6) {
                first << "at " << due << " s heard " << (heard ? *heard : -1.0) << " s; ";
            }
        }
    }
    EXPECT_EQ(off, 0) << what << ": first " << first.str();
}

// Every window of what was read after a seek to ms sounds from a window after the damage's end
// (to) on: the silence standing for a hole comes once, in one piece, where the hole was.
void expectHeardAfter(const Pcm& played, std::uint64_t ms, double to, const std::string& what) {
    int silent = 0;
    std::ostringstream first;
    for (std::size_t at = 0; at + window <= played.size() / 2; at += window) {
        const double start = double(ms) / 1000 + double(at) / rate;
        if (start < to + double(window) / rate || MusicChirp::loud(played, at, window)) {
            continue;
        }
        if (silent++ < 4) {
            first << "silent at " << start << " s; ";
        }
    }
    EXPECT_EQ(silent, 0) << what << ": " << first.str();
}

// The damage a case does to the chirp's pages (headers and the last page kept), named.
struct Damage {
    std::string name;
    std::string bytes;
    // The time the damaged pages held, in seconds: the music is held to its time from the first
    // whole page after the damage on.
    double from = 0;
    double to = 0;
    // The music sounds again once the damage is past (a hole's silence stands for the hole alone,
    // in one piece), and where a seek lands first: 0, anywhere.
    bool heardAfter = false;
    double seekTo = 0;
};

Damage damaged(const std::string& chirp, const std::string& chain, std::mt19937& random) {
    std::vector<std::string> pages;
    std::vector<double> ends; // the time each page ends at
    for (const MusicTest::Page& page : MusicTest::pagesOf(chirp)) {
        pages.push_back(chirp.substr(page.offset, page.bytes));
        ends.push_back(double(std::max<std::int64_t>(0, page.granule)) / rate);
    }
    Damage damage;
    const auto spanning = [&](std::size_t at, std::size_t span, std::string name,
                              std::string bytes) {
        damage.name = std::move(name);
        damage.bytes = std::move(bytes);
        damage.from = ends[at - 1];
        damage.to = ends[at + span - 1];
        return damage;
    };
    const std::size_t audio = pages.size() - 4; // pages between the headers and the last one
    EXPECT_GE(audio, 20u);
    const auto pick = [&](std::size_t span) {
        return 3 + std::uniform_int_distribution<std::size_t>(0, audio - span)(random);
    };
    const auto joined = [&] {
        std::string bytes;
        for (const std::string& page : pages) {
            bytes += page;
        }
        return bytes;
    };
    const auto granules = [&](const std::function<std::int64_t(std::size_t, std::int64_t)>& edit) {
        return MusicTest::withGranules(joined(), edit);
    };
    switch (std::uniform_int_distribution<int>(0, 13)(random)) {
    case 0: {
        const std::size_t lost = 1 + std::uniform_int_distribution<std::size_t>(0, 4)(random);
        const std::size_t at = pick(lost);
        pages.erase(pages.begin() + long(at), pages.begin() + long(at + lost));
        return spanning(at, lost, std::to_string(lost) + " pages lost from " + std::to_string(at),
                        joined());
    }
    case 1: {
        const std::size_t at = pick(1);
        pages.insert(pages.begin() + long(at), pages[at]);
        return spanning(at, 1, "page " + std::to_string(at) + " repeated", joined());
    }
    case 2: {
        const std::size_t at = pick(2);
        std::swap(pages[at], pages[at + 1]);
        return spanning(at, 2, "pages " + std::to_string(at) + " and the next swapped", joined());
    }
    case 3:
    case 4: {
        const std::size_t at = pick(1);
        const std::int64_t lies[] = {5 * rate, -5 * rate, std::int64_t{3600} * rate};
        const std::int64_t lie = lies[std::uniform_int_distribution<int>(0, 2)(random)];
        return spanning(at, 1,
                        "page " + std::to_string(at) + "'s granule off by " + std::to_string(lie),
                        granules([&](std::size_t i, std::int64_t g) {
                            return i == at && g + lie > 0 ? g + lie : g;
                        }));
    }
    case 7: {
        // Granule positions that say nothing: the music is timed by its samples.
        const bool lastKept = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        damage.name = lastKept ? "every granule 0 but the last" : "every granule 0";
        damage.bytes = granules([&](std::size_t i, std::int64_t g) {
            return i < 3 || (lastKept && i + 1 == pages.size()) ? g : 0;
        });
        return damage;
    }
    case 8: {
        // A hole, and pages after it whose granule position is -1 although they end packets (more
        // than the frames held after a hole): the frames after it have no place until a page
        // tells it, and never sound out of step.
        const std::size_t lost = 1 + std::uniform_int_distribution<std::size_t>(0, 1)(random);
        const std::size_t told = 24 + std::uniform_int_distribution<std::size_t>(0, 3)(random);
        const std::size_t at = pick(lost + told);
        damage = spanning(at, lost, "", "");
        pages.erase(pages.begin() + long(at), pages.begin() + long(at + lost));
        damage.name = std::to_string(lost) + " pages lost from " + std::to_string(at) + ", " +
                      std::to_string(told) + " after them at granule -1";
        damage.bytes = granules(
            [&](std::size_t i, std::int64_t g) { return i >= at && i < at + told ? -1 : g; });
        return damage;
    }
    case 10:
    case 11: {
        // A hole, and beside it a page whose granule position lies under a right checksum (ahead
        // by an hour or far behind): the pages after it measure the hole. A seek lands first just
        // after the lying page, where the decoder's count must come from the pages after it.
        const std::size_t at = pick(3);
        const bool ahead = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        damage = spanning(at, 2, "", "");
        const std::string lie = granules([&](std::size_t i, std::int64_t g) {
            return i != at + 1 ? g : ahead ? g + std::int64_t{3600} * rate : 1000;
        });
        std::vector<std::string> lied;
        for (const MusicTest::Page& page : MusicTest::pagesOf(lie)) {
            lied.push_back(lie.substr(page.offset, page.bytes));
        }
        lied.erase(lied.begin() + long(at));
        damage.bytes.clear();
        for (const std::string& page : lied) {
            damage.bytes += page;
        }
        damage.name = "page " + std::to_string(at) + " lost, the next one's granule " +
                      (ahead ? "an hour ahead" : "1000");
        damage.heardAfter = true;
        damage.seekTo = ends[at + 1] + 0.05;
        return damage;
    }
    case 12: {
        // A hole, then a few pages whose granule position is -1 although they end packets: they
        // are placed by the next page that has one, counted back over their packets.
        const std::size_t told = 2 + std::uniform_int_distribution<std::size_t>(0, 3)(random);
        const std::size_t at = pick(told + 2);
        damage = spanning(at, 1, "", "");
        pages.erase(pages.begin() + long(at));
        damage.name = "page " + std::to_string(at) + " lost, " + std::to_string(told) +
                      " after it at granule -1";
        damage.bytes = granules(
            [&](std::size_t i, std::int64_t g) { return i >= at && i < at + told ? -1 : g; });
        damage.heardAfter = true;
        return damage;
    }
    case 13: {
        // The chain's middle link lost its header pages and one of its pages claims an hour more:
        // the silence standing for it is as long as its agreeing pages say, and the third link
        // plays at its time.
        damage.name = "a chain's middle link lost, a page of it an hour ahead";
        const std::vector<MusicTest::Page> chained = MusicTest::pagesOf(chain);
        // Its second page of audio (the serial oggenc was given for the middle link).
        std::size_t lying = 0;
        int found = 0;
        for (std::size_t i = 0; i < chained.size() && found < 2; ++i) {
            std::uint32_t serial = 0;
            for (std::size_t b = 0; b < 4; ++b) {
                serial |= std::uint32_t(static_cast<unsigned char>(chain[chained[i].offset + 14 + b]))
                          << (8 * b);
            }
            if (serial == 501 && chained[i].granule > 0 && ++found == 2) {
                lying = i;
            }
        }
        EXPECT_NE(lying, 0u);
        damage.bytes = MusicTest::withGranules(chain, [&](std::size_t i, std::int64_t g) {
            return i == lying ? g + std::int64_t{3600} * rate : g;
        });
        damage.from = damage.to = seconds / 3;
        return damage;
    }
    case 9:
        damage.name = "a chain's middle link lost its header pages";
        damage.bytes = chain;
        damage.from = damage.to = seconds / 3; // silence from there to the third link
        return damage;
    default: {
        const std::size_t at = pick(5);
        return spanning(at, 5, "five pages from " + std::to_string(at) + " going backwards",
                        granules([&](std::size_t i, std::int64_t g) {
                            return i >= at && i < at + 5 ? std::int64_t(at + 5 - i) * 1000 : g;
                        }));
    }
    }
}

TEST(MusicTimeProperty, EverySoundingWindowPlaysAtItsOwnTimeWhateverTheDamageAndTheSeeks) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string chirp = MusicTest::fileContents(MusicChirp::make(dir, seconds));
    {
        // The undamaged chirp read back in step: the check itself holds.
        Kyed::MusicSampleSource source(
            Kyed::VorbisDecoder::open(dir.file("chirp.ogg").c_str(), true, files));
        expectInStep(MusicTest::readSource(source), 0, "undamaged");
    }
    const std::string chain = MusicChirp::chainWithALinkLost(dir, dir.file("chirp.ogg"));
    std::mt19937 random(107);
    constexpr int cases = 48;
    for (int c = 0; c < cases; ++c) {
        const Damage damage = damaged(chirp, chain, random);
        dir.write("damaged.ogg", damage.bytes);
        const bool inMemory = c % 2 == 0;
        Kyed::MusicSampleSource source(
            Kyed::VorbisDecoder::open(dir.file("damaged.ogg").c_str(), inMemory, files));
        // A start, then a seek after a second and a half of it, each heard for three seconds.
        for (int seek = 0; seek < 2; ++seek) {
            const auto ms =
                seek == 0 && damage.seekTo > 0
                    ? std::uint64_t(damage.seekTo * 1000)
                    : std::uniform_int_distribution<std::uint64_t>(
                          0, std::uint64_t(seconds * 1000) - 4000)(random);
            const std::string what = damage.name + (inMemory ? ", in memory" : ", streamed") +
                                     ", seek " + std::to_string(seek) + " to " +
                                     std::to_string(ms) + " ms";
            source.seekMs(ms);
            EXPECT_EQ(source.positionMs(), ms) << what;
            Pcm played(std::size_t(3 * rate) * 2);
            std::size_t got = 0;
            while (got < played.size() / 2) {
                const std::size_t step = std::min<std::size_t>(played.size() / 2 - got, 3000);
                const std::size_t read = source.read(played.data() + 2 * got, step);
                if (read == 0) {
                    break;
                }
                got += read;
            }
            played.resize(2 * got);
            expectInStep(played, ms, what, damage.from, damage.to);
            if (damage.heardAfter) {
                expectHeardAfter(played, ms, damage.to, what);
            }
            Pcm rest(std::size_t(rate) * 3);
            source.read(rest.data(), rest.size() / 2);
        }
    }
}

} // namespace

} // namespace music_time_property_test

namespace music_time_property_test {

namespace {

// A chain that `cat` makes of one cut ffmpeg copied out of the chirp (its first page begins with
// the samples before the cut's start, which every link drops as the first does): played through
// and seeked at random, every link plays the cut's time from its own start.
TEST(MusicTimeProperty, EveryLinkOfALoopOfCutsDropsItsPreRoll) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    MusicChirp::make(dir, 12);
    MusicTest::run("ffmpeg -v error -y -ss 3 -t 4 -i '" + dir.file("chirp.ogg") + "' -c copy '" +
                   dir.file("cut.ogg") + "'");
    const std::string cut = MusicTest::fileContents(dir.file("cut.ogg"));
    dir.write("loop.ogg", cut + cut + cut);
    Kyed::MusicSampleSource alone(
        Kyed::VorbisDecoder::open(dir.file("cut.ogg").c_str(), true, files));
    const std::uint64_t linkMs = alone.lengthMs();
    // Where the cut starts in the chirp: its first window's time, less the window's middle.
    const Pcm first = MusicTest::readSource(alone);
    const std::optional<double> heard = MusicChirp::time(first, 0, window);
    ASSERT_TRUE(heard);
    const double cutStart = *heard - window / 2.0 / rate;
    for (const bool inMemory : {true, false}) {
        Kyed::MusicSampleSource source(
            Kyed::VorbisDecoder::open(dir.file("loop.ogg").c_str(), inMemory, files));
        EXPECT_NEAR(double(source.lengthMs()), 3.0 * double(linkMs), 3.0);
        std::mt19937 random(4);
        for (int seek = 0; seek < 12; ++seek) {
            const std::uint64_t ms =
                seek == 0
                    ? 0
                    : std::uniform_int_distribution<std::uint64_t>(0, 3 * linkMs - 1500)(random);
            source.seekMs(ms);
            const Pcm played = MusicTest::readSource(source);
            int off = 0;
            std::ostringstream offs;
            for (std::size_t at = 0; at + window <= played.size() / 2; at += window) {
                const double due = double(ms) / 1000 + (double(at) + window / 2.0) / rate;
                const double intoLink = std::fmod(due, double(linkMs) / 1000);
                // The windows across a link's end hold two links.
                if (intoLink < tolerance || double(linkMs) / 1000 - intoLink < tolerance) {
                    continue;
                }
                const std::optional<double> time = MusicChirp::time(played, at, window);
                if (!time || std::abs(*time - (cutStart + intoLink)) > tolerance) {
                    if (off++ < 4) {
                        offs << "at " << due << " s heard " << (time ? *time - cutStart : -1.0)
                             << " s into a link; ";
                    }
                }
            }
            EXPECT_EQ(off, 0) << (inMemory ? "in memory" : "streamed") << ", from " << ms
                              << " ms: " << offs.str();
        }
    }
}

} // namespace

} // namespace music_time_property_test

namespace music_time_property_test {

namespace {

// Reads count frames of mono from the source (fewer at its end).
Pcm readFrames(Kyed::MusicSampleSource& source, std::size_t count) {
    Pcm pcm(count);
    std::size_t got = 0;
    while (got < count) {
        const std::size_t read = source.read(pcm.data() + got, count - got);
        if (read == 0) {
            break;
        }
        got += read;
    }
    pcm.resize(got);
    return pcm;
}

// Long music at a low rate whose audio pages carry no sample numbers (granule position -1 on every
// one but the last, as a stream whose numbers were lost): its samples are counted from its
// packets' block sizes, not decoded, so a start or a seek far into it decodes from a place within
// a second of its time (a page and a quarter of a second), and plays there the very samples the same music with its numbers plays.
// Once its owner stops it, a seek that decodes up to its time ends where it stands.
TEST(MusicTimeProperty, AStartFarIntoMusicWithNoSampleNumbersBeginsNearItsTime) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    constexpr int lowRate = 8000;
    const std::string whole = MusicTest::makeNoise(dir, "whole.ogg", 900, 0);
    const std::size_t pages = MusicTest::pagesOf(whole).size();
    dir.write("untimed.ogg", MusicTest::withGranules(whole, [&](std::size_t i, std::int64_t g) {
                  return g > 0 && i + 1 < pages ? -1 : g;
              }));
    for (const bool inMemory : {true, false}) {
        const std::string mode = inMemory ? "in memory" : "streamed";
        Kyed::VorbisDecoder decoder =
            Kyed::VorbisDecoder::open(dir.file("untimed.ogg").c_str(), inMemory, files);
        ASSERT_NE(decoder.damage().find("no sample numbers"), std::string::npos) << mode;
        Kyed::MusicSampleSource untimed(
            Kyed::VorbisDecoder::open(dir.file("untimed.ogg").c_str(), inMemory, files));
        Kyed::MusicSampleSource timed(
            Kyed::VorbisDecoder::open(dir.file("whole.ogg").c_str(), inMemory, files));
        for (const std::uint64_t ms : {880'000u, 31'000u, 600'500u, 600'700u, 2'000u}) {
            const std::string what = mode + ", to " + std::to_string(ms) + " ms";
            const std::int64_t sample = decoder.startBeforeMs(ms);
            EXPECT_EQ(sample, std::int64_t(ms) * lowRate / 1000) << what;
            EXPECT_LE(decoder.samplePosition(), sample) << what;
            EXPECT_GE(decoder.samplePosition(), sample - lowRate) << what;
            untimed.seekMs(ms);
            timed.seekMs(ms);
            EXPECT_EQ(untimed.positionMs(), ms) << what;
            const Pcm heard = readFrames(untimed, 2 * lowRate);
            const Pcm due = readFrames(timed, 2 * lowRate);
            ASSERT_EQ(heard.size(), due.size()) << what;
            EXPECT_EQ(MusicTest::maxDifference(heard, due), 0) << what;
        }
        // Stopped, a seek ends where it begins decoding; let go, it reaches its time again.
        std::atomic<bool> stop{true};
        untimed.stopWhen(&stop);
        untimed.seekMs(700'300);
        EXPECT_LT(untimed.positionMs(), 700'300u) << mode;
        decoder.stopWhen(&stop);
        decoder.seekMs(700'300);
        EXPECT_LT(decoder.samplePosition(), std::int64_t{700'300} * lowRate / 1000) << mode;
        stop = false;
        untimed.seekMs(700'300);
        EXPECT_EQ(untimed.positionMs(), 700'300u) << mode;
        decoder.seekMs(700'300);
        EXPECT_EQ(decoder.samplePosition(), std::int64_t{700'300} * lowRate / 1000) << mode;
    }
}

} // namespace

} // namespace music_time_property_test

namespace music_time_property_test {

namespace {

// The pages of Ogg data as their bytes, and the time each ends at (at the rate given).
struct SplitPages {
    std::vector<std::string> bytes;
    std::vector<double> ends;
    std::string joined(const std::function<bool(std::size_t)>& kept) const {
        std::string all;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            all += kept(i) ? bytes[i] : "";
        }
        return all;
    }
};

SplitPages split(const std::string& ogg, int pageRate) {
    SplitPages pages;
    for (const MusicTest::Page& page : MusicTest::pagesOf(ogg)) {
        pages.bytes.push_back(ogg.substr(page.offset, page.bytes));
        pages.ends.push_back(double(std::max<std::int64_t>(0, page.granule)) / pageRate);
    }
    return pages;
}

// Pages partly without sample numbers, holes before such pages, granule positions that lie beside
// a hole or alone or stay in the bytes, a hole before a link's last page: the music is heard
// wherever it exists, at the
// place the count of its samples from the last place the evidence fixes gives it. Each case is
// played from its starts for four seconds; every window that sounds outside the damage tells the
// time it is played at, and from the damage's end on every window sounds.
TEST(MusicTimeProperty, MusicIsHeardInStepWhereverItExistsBesideMissingNumbersHolesAndLies) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string chirp = MusicTest::fileContents(MusicChirp::make(dir, seconds));
    const SplitPages pages = split(chirp, rate);
    const std::size_t last = pages.bytes.size() - 1;
    // The first audio page ending after the time.
    const auto pageAfter = [&](double time) {
        std::size_t page = 3;
        while (pages.ends[page] <= time) {
            ++page;
        }
        return page;
    };
    const auto granules = [](const std::string& ogg,
                             const std::function<std::int64_t(std::size_t, std::int64_t)>& edit) {
        return MusicTest::withGranules(ogg, edit);
    };
    const auto lost = [&](const std::string& ogg, std::size_t page) {
        return split(ogg, rate).joined([&](std::size_t i) { return i != page; });
    };
    struct Case {
        std::string what;
        std::string music;
        std::vector<double> starts;
        // The damage's time: not judged; the music sounds from its end on.
        double from = 0;
        double to = 0;
        // Nothing after the damage says how long it was: the music after it plays on as counted
        // from before it, early by the damage's length (and never by more).
        bool countedOn = false;
        // What the damage is named as when the music is opened.
        std::string named = "";
    };
    std::vector<Case> cases;
    // Only some pages without sample numbers: the first five, or the first half.
    const std::size_t half = 3 + (last - 3) / 2;
    cases.push_back(
        {"the first five audio pages at granule -1",
         granules(chirp, [](std::size_t i, std::int64_t g) { return i >= 3 && i < 8 ? -1 : g; }),
         {0.5, pages.ends[6] - 0.3, 0}});
    cases.push_back({"the first half of the audio pages at granule -1",
                     granules(chirp, [&](std::size_t i,
                                         std::int64_t g) { return i >= 3 && i < half ? -1 : g; }),
                     {pages.ends[half] - 8, pages.ends[half] - 3, 1}});
    // The first half of a pure tone's audio pages (of seconds each) at -1, its first one too:
    // started deep among them.
    {
        const std::string tone =
            MusicTest::fileContents(MusicChirp::make(dir, seconds, "tone.ogg", true));
        const SplitPages tonePages = split(tone, rate);
        std::size_t first = 0;
        while (tonePages.ends[first] == 0) {
            ++first;
        }
        const std::size_t toneHalf = first + (tonePages.bytes.size() - first) / 2;
        cases.push_back(
            {"the first half of a pure tone's audio pages at granule -1",
             granules(tone, [&](std::size_t i,
                                std::int64_t g) { return i >= first && i < toneHalf ? -1 : g; }),
             {1, 5, tonePages.ends[toneHalf] - 3}});
    }
    // A hole, every later page at -1 but the last: the last page's number places them all.
    const std::size_t hole = pageAfter(8);
    cases.push_back(
        {"a page lost, every later page at granule -1 but the last",
         lost(granules(chirp, [&](std::size_t i,
                                  std::int64_t g) { return i > hole && i < last ? -1 : g; }),
              hole),
         {pages.ends[hole - 1] - 2, pages.ends[hole] + 1, pages.ends[hole] + 9},
         pages.ends[hole - 1],
         pages.ends[hole]});
    // The same with every page before the hole at -1 too: the music before it is counted from its
    // start, the music after it back from the last page's number.
    cases.push_back(
        {"a page lost, every page at granule -1 but the last",
         lost(granules(chirp, [&](std::size_t i, std::int64_t g) { return i < last ? -1 : g; }),
              hole),
         {pages.ends[hole - 1] - 2, pages.ends[hole] + 1, pages.ends[hole] + 9},
         pages.ends[hole - 1],
         pages.ends[hole]});
    // A hole, every later page at -1, the last too: the file cannot say how long the hole was.
    cases.push_back(
        {"a page lost, every later page at granule -1",
         lost(granules(chirp, [&](std::size_t i, std::int64_t g) { return i > hole ? -1 : g; }),
              hole),
         {pages.ends[hole - 1] - 2, pages.ends[hole] + 1},
         pages.ends[hole - 1],
         pages.ends[hole],
         true});
    // A lie beside a hole: the page after the lost one claims more or less than it holds, and
    // every later page contradicts it.
    for (const double lie : {10.0, 0.3, -0.3}) {
        cases.push_back({"a page lost, the next one's granule off by " + std::to_string(lie) + " s",
                         lost(granules(chirp,
                                       [&](std::size_t i, std::int64_t g) {
                                           return i == hole + 1 ? g + std::int64_t(lie * rate) : g;
                                       }),
                              hole),
                         {pages.ends[hole - 1] - 2, pages.ends[hole + 1] + 0.05},
                         pages.ends[hole - 1],
                         pages.ends[hole + 1],
                         false,
                         "sample numbers that contradict"});
    }
    // A lie alone: nothing lost, started inside the page after it.
    cases.push_back({"a page's granule 0.3 s ahead, nothing lost",
                     granules(chirp,
                              [&](std::size_t i, std::int64_t g) {
                                  return i == hole ? g + std::int64_t(0.3 * rate) : g;
                              }),
                     {pages.ends[hole] + 0.05, pages.ends[hole - 1] - 2},
                     0,
                     0,
                     false,
                     "sample numbers that contradict"});
    // Two holes, each followed by pages at -1 until a page with a number places them: such pages
    // are most of the link, and each stretch is counted back from the number after it. Played
    // through either hole, and started among the pages after each and after both.
    {
        const std::size_t firstHole = pageAfter(3);
        const std::size_t secondHole = pageAfter(13);
        const std::size_t firstTold = pageAfter(11);
        const std::size_t secondTold = pageAfter(21);
        const std::string music =
            split(granules(chirp,
                           [&](std::size_t i, std::int64_t g) {
                               return (i > firstHole && i < firstTold) ||
                                              (i > secondHole && i < secondTold)
                                          ? -1
                                          : g;
                           }),
                  rate)
                .joined([&](std::size_t i) { return i != firstHole && i != secondHole; });
        cases.push_back({"two pages lost, most later pages at granule -1, through the first hole",
                         music,
                         {pages.ends[firstHole - 1] - 1, pages.ends[firstHole] + 2,
                          pages.ends[secondTold] + 0.5},
                         pages.ends[firstHole - 1],
                         pages.ends[firstHole]});
        cases.push_back({"two pages lost, most later pages at granule -1, through the second hole",
                         music,
                         {pages.ends[secondHole - 1] - 1, pages.ends[secondHole] + 2},
                         pages.ends[secondHole - 1],
                         pages.ends[secondHole]});
    }
    // Lies that stay in the bytes: every page from the middle on 5 s ahead (each agreeing with the
    // one before it), and a last page whose number cuts more than its last packet. Started before,
    // after and at the end of each.
    const std::size_t middle = last / 2;
    cases.push_back(
        {"every page from the middle on 5 s ahead",
         granules(chirp,
                  [&](std::size_t i, std::int64_t g) {
                      return i >= middle ? g + 5 * std::int64_t{rate} : g;
                  }),
         {1, pages.ends[middle] + 1, pages.ends[middle] + 4, pages.ends[middle - 1] - 1},
         pages.ends[middle - 1],
         pages.ends[middle],
         false,
         "sample numbers that contradict"});
    cases.push_back(
        {"the last page's granule 12000 samples short",
         granules(chirp, [&](std::size_t i, std::int64_t g) { return i == last ? g - 12000 : g; }),
         {pages.ends[last - 1] - 2, pages.ends[last - 1] - 0.5, pages.ends[last - 2] - 0.05},
         0,
         0,
         false,
         "sample numbers that contradict"});
    // A hole before a link's last page: the links at 8 and 22.05 kHz of a chain, in pages of
    // two and a half seconds, lose the page before their last.
    for (const int link : {1, 2}) {
        std::pair<double, double> lostPage;
        const std::string chain =
            MusicChirp::lowRateChain(dir, dir.file("chirp.ogg"), link, lostPage, 2.5, true);
        cases.push_back(
            {"a chain's link " + std::to_string(link) + " losing the page before its last",
             chain,
             {lostPage.first - 1, lostPage.second + 0.3},
             lostPage.first,
             lostPage.second});
    }
    for (const Case& c : cases) {
        dir.write("case.ogg", c.music);
        for (const bool inMemory : {true, false}) {
            Kyed::MusicSampleSource source(
                Kyed::VorbisDecoder::open(dir.file("case.ogg").c_str(), inMemory, files), rate, 2);
            EXPECT_NE(source.damage().find(c.named), std::string::npos) << c.what;
            for (const double start : c.starts) {
                const auto ms = std::uint64_t(std::lround(start * 1000));
                const std::string what = c.what + (inMemory ? ", in memory" : ", streamed") +
                                         ", from " + std::to_string(ms) + " ms";
                source.seekMs(ms);
                Pcm played(std::size_t(4 * rate) * 2);
                std::size_t got = 0;
                for (std::size_t read = 1; read > 0 && got < played.size() / 2; got += read) {
                    read = source.read(played.data() + 2 * got, played.size() / 2 - got);
                }
                played.resize(2 * got);
                if (c.countedOn) {
                    const double hole = c.to - c.from;
                    expectInStep(played, ms, what, c.from, 1e9);
                    expectInStep(played, std::uint64_t(std::lround(start * 1000 + hole * 1000)),
                                 what + ", counted on", -1e9, c.to);
                } else {
                    expectInStep(played, ms, what, c.from, c.to);
                }
                expectHeardAfter(played, ms, std::max(c.to, double(ms) / 1000), what);
            }
        }
    }
}

} // namespace

} // namespace music_time_property_test

namespace music_time_property_test {

namespace {

// A start among pages placed by counting back (granule position -1 after a hole, until a page with
// a number) begins decoding from a seek point among those pages, after the hole, and plays in step
// from there. The chirp without noise has pages of seconds, so a start decoded from before the hole
// costs seconds of decoding, and its pitch tells every moment of a page apart.
TEST(MusicTimeProperty, AStartAmongPagesPlacedByCountingBackBeginsAfterTheHole) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string tone =
        MusicTest::fileContents(MusicChirp::make(dir, seconds, "tone.ogg", true));
    const SplitPages pages = split(tone, rate);
    std::size_t lost = 0;
    while (pages.ends[lost] < 5) {
        ++lost;
    }
    // The page lost, and the four after it without numbers (the fifth has its own). The first page
    // after the hole cannot be started from (what it holds before its count is not known): the
    // starts lie in the pages after it.
    dir.write("counted.ogg", split(MusicTest::withGranules(tone,
                                                           [&](std::size_t i, std::int64_t g) {
                                                               return i > lost && i < lost + 5 ? -1
                                                                                               : g;
                                                           }),
                                   rate)
                                 .joined([&](std::size_t i) { return i != lost; }));
    const auto holeEnd = std::int64_t(std::lround(pages.ends[lost] * rate));
    for (const bool inMemory : {true, false}) {
        Kyed::VorbisDecoder decoder =
            Kyed::VorbisDecoder::open(dir.file("counted.ogg").c_str(), inMemory, files);
        Kyed::MusicSampleSource source(
            Kyed::VorbisDecoder::open(dir.file("counted.ogg").c_str(), inMemory, files));
        for (std::size_t page = lost + 1; page < lost + 5; ++page) {
            for (const double into : {0.3, 1.0}) {
                const auto ms = std::uint64_t(std::lround((pages.ends[page] + into) * 1000));
                const std::string what = std::string(inMemory ? "in memory" : "streamed") +
                                         ", from " + std::to_string(ms) + " ms";
                const std::int64_t sample = decoder.startBeforeMs(ms);
                EXPECT_GE(decoder.samplePosition(), holeEnd) << what;
                EXPECT_LE(decoder.samplePosition(), sample) << what;
                source.seekMs(ms);
                Pcm played(std::size_t(rate) * 2);
                std::size_t got = 0;
                for (std::size_t read = 1; read > 0 && got < played.size() / 2; got += read) {
                    read = source.read(played.data() + 2 * got, played.size() / 2 - got);
                }
                played.resize(2 * got);
                EXPECT_EQ(got, std::size_t(rate)) << what;
                expectInStep(played, ms, what);
            }
        }
    }
}

} // namespace

} // namespace music_time_property_test
