// The music heard through the player program keeps the picture's time wherever a start or a seek
// lands: a timecode chirp, damaged by the test, is played by the built player with SDL's disk
// driver (--from ... --to ...), and the time its pitch tells is read back from the recording
// every 0.1 s and held to the production time it was played at. The recording begins as the play
// does (the device opens then), and its first frame holds the music due a device buffer after the
// time started from: the player times the music by its latency, a buffer handed to the device
// being heard a buffer later, while the disk driver records it as it is handed. So it is however
// many silent buffers come first. A seek key moves the time after it by its step.

#include "player/audio/output/audio_output.h"
#include "tests/player/audio/music_chirp.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/player/linux/program/player_program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace music_time_program_test {

namespace {

using namespace FrontEndTest;
using MusicTest::Pcm;

constexpr double chirpSeconds = 40;
constexpr std::size_t window = MusicChirp::rate / 10;
constexpr std::size_t frameBytes = 4; // the device plays the chirp's 16-bit stereo
// The most the music heard may lie off its own steady time. The recording is the disk driver's,
// whose callbacks a loaded machine delays (where a sound card would play on): the whole run may
// lie off the time started from by up to driftAllowed, every window within tolerance of that.
constexpr double tolerance = 0.040;
constexpr double driftAllowed = 0.150;
// The music's time at the recording's first frame, after the time started from.
constexpr double recordingLead = double(AudioOutput::samplesPerBuffer) / MusicChirp::rate;

class MusicTimeProgram : public PlayerProgramFixture {
protected:
    // The frames recorded so far.
    std::size_t recordedFrames() {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(dir_.file("audio.raw"), error);
        return error ? 0 : std::size_t(bytes) / frameBytes;
    }
    void awaitRecorded(std::size_t frames) {
        const auto deadline = Clock::now() + startTimeout;
        while (recordedFrames() < frames && player_->running() && Clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(10));
        ASSERT_GE(recordedFrames(), frames) << programState();
    }
};

// The pages of the chirp with their bytes and the time each ends at.
struct ChirpPages {
    std::vector<std::string> bytes;
    std::vector<double> ends;
    // The first page of audio ending after the time.
    std::size_t endingAfter(double seconds) const {
        std::size_t page = 3;
        while (ends[page] <= seconds)
            ++page;
        return page;
    }
};

ChirpPages pagesOf(const std::string& chirp) {
    ChirpPages pages;
    for (const MusicTest::Page& page : MusicTest::pagesOf(chirp)) {
        pages.bytes.push_back(chirp.substr(page.offset, page.bytes));
        pages.ends.push_back(double(page.granule) / MusicChirp::rate);
    }
    return pages;
}

TEST_F(MusicTimeProgram, TheChirpHeardKeepsThePicturesTimeWhereverAStartOrASeekLands) {
    const std::string chirp =
        MusicTest::fileContents(MusicChirp::make(dir_, chirpSeconds, "whole.ogg"));
    const ChirpPages pages = pagesOf(chirp);
    // The pages of two seconds lost: the hole's time.
    const std::size_t lost = pages.endingAfter(20);
    const std::size_t found = pages.endingAfter(22);
    std::string holed;
    for (std::size_t i = 0; i < pages.bytes.size(); ++i)
        holed += i >= lost && i < found ? "" : pages.bytes[i];
    const double holeFrom = pages.ends[lost - 1];
    const double holeTo = pages.ends[found - 1];
    // A page whose granule position claims 5 s more than it holds, its checksum right.
    const std::size_t lying = pages.endingAfter(12);
    const std::string lie =
        MusicTest::withGranules(chirp, [&](std::size_t i, std::int64_t granule) {
            return i == lying ? granule + 5 * MusicChirp::rate : granule;
        });
    // Every granule position 0 but the last: timed by its samples.
    const std::string saysNothing =
        MusicTest::withGranules(chirp, [&](std::size_t i, std::int64_t granule) {
            return i < 3 || i + 1 == pages.bytes.size() ? granule : 0;
        });
    // A chain of the chirp's thirds whose middle link lost its header pages: silent in its time.
    const std::string chain = MusicChirp::chainWithALinkLost(dir_, dir_.file("whole.ogg"));
    const double thirdLinkAt = chirpSeconds * 2 / 3;
    // A page lost, and the page after it claiming an hour more or granule position 1000 under a
    // right checksum: the pages after it measure the hole.
    const std::size_t beside = pages.endingAfter(25);
    const auto besideAHole = [&](std::int64_t lie, bool ahead) {
        const std::string lied =
            MusicTest::withGranules(chirp, [&](std::size_t i, std::int64_t granule) {
                return i != beside + 1 ? granule : ahead ? granule + lie : lie;
            });
        const std::vector<MusicTest::Page> liedPages = MusicTest::pagesOf(lied);
        std::string bytes;
        for (std::size_t i = 0; i < liedPages.size(); ++i)
            bytes += i == beside ? "" : lied.substr(liedPages[i].offset, liedPages[i].bytes);
        return bytes;
    };
    const double besideFrom = pages.ends[beside - 1];
    const double besideTo = pages.ends[beside + 1];
    // A page lost, and the four pages after it at granule position -1 although they end packets:
    // placed by the page after them, counted back over their packets.
    std::string untoldAfterAHole;
    {
        const std::string untold =
            MusicTest::withGranules(chirp, [&](std::size_t i, std::int64_t granule) {
                return i > beside && i <= beside + 4 ? -1 : granule;
            });
        const std::vector<MusicTest::Page> untoldPages = MusicTest::pagesOf(untold);
        for (std::size_t i = 0; i < untoldPages.size(); ++i)
            untoldAfterAHole += i == beside ? "" : untold.substr(untoldPages[i].offset, untoldPages[i].bytes);
    }
    // The first five audio pages at granule position -1, the rest numbered.
    const std::string firstUntold = MusicTest::withGranules(
        chirp, [&](std::size_t i, std::int64_t granule) { return i >= 3 && i < 8 ? -1 : granule; });
    // A page lost, every page from the first given on at granule position -1 but the last.
    const auto untoldFrom = [&](std::size_t first) {
        const std::string untold =
            MusicTest::withGranules(chirp, [&](std::size_t i, std::int64_t granule) {
                return i >= first && i + 1 < pages.bytes.size() ? -1 : granule;
            });
        const std::vector<MusicTest::Page> untoldPages = MusicTest::pagesOf(untold);
        std::string bytes;
        for (std::size_t i = 0; i < untoldPages.size(); ++i)
            bytes += i == beside ? "" : untold.substr(untoldPages[i].offset, untoldPages[i].bytes);
        return bytes;
    };
    const std::string untoldToTheEnd = untoldFrom(beside + 1);
    const std::string untoldAll = untoldFrom(3);
    // One page's granule position 0.3 s ahead, nothing lost.
    const std::string aheadAlone =
        MusicTest::withGranules(chirp, [&](std::size_t i, std::int64_t granule) {
            return i == beside ? granule + std::int64_t(0.3 * MusicChirp::rate) : granule;
        });
    // The page before the last lost in the chain's link at 8 kHz (pages of 2.5 s), and in its link
    // at 22.05 kHz.
    std::pair<double, double> lowLastHole, midLastHole;
    const std::string lowBeforeLast =
        MusicChirp::lowRateChain(dir_, dir_.file("whole.ogg"), 1, lowLastHole, 2.5, true);
    const std::string midBeforeLast =
        MusicChirp::lowRateChain(dir_, dir_.file("whole.ogg"), 2, midLastHole, 2.5, true);
    // A page lost in the chain's link at 8 kHz, and one in its link at 22.05 kHz: a start after the
    // hole is heard as soon as any start.
    std::pair<double, double> lowHole, midHole;
    const std::string lowLost = MusicChirp::lowRateChain(dir_, dir_.file("whole.ogg"), 1, lowHole);
    const std::string midLost = MusicChirp::lowRateChain(dir_, dir_.file("whole.ogg"), 2, midHole);
    const struct {
        const char* what;
        std::string music;
        double from;
        double to;
        std::vector<std::string> keys; // pressed after a second of sound
        double step;                   // what the keys move the time by
        // The music due from the start is silent up to this time (a hole), then in step.
        double silentTo;
        // The music's end, heard up to its last frames (the production runs on past it); 0: none.
        double soundsTo;
        // Every window due from this time on sounds (0: no such check).
        double soundsFrom = 0;
    } cases[] = {
        {"--from before a hole beside a page an hour ahead",
         besideAHole(std::int64_t{3600} * MusicChirp::rate, true),
         besideFrom - 2,
         besideFrom + 6,
         {},
         0,
         0,
         0,
         besideTo + 0.2},
        {"--from before a hole beside a page at granule position 1000",
         besideAHole(1000, false),
         besideFrom - 2,
         besideFrom + 6,
         {},
         0,
         0,
         0,
         besideTo + 0.2},
        {"--from before a hole followed by pages at granule position -1",
         untoldAfterAHole,
         besideFrom - 2,
         besideFrom + 6,
         {},
         0,
         0,
         0,
         pages.ends[beside] + 0.2},
        {"--from inside the first pages at granule position -1", firstUntold, 1, 5, {}, 0, 0, 0, 2},
        {"--from before a hole followed by every page at granule position -1 but the last",
         untoldToTheEnd,
         besideFrom - 2,
         besideFrom + 6,
         {},
         0,
         0,
         0,
         pages.ends[beside] + 0.2},
        {"--from after a hole followed by every page at granule position -1 but the last",
         untoldToTheEnd,
         pages.ends[beside] + 3,
         pages.ends[beside] + 7,
         {},
         0,
         0,
         0,
         pages.ends[beside] + 4},
        {"--from after a hole in music at granule position -1 on every page but the last",
         untoldAll,
         pages.ends[beside] + 3,
         pages.ends[beside] + 7,
         {},
         0,
         0,
         0,
         pages.ends[beside] + 4},
        {"--from after a hole beside a page 10 s ahead",
         besideAHole(std::int64_t{10} * MusicChirp::rate, true),
         besideTo + 0.05,
         besideTo + 4,
         {},
         0,
         0,
         0,
         besideTo + 1.05},
        {"--from inside the page after a page 0.3 s ahead",
         aheadAlone,
         pages.ends[beside] + 0.05,
         pages.ends[beside] + 4,
         {},
         0,
         0,
         0,
         pages.ends[beside] + 1.05},
        {"--from before a hole before the last page of a link at 8 kHz",
         lowBeforeLast,
         lowLastHole.first - 2,
         lowLastHole.second + 4,
         {},
         0,
         0,
         0,
         lowLastHole.second + 0.2},
        {"--from after a hole before the last page of a link at 8 kHz",
         lowBeforeLast,
         lowLastHole.second + 0.3,
         lowLastHole.second + 4,
         {},
         0,
         0,
         0,
         lowLastHole.second + 1.3},
        {"--from before a hole before the last page of a link at 22.05 kHz",
         midBeforeLast,
         midLastHole.first - 2,
         midLastHole.second + 2,
         {},
         0,
         0,
         0,
         midLastHole.second + 0.2},
        {"--from after a hole in a link at 8 kHz",
         lowLost,
         lowHole.second + 0.5,
         lowHole.second + 4.5,
         {},
         0,
         0,
         0,
         lowHole.second + 1.5},
        {"--from after a hole in a link at 22.05 kHz",
         midLost,
         midHole.second + 0.5,
         midHole.second + 4.5,
         {},
         0,
         0,
         0,
         midHole.second + 1.5},
        {"after a seek key to after a hole in a link at 22.05 kHz",
         midLost,
         midHole.second - 2.5,
         midHole.second + 6,
         {"Right"},
         2,
         0,
         0,
         midHole.second + 1.5},
        {"--from inside a hole", holed, holeFrom + 0.5, holeFrom + 5, {}, 0, holeTo, 0},
        {"--from just before a hole", holed, holeFrom - 0.3, holeFrom + 3.5, {}, 0, 0, 0},
        {"--to past the music's end",
         chirp,
         chirpSeconds - 2,
         chirpSeconds + 1,
         {},
         0,
         0,
         chirpSeconds},
        {"--from past a lying page",
         lie,
         pages.ends[lying] + 1,
         pages.ends[lying] + 5,
         {},
         0,
         0,
         0},
        {"--from in music whose granules say nothing", saysNothing, 20, 24, {}, 0, 0, 0},
        {"--from in a link lost with its headers",
         chain,
         thirdLinkAt - 1,
         thirdLinkAt + 3,
         {},
         0,
         thirdLinkAt,
         0},
        {"after seek keys in a row",
         chirp,
         10,
         30,
         {"Right", "Left", "Right", "Left", "Right", "Right", "Left"},
         2,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(dir_.file("src"));
        dir_.write("src/music.ogg", c.music);
        makeData(60000, {{0, 60000, 0, 1, 0}}, "music.ogg");
        std::filesystem::remove(dir_.file("audio.raw"));
        std::ostringstream from, to;
        from << c.from;
        to << c.to;
        start({"-w", "640x360", "-m", "0", "--from", from.str(), "--to", to.str()});
        std::size_t keysDone = 0;
        if (!c.keys.empty()) {
            awaitRecorded(MusicChirp::rate);
            for (const std::string& key : c.keys)
                press(key);
            keysDone = recordedFrames();
            awaitRecorded(keysDone + 3 * MusicChirp::rate);
            EXPECT_EQ(quit(), 0) << programState();
        } else {
            EXPECT_EQ(player_->exitCode(startTimeout), 0) << programState();
        }
        const Pcm recorded = MusicTest::toPcm(PlayerProcess::fileText(dir_.file("audio.raw")));
        const std::size_t frames = recorded.size() / 2;
        // The windows after the keys, a second after they were pressed, once they all took.
        const std::size_t first = keysDone == 0 ? 0 : keysDone + MusicChirp::rate;
        std::vector<std::pair<double, double>> heard; // due, heard
        int silentAfter = 0;
        double firstSilent = 0;
        for (std::size_t at = first + window; at + 2 * window <= frames; at += window) {
            const double due = c.from + recordingLead +
                               (double(at) + window / 2.0) / MusicChirp::rate +
                               (first ? c.step : 0);
            if (!MusicChirp::loud(recorded, at - window, 3 * window)) {
                // (The production's end, where the device stops, is not heard either.)
                if (c.soundsFrom > 0 && due >= c.soundsFrom && due < c.to - 0.5 && silentAfter++ == 0)
                    firstSilent = due;
                continue;
            }
            const std::optional<double> time = MusicChirp::time(recorded, at, window);
            heard.emplace_back(due, time ? *time : -1000);
        }
        EXPECT_EQ(silentAfter, 0) << "silent at " << firstSilent << " s, due to sound from "
                                  << c.soundsFrom << " s";
        ASSERT_GT(heard.size(), 10u);
        std::vector<double> differences;
        for (const auto& [due, time] : heard)
            differences.push_back(time - due);
        std::nth_element(differences.begin(), differences.begin() + long(differences.size() / 2),
                         differences.end());
        const double steady = differences[differences.size() / 2];
        EXPECT_LE(std::abs(steady), driftAllowed);
        int off = 0;
        std::ostringstream offs;
        for (const auto& [due, time] : heard) {
            if (std::abs(time - due - steady) > tolerance || due < c.silentTo) {
                if (off++ < 5)
                    offs << "at " << due << " s heard " << time << " s; ";
            }
        }
        EXPECT_EQ(off, 0) << "steadily " << steady << " s off; " << offs.str();
        if (c.soundsTo > 0) {
            // The last frame of the chirp's loudness lies within a window of the music's end (as
            // the run's steady time puts it): no part of the last device buffer is lost.
            std::size_t last = frames;
            while (last > 0 && std::abs(int{recorded[2 * (last - 1)]}) < 8000)
                --last;
            const double lastHeard = c.from + recordingLead + double(last) / MusicChirp::rate;
            EXPECT_GT(lastHeard, c.soundsTo - steady - 0.02) << "steadily " << steady << " s off";
        }
    }
}

} // namespace

} // namespace music_time_program_test

