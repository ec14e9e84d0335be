// Seeks in music that is not whole Ogg pages one after the other: a music file of some 16 MB
// (five and a half minutes of noise at oggenc's highest quality) with seven bytes before its first
// page, as a tag or a bad copy leaves them. The decoder seeks such data by decoding from a page
// the walk over the pages found before the sample; the figure is the slowest of 40 seeks to times
// spread over the music (forwards and backwards, in a fixed order), in processor time of the
// calling thread: the cost on one core, whatever else the machine runs.

#include "base/direct_file_system.h"
#include "bench/player/music_bench_support.h"
#include "player/audio/decoding/vorbis_decoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace music_damaged_seek_bench {

namespace {

const std::string& damagedMusic() {
    static const MusicBench::TemporaryDirectory dir;
    static const std::string path = [] {
        const std::string wav = dir.file("long.wav");
        const std::string ogg = dir.file("long.ogg");
        const std::string command =
            "sox -n -r 44100 -c 2 -b 16 '" + wav +
            "' synth 330 whitenoise vol 0.5 && oggenc -Q -q 10 -s 4242 -o '" + ogg + "' '" + wav +
            "' && rm '" + wav + "'";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("could not make the music (sox and oggenc are needed)");
        }
        std::ifstream in(ogg, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::string damaged = dir.file("damaged.ogg");
        std::ofstream(damaged, std::ios::binary) << "ID3junk" << bytes;
        return damaged;
    }();
    return path;
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_DamagedMusicSeek(benchmark::State& state) {
    Kyen::DirectFileSystem files;
    Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(damagedMusic().c_str(), true, files);
    if (decoder.damage().empty() || decoder.lengthMs() < 300000) {
        state.SkipWithError("the music is not the damaged five and a half minutes");
        return;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint64_t> times(0, decoder.lengthMs() - 1);
    double slowest = 0;
    char samples[4096];
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i) {
            const std::uint64_t ms = times(random);
            const double start = threadSeconds();
            decoder.seekMs(ms);
            decoder.read(samples, sizeof samples);
            slowest = std::max(slowest, threadSeconds() - start);
        }
    }
    state.counters["slowest_seek_ms"] = slowest * 1000;
    state.counters["music_megabytes"] =
        static_cast<double>(std::filesystem::file_size(damagedMusic())) / 1e6;
}
BENCHMARK(BM_DamagedMusicSeek)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace music_damaged_seek_bench
