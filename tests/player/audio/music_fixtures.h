#pragma once
// Test support for the music code: Ogg Vorbis files made at test time with sox and oggenc (sox's
// repeatable mode, which seeds its dither, and a fixed stream serial keep the bytes the same from
// run to run; each file made once per test program), reference decodes made with oggdec,
// whole-file decodes through Kyed::VorbisDecoder, an environment variable set for one scope, and the
// helpers of tests that drive an output's callback thread.

#include "player/audio/decoding/vorbis_decoder.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tool_made_files.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace MusicTest {

using Pcm = std::vector<std::int16_t>;

inline void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
}

struct Music {
    std::string name; // file name inside the scratch directory
    int rate;         // frames per second
    int channels;
    std::uint64_t lengthMs;
    std::string synth; // sox synth arguments after the length
};

// A rising sweep on each channel (different per channel): no two instants sound alike, so a
// position error shows in the samples.
inline const Music stereoSweep{"sweep.ogg", 44100, 2, 4000, "sine 300-3000 sine 500-5000 vol 0.5"};
inline const Music monoSweep{"mono.ogg", 22050, 1, 1500, "sine 200-2000 vol 0.5"};
// Noise: pages are many (some 20), and every instant sounds different.
inline const Music stereoNoise{"noise.ogg", 44100, 2, 5000, "pinknoise vol 0.5"};
// 10 ms: headers and one audio page, a link of a chain at its smallest.
inline const Music blip{"blip.ogg", 8000, 1, 10, "sine 440 vol 0.5"};

// Writes name into dir (a file of it or of one of its folders) with the tool commands that
// commands gives for its file name alone, and returns its path.
inline std::string makeNamed(const ScratchDirectory& dir, const std::string& name,
                             const std::function<std::string(const std::string& file)>& commands) {
    const std::filesystem::path path(name);
    makeWithTools(dir, commands(path.filename().string()), path.parent_path().string());
    return dir.file(name);
}

// Writes music.name (and the WAV file it was encoded from, music.name + ".wav") into dir and
// returns its path.
inline std::string makeOgg(const ScratchDirectory& dir, const Music& music, int serial = 12345) {
    return makeNamed(dir, music.name, [&](const std::string& ogg) {
        const std::string wav = ogg + ".wav";
        return "sox -R -n -r " + std::to_string(music.rate) + " -c " +
               std::to_string(music.channels) + " -b 16 '" + wav + "' synth " +
               std::to_string(music.lengthMs / 1000.0) + " " + music.synth +
               " && oggenc -Q -q 3 -s " + std::to_string(serial) + " -o '" + ogg + "' '" + wav +
               "'";
    });
}

// The tone of channel channel of music of channels channels that makeChannelTones writes: a
// different frequency per channel, the lowest (80 Hz) on the last, which is the low-frequency
// channel of 6 to 8 (the encoder keeps only its low frequencies).
inline double channelTone(int channel, int channels) {
    return 80.0 + 110.0 * double(channels - 1 - channel);
}

// Writes name into dir, music of channels channels at 44.1 kHz, lengthMs long, whose channel i (in
// the file's own channel order, the Vorbis one) holds channelTone(i, channels) alone; returns its path. The
// samples reach oggenc raw, so no WAV channel order comes between.
inline std::string makeChannelTones(const ScratchDirectory& dir, const std::string& name,
                                    int channels, std::uint64_t lengthMs = 500) {
    std::string synth;
    for (int channel = 0; channel < channels; ++channel)
        synth += " sine " + std::to_string(int(channelTone(channel, channels)));
    return makeNamed(dir, name, [&](const std::string& ogg) {
        const std::string raw = ogg + ".raw";
        return "sox -R -n -r 44100 -c " + std::to_string(channels) + " -b 16 -e signed -t raw '" +
               raw + "' synth " + std::to_string(lengthMs / 1000.0) + synth +
               " vol 0.5 && oggenc -Q -q 5 -s 4321 -r -B 16 -C " + std::to_string(channels) +
               " -R 44100 -o '" + ogg + "' '" + raw + "'";
    });
}

