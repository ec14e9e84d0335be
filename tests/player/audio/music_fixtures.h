#pragma once
// Test support for the music code: Ogg Vorbis files made at test time with sox and oggenc (sox's
// repeatable mode, which seeds its dither, and a fixed stream serial keep the bytes the same from
// run to run), reference decodes made with oggdec,
// whole-file decodes through Kyed::VorbisDecoder, an environment variable set for one scope, and the
// helpers of tests that drive an output's callback thread.

#include "player/audio/vorbis_decoder.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
// 10 ms: headers and one audio page, a link of a chain at its smallest.
inline const Music blip{"blip.ogg", 8000, 1, 10, "sine 440 vol 0.5"};

// Writes music.name into dir and returns its path.
inline std::string makeOgg(const ScratchDirectory& dir, const Music& music, int serial = 12345) {
    const std::string wav = dir.file(music.name + ".wav");
    const std::string ogg = dir.file(music.name);
    run("sox -R -n -r " + std::to_string(music.rate) + " -c " + std::to_string(music.channels) +
        " -b 16 '" + wav + "' synth " + std::to_string(music.lengthMs / 1000.0) + " " +
        music.synth);
    run("oggenc -Q -q 3 -s " + std::to_string(serial) + " -o '" + ogg + "' '" + wav + "'");
    return ogg;
}

inline std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return readAll(in);
}

inline Pcm toPcm(const std::string& bytes) {
    Pcm pcm(bytes.size() / 2);
    if (!pcm.empty()) {
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    }
    return pcm;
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

// Up to count samples from the decoder's position.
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
