#pragma once
// A timecode chirp for the tests of the music's time: its pitch rises steadily, so a window of it
// tells its own time. Made at test time: the chirp on the left channel and noise on the right
// (which makes the pages many and short, as music's are), 44.1 kHz, encoded by oggenc from raw
// samples made here. Its time is read back from the left channel of interleaved stereo frames.

#include "tests/player/audio/music_fixtures.h"
#include "tests/support/scratch_directory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace MusicChirp {

constexpr int rate = 44100;
// The pitch: f0 at 0 s, rising by sweep every second.
constexpr double f0 = 200;
constexpr double sweep = 150;

// Writes the chirp of the given seconds to name in dir, noise on its second channel unless quiet
// (a pure tone: pages of seconds); returns its path.
inline std::string make(const ScratchDirectory& dir, double seconds,
                        const std::string& name = "chirp.ogg", bool quiet = false) {
    std::string raw;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    raw.reserve(frames * 4);
    std::mt19937 noise(7);
    const auto put = [&](std::int16_t sample) {
        raw.push_back(static_cast<char>(sample & 0xff));
        raw.push_back(static_cast<char>((sample >> 8) & 0xff));
    };
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double phase = 2 * M_PI * (f0 * t + sweep * t * t / 2);
        put(static_cast<std::int16_t>(std::lround(0.5 * 32767 * std::sin(phase))));
        put(static_cast<std::int16_t>(
            quiet ? 0 : std::uniform_int_distribution<int>(-8000, 8000)(noise)));
    }
    dir.write(name + ".raw", raw);
    MusicTest::run("oggenc -Q -q 3 -r -R 44100 -C 2 -B 16 -s 4242 -o '" + dir.file(name) + "' '" +
                   dir.file(name + ".raw") + "'");
    return dir.file(name);
}

// The chirp as a chain of three links that oggenc made of its thirds, the middle one's pages
// that begin its stream lost (its audio pages come without them): the link cannot be played and
// keeps its time as silence. The chirp's raw samples are beside it (MusicChirp::make).
inline std::string chainWithALinkLost(const ScratchDirectory& dir, const std::string& chirp) {
    const std::string raw = MusicTest::fileContents(chirp + ".raw");
    const std::size_t third = raw.size() / 12 * 4; // whole stereo frames
    std::string chain;
    for (int link = 0; link < 3; ++link) {
        const std::string name = "third" + std::to_string(link);
        dir.write(name + ".raw",
                  raw.substr(std::size_t(link) * third, link == 2 ? std::string::npos : third));
        MusicTest::run("oggenc -Q -q 3 -r -R 44100 -C 2 -B 16 -s " + std::to_string(500 + link) +
                       " -o '" + dir.file(name + ".ogg") + "' '" + dir.file(name + ".raw") + "'");
        const std::string bytes = MusicTest::fileContents(dir.file(name + ".ogg"));
        for (const MusicTest::Page& page : MusicTest::pagesOf(bytes)) {
            if (link != 1 || page.granule > 0) {
                chain += bytes.substr(page.offset, page.bytes);
            }
        }
    }
    return chain;
}

// The chirp as a chain of three links made of its parts, each at a rate of its own: its first 6 s at
// 44.1 kHz in stereo (oggenc), the next 6 s at 8 kHz in mono, the next 12 s at 22.05 kHz in mono
// (the chirp's left channel, resampled by sox, encoded by ffmpeg in pages of half a second, or of
// the seconds given). The middle audio page of the link given is lost, or the one before its last;
// hole tells the time it held. The chirp's raw samples are beside it (MusicChirp::make).
inline std::string lowRateChain(const ScratchDirectory& dir, const std::string& chirp, int lostLink,
                                std::pair<double, double>& hole, double pageSeconds = 0.5,
                                bool beforeLast = false) {
    const struct {
        double from, seconds;
        int rate;
        const char* channels;
    } links[] = {{0, 6, 44100, "2"}, {6, 6, 8000, "1"}, {12, 12, 22050, "1"}};
    const std::string raw = MusicTest::fileContents(chirp + ".raw");
    std::string chain;
    for (int link = 0; link < 3; ++link) {
        const auto& part = links[link];
        const std::string name = dir.file("rate" + std::to_string(link));
        dir.write(
            "rate" + std::to_string(link) + ".raw",
            raw.substr(std::size_t(part.from * rate) * 4, std::size_t(part.seconds * rate) * 4));
        MusicTest::run("sox -R -t raw -r 44100 -e signed -b 16 -c 2 '" + name + ".raw' -r " +
                       std::to_string(part.rate) + " -c " + part.channels + " '" + name + ".wav'" +
                       (link > 0 ? " remix 1" : "") + " && " +
                       (link == 0 ? "oggenc -Q -q 3 -s 700 -o '" + name + ".ogg' '" + name + ".wav'"
                                  : "ffmpeg -nostdin -loglevel error -y -i '" + name +
                                        ".wav' -c:a libvorbis -q:a 3 -page_duration " +
                                        std::to_string(std::lround(pageSeconds * 1e6)) +
                                        " -serial_offset " + std::to_string(700 + link) +
                                        " -fflags +bitexact '" + name + ".ogg'"));
        const std::string bytes = MusicTest::fileContents(name + ".ogg");
        const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(bytes);
        std::vector<std::size_t> audio;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].granule > 0) {
                audio.push_back(i);
            }
        }
        const std::size_t lost = link != lostLink
                                     ? pages.size()
                                     : audio[beforeLast ? audio.size() - 2 : audio.size() / 2];
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i == lost) {
                hole = {part.from + double(pages[i - 1].granule) / part.rate,
                        part.from + double(pages[i].granule) / part.rate};
                continue;
            }
            chain += bytes.substr(pages[i].offset, pages[i].bytes);
        }
    }
    return chain;
}

// Whether the chirp sounds throughout the frames [at, at + count) of stereo pcm: every eighth of
// them reaches a quarter of its loudness. (The samples are read through a pointer: the property
// tests ask this of every window of minutes of music.)
inline bool loud(const MusicTest::Pcm& pcm, std::size_t at, std::size_t count) {
    const std::size_t part = count / 8;
    const std::int16_t* left = pcm.data() + 2 * at;
    for (std::size_t p = 0; p < 8; ++p, left += 2 * part) {
        bool reached = false;
        for (std::size_t i = 0; i < part && !reached; ++i) {
            reached = left[2 * i] >= 4000 || left[2 * i] <= -4000;
        }
        if (!reached) {
            return false;
        }
    }
    return true;
}

// The chirp's own time at the middle of the frames [at, at + count) of stereo pcm, from its mean
// pitch there (upward zero crossings, placed between the samples around them).
inline std::optional<double> time(const MusicTest::Pcm& pcm, std::size_t at, std::size_t count) {
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t i = at + 1; i < at + count; ++i) {
        const int before = pcm[2 * (i - 1)];
        const int now = pcm[2 * i];
        if (before < 0 && now >= 0) {
            const double x = double(i - 1) + double(-before) / double(now - before);
            first = first < 0 ? x : first;
            last = x;
            ++crossings;
        }
    }
    if (crossings < 3) {
        return std::nullopt;
    }
    const double frequency = (crossings - 1) / ((last - first) / rate);
    return (frequency - f0) / sweep;
}

} // namespace MusicChirp
