// The cost of playing a link of another rate and channel count: a minute of 22.05 kHz mono music
// read through Kyed::MusicSampleSource converted to 44.1 kHz stereo (as the device opened for an
// earlier 44.1 kHz stereo link plays it), against the same music read at its own format (passed
// through as decoded), alternately in the same process. Reported: converted time / passed-through
// time, and the converted reading's processor time as a share of the music's own time (what the
// audio callback spends of each second it plays).

#include "base/direct_file_system.h"
#include "bench/player/music_bench_support.h"
#include "player/audio/samples/music_sample_source.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace music_conversion_bench {

namespace {

constexpr int seconds = 60;
constexpr std::size_t bufferFrames = 8192; // one device buffer

const std::string& musicFile() {
    static const MusicBench::TemporaryDirectory dir;
    static const std::string path = [] {
        const std::string wav = dir.file("mono.wav");
        const std::string ogg = dir.file("mono.ogg");
        const std::string command = "sox -n -r 22050 -c 1 -b 16 '" + wav + "' synth " +
                                    std::to_string(seconds) +
                                    " sine 100-6000 vol 0.5 && oggenc -Q -q 4 -s 4243 -o '" + ogg +
                                    "' '" + wav + "' && rm '" + wav + "'";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("could not make the music (sox and oggenc are needed)");
        }
        return ogg;
    }();
    return path;
}

// Reads the whole music as the audio callback does, buffer by buffer; returns the frames read.
std::size_t readAll(int rate, int channels) {
    Kyen::DirectFileSystem files;
    Kyed::MusicSampleSource source(Kyed::VorbisDecoder::open(musicFile().c_str(), false, files),
                                   rate, channels);
    std::vector<std::int16_t> buffer(bufferFrames * static_cast<std::size_t>(channels));
    std::size_t total = 0;
    for (std::size_t got; (got = source.read(buffer.data(), bufferFrames)) != 0;) {
        total += got;
        source.positionMs();
    }
    benchmark::DoNotOptimize(buffer.data());
    return total;
}

double processSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Alternating rounds; each figure is the sum over rounds, so one slow round weighs little.
void BM_MusicConversionCostRatio(benchmark::State& state) {
    double converted = 0;
    double passed = 0;
    int rounds = 0;
    for (auto _ : state) {
        double start = processSeconds();
        const std::size_t convertedFrames = readAll(44100, 2);
        converted += processSeconds() - start;
        start = processSeconds();
        const std::size_t passedFrames = readAll(22050, 1);
        passed += processSeconds() - start;
        ++rounds;
        if (passedFrames != std::size_t(seconds) * 22050 ||
            convertedFrames < passedFrames * 2 - 64 || convertedFrames > passedFrames * 2 + 64) {
            state.SkipWithError("the music's length is not kept");
            return;
        }
    }
    state.counters["converted_over_passed"] = converted / passed;
    state.counters["converted_share_of_real_time"] = converted / rounds / seconds;
}
BENCHMARK(BM_MusicConversionCostRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

} // namespace music_conversion_bench