// The power of a tone of frequency in one channel of interleaved frames at rate (Goertzel's
// filter over all of them).
inline double tonePower(const Pcm& pcm, int channels, int channel, double frequency, int rate) {
    const double coefficient = 2.0 * std::cos(2.0 * 3.14159265358979 * frequency / rate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (std::size_t at = std::size_t(channel); at < pcm.size(); at += std::size_t(channels)) {
        const double next = pcm[at] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = next;
    }
    return previous * previous + beforePrevious * beforePrevious -
           coefficient * previous * beforePrevious;
}

// Which of the tones of makeChannelTones (0 to tones - 1) channel channel of the frames holds: the
// one far louder than the others (by 20 dB); -1 for a channel with none (silent or a mix).
inline int toneHeard(const Pcm& pcm, int channels, int channel, int tones, int rate = 44100) {
    std::vector<double> powers;
    for (int tone = 0; tone < tones; ++tone)
        powers.push_back(tonePower(pcm, channels, channel, channelTone(tone, tones), rate));
    const auto loudest = std::max_element(powers.begin(), powers.end());
    double others = 0.0;
    for (auto power = powers.begin(); power != powers.end(); ++power)
        others = power == loudest ? others : std::max(others, *power);
    // A tone of a hundredth of full scale over a hundredth of a second at least (a device that
    // found the music not yet decoded played silence meanwhile).
    const double audible = std::pow(327.0 * 441.0 / 2.0, 2.0);
    return *loudest > audible && *loudest > 100.0 * others ? int(loudest - powers.begin()) : -1;
}

inline std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return readAll(in);
}

// A chain of two links of different formats, linkMs each (two seconds unless given): a 441 Hz sine
// at 44.1 kHz in stereo, then a 500 Hz sine at 8 kHz in mono. Written as chain.ogg into dir;
// returns its path.
inline std::string makeTwoFormatChain(const ScratchDirectory& dir, std::uint64_t linkMs = 2000) {
    const std::string first =
        makeOgg(dir, {"first.ogg", 44100, 2, linkMs, "sine 441 vol 0.5"}, 101);
    const std::string second =
        makeOgg(dir, {"second.ogg", 8000, 1, linkMs, "sine 500 vol 0.5"}, 102);
    dir.write("chain.ogg", fileContents(first) + fileContents(second));
    return dir.file("chain.ogg");
}

// Mono noise (every instant sounds different), at 8 kHz unless another rate is given, encoded by ffmpeg's libvorbis into pages of the duration given (with the
// serial number given), or by oggenc when the duration is 0.
inline std::string makeNoise(const ScratchDirectory& dir, const std::string& name, double seconds,
                             int pageMicroseconds, int serial = 1, int rate = 8000) {
    return fileContents(makeNamed(dir, name, [&](const std::string& ogg) {
        const std::string wav = ogg + ".wav";
        return "sox -R -n -r " + std::to_string(rate) + " -c 1 -b 16 '" + wav + "' synth " +
               std::to_string(seconds) + " whitenoise vol 0.5 && " +
               (pageMicroseconds == 0
                    ? "oggenc -Q -q 10 -s " + std::to_string(serial) + " -o '" + ogg + "' '" + wav +
                          "'"
                    : "ffmpeg -nostdin -loglevel error -y -i '" + wav +
                          "' -c:a libvorbis -q:a 2 -page_duration " +
                          std::to_string(pageMicroseconds) + " -serial_offset " +
                          std::to_string(serial) + " -fflags +bitexact '" + ogg + "'");
    }));
}

inline Pcm toPcm(const std::string& bytes) {
    Pcm pcm(bytes.size() / 2);
    if (!pcm.empty()) {
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    }
    return pcm;
}

// An Ogg page of a file: where it lies and the granule position it carries.
struct Page {
    std::size_t offset;
    std::size_t bytes;
    std::int64_t granule;
};

// The pages of Ogg data, in order.
inline std::vector<Page> pagesOf(const std::string& bytes) {
    std::vector<Page> pages;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    std::size_t offset = 0;
    ogg_page page;
    for (long found; (found = ogg_sync_pageseek(&sync, &page)) != 0;) {
        if (found > 0) {
            pages.push_back({offset, std::size_t(found), ogg_page_granulepos(&page)});
        }
        offset += std::size_t(found < 0 ? -found : found);
    }
    ogg_sync_clear(&sync);
    return pages;
}

