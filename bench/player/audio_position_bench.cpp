// How well the position AudioOutput reports matches the audio the device has actually been given.
// The music plays through SDL's disk driver at real-time pace while this thread seeks now and then
// and, at irregular moments, compares the reported position with the end of the audio written to
// the capture file so far (found in a reference decode by its samples). Reported as counters:
//
//   offset_*_ms        reported position - end of the written audio, over all moments
//   after_seek_*_ms    the same within a second after a seek, once the new audio is being written
//   stale_*            moments right after a seek at which the file still ended with audio from
//                      before it, and the longest such time after the seek returned
//   seek_start_err_ms  the largest distance between a seek's target and the first audio written
//                      after it
//   buffer_ms          one device buffer; every offset should lie in [0, buffer_ms]
//
// Run it alone: "ky_benchmarks --benchmark_filter=AudioPosition" (it takes about ten seconds).

#include "base/direct_file_system.h"
#include "bench/player/music_bench_support.h"
#include "player/audio/decoding/vorbis_decoder.h"
#include "player/audio/output/audio_output.h"
#include "tests/support/scoped_environment.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace audio_position_bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rate = 44100;
constexpr std::size_t frameBytes = 4; // stereo, 16-bit
constexpr std::size_t bufferBytes = AudioOutput::samplesPerBuffer * frameBytes;
constexpr double bufferMs = AudioOutput::samplesPerBuffer * 1000.0 / rate;

std::vector<char> decodeWhole(const std::string& path) {
    Kyen::DirectFileSystem files;
    Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(path.c_str(), true, files);
    std::vector<char> pcm;
    char buffer[32768];
    while (const int got = decoder.read(buffer, sizeof buffer)) {
        pcm.insert(pcm.end(), buffer, buffer + got);
    }
    return pcm;
}

// The frame at which bytes (one device buffer) start in the reference, searched from first to
// last; none when they are not there.
std::optional<std::size_t> findFrame(const std::vector<char>& reference, const char* bytes,
                                     std::int64_t first, std::int64_t last) {
    const auto frames = static_cast<std::int64_t>(reference.size() / frameBytes);
    const auto lastStart = frames - static_cast<std::int64_t>(AudioOutput::samplesPerBuffer);
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, lastStart);
    for (std::int64_t frame = first; frame <= last; ++frame) {
        if (std::memcmp(reference.data() + frame * frameBytes, bytes, bufferBytes) == 0) {
            return static_cast<std::size_t>(frame);
        }
    }
    return std::nullopt;
}

bool silent(const char* bytes, std::size_t size) {
    return std::all_of(bytes, bytes + size, [](char b) { return b == 0; });
}

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    double sum = 0;
    int count = 0;
    void add(double value) {
        low = std::min(low, value);
        high = std::max(high, value);
        sum += value;
        ++count;
    }
    double mean() const { return count ? sum / count : 0; }
};

struct Seek {
    double atSeconds;
    std::uint64_t targetMs;
};