namespace music_time_program_test {

namespace {

// Long music at a low rate whose audio pages carry no sample numbers (20 minutes of a tone at
// 8 kHz in mono, every audio page's granule position -1 but the last): a start far into it is
// heard, and Escape ends the player, without the music before it decoded first.
TEST_F(MusicTimeProgram, AStartFarIntoLongMusicWithNoSampleNumbersIsHeardAndEndsAtOnce) {
    std::filesystem::create_directories(dir_.file("src"));
    MusicTest::run("sox -R -n -r 8000 -c 1 -b 16 '" + dir_.file("long.wav") +
                   "' synth 1200 sine 440 vol 0.5 && oggenc -Q -q -1 -s 77 -o '" +
                   dir_.file("long.ogg") + "' '" + dir_.file("long.wav") + "'");
    const std::string whole = MusicTest::fileContents(dir_.file("long.ogg"));
    const std::size_t pages = MusicTest::pagesOf(whole).size();
    dir_.write("src/music.ogg",
               MusicTest::withGranules(whole, [&](std::size_t i, std::int64_t granule) {
                   return granule > 0 && i + 1 < pages ? -1 : granule;
               }));
    makeData(1'300'000, {{0, 1'300'000, 0, 1, 0}}, "music.ogg");
    start({"-w", "320x180", "-m", "0", "--from", "1150"});
    // Heard: the recording holds the tone.
    const auto sounds = [&] {
        const MusicTest::Pcm recorded =
            MusicTest::toPcm(PlayerProcess::fileText(dir_.file("audio.raw")));
        return std::any_of(recorded.begin(), recorded.end(),
                           [](std::int16_t sample) { return sample > 8000; });
    };
    const auto deadline = Clock::now() + startTimeout;
    while (!sounds() && player_->running() && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(50));
    ASSERT_TRUE(sounds()) << programState();
    EXPECT_EQ(quit(), 0) << programState();
    EXPECT_NE(player_->standardError().find("no sample numbers"), std::string::npos);
}

} // namespace

} // namespace music_time_program_test
