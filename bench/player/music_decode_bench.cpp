// The cost of decoding music through Kyed::VorbisDecoder (streamed from a file and from memory)
// against a plain ov_read loop over the same file, in the same process. The ratio benchmark runs
// the three alternately, so that clock and cache drift affect them alike, and reports
// decoder time / plain time.

#include "base/direct_file_system.h"
#include "bench/player/music_bench_support.h"
#include "player/audio/decoding/vorbis_decoder.h"

#include <benchmark/benchmark.h>
#include <tremor/ivorbisfile.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace music_decode_bench {

namespace {

constexpr int chunkBytes = 32768; // one device buffer of stereo 16-bit samples

const std::string& musicFile() {
    static const MusicBench::TemporaryDirectory dir;
    static const std::string path = MusicBench::makeSweep(dir, 60, "decode");
    return path;
}

std::size_t decodePlain(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error("cannot open the music");
    }
    OggVorbis_File vorbisFile;
    if (ov_open(file, &vorbisFile, nullptr, 0) != 0) {
        std::fclose(file);
        throw std::runtime_error("cannot decode the music");
    }
    std::vector<char> buffer(chunkBytes);
    std::size_t total = 0;
    int section = 0;
    for (;;) {
        const long got = ov_read(&vorbisFile, buffer.data(), chunkBytes, &section);
        if (got == 0) {
            break;
        }
        if (got > 0) {
            total += static_cast<std::size_t>(got);
        }
    }
    ov_clear(&vorbisFile); // closes the file
    benchmark::DoNotOptimize(buffer.data());
    return total;
}

std::size_t decodeWithDecoder(const std::string& path, bool inMemory) {
    Kyen::DirectFileSystem files;
    Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(path.c_str(), inMemory, files);
    std::vector<char> buffer(chunkBytes);
    std::size_t total = 0;
    for (;;) {
        // Filled the way the audio callback fills a device buffer.
        int filled = 0;
        while (filled < chunkBytes) {
            const int got = decoder.read(buffer.data() + filled, chunkBytes - filled);
            if (got == 0) {
                break;
            }
            decoder.positionMs();
            filled += got;
        }
        total += static_cast<std::size_t>(filled);
        if (filled < chunkBytes) {
            break;
        }
    }
    benchmark::DoNotOptimize(buffer.data());
    return total;
}

void setBytes(benchmark::State& state, std::size_t bytesPerRun) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesPerRun));
}

void BM_DecodePlainOvRead(benchmark::State& state) {
    const std::string& path = musicFile();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = decodePlain(path);
    }
    setBytes(state, bytes);
}
BENCHMARK(BM_DecodePlainOvRead)->Unit(benchmark::kMillisecond);

void BM_DecodeVorbisDecoderStreamed(benchmark::State& state) {
    const std::string& path = musicFile();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = decodeWithDecoder(path, false);
    }
    setBytes(state, bytes);
}
BENCHMARK(BM_DecodeVorbisDecoderStreamed)->Unit(benchmark::kMillisecond);

void BM_DecodeVorbisDecoderMemory(benchmark::State& state) {
    const std::string& path = musicFile();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = decodeWithDecoder(path, true);
    }
    setBytes(state, bytes);
}
BENCHMARK(BM_DecodeVorbisDecoderMemory)->Unit(benchmark::kMillisecond);

// Alternating rounds; each figure is the sum over rounds, so one slow round weighs little.
void BM_DecodeCostRatio(benchmark::State& state) {
    const std::string& path = musicFile();
    using Clock = std::chrono::steady_clock;
    Clock::duration plain{}, streamed{}, memory{};
    for (auto _ : state) {
        auto start = Clock::now();
        const std::size_t plainBytes = decodePlain(path);
        plain += Clock::now() - start;
        start = Clock::now();
        const std::size_t streamedBytes = decodeWithDecoder(path, false);
        streamed += Clock::now() - start;
        start = Clock::now();
        const std::size_t memoryBytes = decodeWithDecoder(path, true);
        memory += Clock::now() - start;
        if (streamedBytes != plainBytes || memoryBytes != plainBytes) {
            state.SkipWithError("the decoders disagree on the length");
            return;
        }
    }
    state.counters["streamed_ratio"] =
        std::chrono::duration<double>(streamed) / std::chrono::duration<double>(plain);
    state.counters["memory_ratio"] =
        std::chrono::duration<double>(memory) / std::chrono::duration<double>(plain);
}
BENCHMARK(BM_DecodeCostRatio)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

} // namespace music_decode_bench