void BM_AudioPositionAccuracy(benchmark::State& state) {
    const MusicBench::TemporaryDirectory dir;
    const std::string music = MusicBench::makeSweep(dir, 20, "position");
    const std::vector<char> reference = decodeWhole(music);
    const std::string capturePath = dir.file("capture.raw");
    const std::vector<Seek> seeks = {
        {1.5, 7000}, {3.0, 2000}, {4.5, 12000}, {6.0, 500}, {7.5, 9000}};
    constexpr double runSeconds = 9.0;

    Range offsets, afterSeek;
    Range stale;
    int unmatched = 0;
    double seekStartError = 0;

    for (auto _ : state) {
        {
            const ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
            const ScopedEnvironment file("SDL_DISKAUDIOFILE", capturePath);
            const ScopedEnvironment delay("SDL_DISKAUDIODELAY", std::nullopt); // real time
            AudioOutput::initAudio();
            {
                Kyen::DirectFileSystem files;
                auto output = AudioOutput::create(music.c_str(), false, files);
                output->play();
                const auto start = Clock::now();
                std::optional<Clock::time_point> lastSeek;
                std::size_t nextSeek = 0;
                std::mt19937 random(1);
                std::vector<char> last(bufferBytes);
                for (;;) {
                    const auto now = Clock::now();
                    const double elapsed = std::chrono::duration<double>(now - start).count();
                    if (elapsed >= runSeconds) {
                        break;
                    }
                    if (nextSeek < seeks.size() && elapsed >= seeks[nextSeek].atSeconds) {
                        output->seek(seeks[nextSeek++].targetMs);
                        lastSeek = Clock::now();
                    }
                    // One moment: the file's size, the position, and the size again; a write in
                    // between makes the moment ambiguous, so it is skipped.
                    std::error_code error;
                    const auto sizeBefore = std::filesystem::file_size(capturePath, error);
                    const std::uint64_t position = output->position();
                    const auto sizeAfter = std::filesystem::file_size(capturePath, error);
                    if (!error && sizeBefore == sizeAfter && sizeBefore >= bufferBytes &&
                        sizeBefore % bufferBytes == 0) {
                        std::ifstream in(capturePath, std::ios::binary);
                        in.seekg(static_cast<std::streamoff>(sizeBefore - bufferBytes));
                        in.read(last.data(), static_cast<std::streamsize>(bufferBytes));
                        if (in && !silent(last.data(), bufferBytes)) {
                            const auto expected = static_cast<std::int64_t>(position * rate / 1000);
                            const auto window =
                                static_cast<std::int64_t>(AudioOutput::samplesPerBuffer);
                            const double sinceSeekMs =
                                lastSeek ? std::chrono::duration<double, std::milli>(Clock::now() -
                                                                                     *lastSeek)
                                               .count()
                                         : 1e9;
                            if (auto frame = findFrame(reference, last.data(),
                                                       expected - 4 * window, expected + window)) {
                                const double writtenEndMs =
                                    (*frame + AudioOutput::samplesPerBuffer) * 1000.0 / rate;
                                const double offset = static_cast<double>(position) - writtenEndMs;
                                offsets.add(offset);
                                if (sinceSeekMs < 1000) {
                                    afterSeek.add(offset);
                                }
                            } else if (findFrame(reference, last.data(), 0,
                                                 std::numeric_limits<std::int64_t>::max())) {
                                stale.add(sinceSeekMs);
                            } else {
                                ++unmatched;
                            }
                        }
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2 + random() % 11));
                }
            }
            AudioOutput::quitAudio();
        }

        // The whole capture: every buffer continues the one before it, or starts where a seek
        // went.
        std::ifstream in(capturePath, std::ios::binary);
        std::vector<char> capture((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        std::optional<std::size_t> frame;
        std::size_t seekIndex = 0;
        for (std::size_t at = 0; at + bufferBytes <= capture.size(); at += bufferBytes) {
            const char* bytes = capture.data() + at;
            if (silent(bytes, bufferBytes)) {
                continue; // before the first callback that played, and the buffer at close
            }
            if (frame &&
                (*frame + AudioOutput::samplesPerBuffer) * frameBytes + bufferBytes <=
                    reference.size() &&
                std::memcmp(reference.data() +
                                (*frame + AudioOutput::samplesPerBuffer) * frameBytes,
                            bytes, bufferBytes) == 0) {
                *frame += AudioOutput::samplesPerBuffer;
                continue;
            }
            const bool jump = frame.has_value(); // else the first audio of the run
            frame = findFrame(reference, bytes, 0, std::numeric_limits<std::int64_t>::max());
            if (!frame) {
                ++unmatched;
                continue;
            }
            if (jump && seekIndex < seeks.size()) {
                const double startMs = *frame * 1000.0 / rate;
                seekStartError =
                    std::max(seekStartError,
                             std::abs(startMs - static_cast<double>(seeks[seekIndex].targetMs)));
                ++seekIndex;
            }
        }
        if (seekIndex != seeks.size()) {
            state.SkipWithError("not every seek shows in the capture");
        }
    }

    state.counters["buffer_ms"] = bufferMs;
    state.counters["moments"] = offsets.count;
    state.counters["offset_min_ms"] = offsets.low;
    state.counters["offset_max_ms"] = offsets.high;
    state.counters["offset_mean_ms"] = offsets.mean();
    state.counters["after_seek_min_ms"] = afterSeek.low;
    state.counters["after_seek_max_ms"] = afterSeek.high;
    state.counters["after_seek_moments"] = afterSeek.count;
    state.counters["stale_moments"] = stale.count;
    state.counters["stale_longest_ms"] = stale.count ? stale.high : 0;
    state.counters["seek_start_err_ms"] = seekStartError;
    state.counters["unmatched"] = unmatched;
}
BENCHMARK(BM_AudioPositionAccuracy)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

} // namespace audio_position_bench