// The Ogg data of one stream with every other page of audio lost: the pages after the first page
// of audio (the third page) at odd places, but the last one.
inline std::string withEveryOtherPageLost(const std::string& bytes) {
    const std::vector<Page> pages = pagesOf(bytes);
    std::string kept;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i < 3 || i % 2 == 0 || i + 1 == pages.size()) {
            kept += bytes.substr(pages[i].offset, pages[i].bytes);
        }
    }
    return kept;
}

// The Ogg data with a byte changed near the end of each of the pages (counted as pagesOf counts
// them), their checksums left wrong: the decoder loses those pages.
inline std::string withPagesDamaged(std::string bytes, const std::vector<std::size_t>& damaged) {
    const std::vector<Page> pages = pagesOf(bytes);
    for (const std::size_t page : damaged) {
        bytes[pages.at(page).offset + pages.at(page).bytes - 10] ^= 0x21;
    }
    return bytes;
}

// The file decoded by oggdec (libvorbis, floating point) as signed 16-bit little-endian samples.
inline Pcm referenceDecode(const ScratchDirectory& dir, const std::string& ogg) {
    const std::string raw = dir.file("reference.raw");
    run("oggdec -Q -R -o '" + raw + "' '" + ogg + "'");
    return toPcm(fileContents(raw));
}

// Everything the decoder gives from its position to the end.
inline Pcm decodeRest(Kyed::VorbisDecoder& decoder) {
    std::string bytes;
    char buffer[32768];
    for (;;) {
        const int got = decoder.read(buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return toPcm(bytes);
}

// Everything a source of output frames (a Kyed::MusicSampleSource) gives from its position, read
// in pieces of the given frames.
template <class Source> Pcm readSource(Source& source, std::size_t piece = 3000) {
    const auto channels = static_cast<std::size_t>(source.channels());
    Pcm all;
    Pcm buffer(piece * channels);
    for (;;) {
        const std::size_t got = source.read(buffer.data(), piece);
        if (got == 0) {
            return all;
        }
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<long>(got * channels));
    }
}

// Up to count samples from the decoder's position.
// Music written to a file, with the file's bytes and every sample the decoder gives from them.
struct DecodedMusic {
    std::string path;
    std::string bytes;
    Pcm pcm;
};
inline DecodedMusic decodedMusic(const ScratchDirectory& dir, const Music& music,
                                 Kyen::FileSystem& files) {
    DecodedMusic decoded;
    decoded.path = makeOgg(dir, music);
    decoded.bytes = fileContents(decoded.path);
    Kyed::VorbisDecoder whole = Kyed::VorbisDecoder::open(decoded.path.c_str(), true, files);
    decoded.pcm = decodeRest(whole);
    return decoded;
}

inline Pcm decodeSome(Kyed::VorbisDecoder& decoder, std::size_t count) {
    Pcm pcm(count);
    std::size_t filled = 0;
    while (filled < count) {
        const int got = decoder.read(reinterpret_cast<char*>(pcm.data() + filled),
                                     static_cast<int>((count - filled) * 2));
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got) / 2;
    }
    pcm.resize(filled);
    return pcm;
}

// The largest difference between a and b[offset...] over a's samples (b must hold them all).
inline int maxDifference(const Pcm& a, const Pcm& b, std::size_t offset = 0) {
    if (offset > b.size() || a.size() > b.size() - offset) {
        return 1 << 20;
    }
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::abs(int(a[i]) - int(b[offset + i])));
    }
    return largest;
}

// The upward zero crossings of one channel of interleaved samples over frames [first, last): a
// sine's frequency when they span a second.
inline int upwardCrossings(const Pcm& pcm, int channels, std::size_t first, std::size_t last,
                           int channel = 0) {
    int crossings = 0;
    const auto at = [&](std::size_t frame) {
        return pcm[frame * std::size_t(channels) + std::size_t(channel)];
    };
    for (std::size_t frame = first + 1; frame < last && frame * std::size_t(channels) < pcm.size();
         ++frame) {
        crossings += at(frame - 1) < 0 && at(frame) >= 0 ? 1 : 0;
    }
    return crossings;
}

// The text of the std::runtime_error action throws, "<no error>" when it throws none.
inline std::string errorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<no error>";
}

// Polls until the condition holds; false after the time limit.
template <class Condition> bool waitUntil(Condition done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

using ::ScopedEnvironment;

} // namespace MusicTest
