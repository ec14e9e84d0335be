// The most samples a second the player takes (Kyed::maxSamplesPerSecond) against what this machine
// decodes: music at the bound, read through the playback path as the read-ahead thread reads it
// (decoded, mixed to the device's channels, converted to its rate), must play at least four times
// faster than real time, so that playback never falls behind. Two kinds of music sit at the bound:
// many channels at 48 kHz (64, decoding and mixing weigh), and few at 768 kHz (4, made by
// changing the rate a 48 kHz file claims; converting them all to 48 kHz weighs as much again). Reported: music time / processor
// time of the slower of the two.

#include "base/direct_file_system.h"
#include "bench/player/music_bench_support.h"
#include "player/audio/samples/playback_format.h"

#include <benchmark/benchmark.h>

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace music_decode_speed_bench {

namespace {

constexpr std::size_t bufferFrames = 8192;

// An Ogg Vorbis file of channels at 48 kHz, seconds long, whose identification header then claims
// rate.
std::string makeMusic(const MusicBench::TemporaryDirectory& dir, int channels, int seconds,
                      std::uint32_t rate) {
    const std::string name = std::to_string(channels) + "x" + std::to_string(rate);
    const std::string wav = dir.file(name + ".wav");
    const std::string ogg = dir.file(name + ".ogg");
    const std::string command = "sox -n -r 48000 -c " + std::to_string(channels) + " -b 16 '" +
                                wav + "' synth " + std::to_string(seconds) +
                                " pinknoise vol 0.3 && oggenc -Q -q 3 -o '" + ogg + "' '" + wav +
                                "' && rm '" + wav + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("could not make the music (sox and oggenc are needed)");
    std::ifstream in(ogg, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first page holds the identification header alone: its rate is at byte 12 of the body.
    const std::size_t headerLength = 27 + static_cast<unsigned char>(bytes.at(26));
    std::size_t bodyLength = 0;
    for (std::size_t i = 27; i < headerLength; ++i)
        bodyLength += static_cast<unsigned char>(bytes.at(i));
    for (int i = 0; i < 4; ++i)
        bytes.at(headerLength + 12 + std::size_t(i)) = static_cast<char>(rate >> (8 * i));
    ogg_page page{};
    page.header = reinterpret_cast<unsigned char*>(bytes.data());
    page.header_len = long(headerLength);
    page.body = page.header + headerLength;
    page.body_len = long(bodyLength);
    ogg_page_checksum_set(&page);
    std::ofstream(ogg, std::ios::binary) << bytes;
    return ogg;
}

// Opens the music and reads it whole through the playback path, buffer by buffer; returns the
// music time over the processor time the reading took.
double realTimeFactor(const std::string& ogg) {
    Kyen::DirectFileSystem files;
    Kyed::MusicSampleSource source =
        Kyed::playbackSamples(Kyed::VorbisDecoder::open(ogg.c_str(), false, files));
    const std::clock_t start = std::clock(); // the reading alone: what playback asks in time
    std::vector<std::int16_t> buffer(bufferFrames * std::size_t(source.channels()));
    std::size_t frames = 0;
    for (std::size_t got; (got = source.read(buffer.data(), bufferFrames)) != 0;)
        frames += got;
    benchmark::DoNotOptimize(buffer.data());
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    return double(frames) / source.rate() / seconds;
}

void BM_MusicAtTheSampleBound(benchmark::State& state) {
    static const MusicBench::TemporaryDirectory dir;
    const int manyChannels = int(Kyed::maxSamplesPerSecond / 48000);
    const int fewChannels = int(Kyed::maxSamplesPerSecond / 768000);
    static const std::string many = makeMusic(dir, manyChannels, 2, 48000);
    static const std::string fast = makeMusic(dir, fewChannels, 16, 768000);
    double manyFactor = 0;
    double fastFactor = 0;
    for (auto _ : state) {
        manyFactor = std::max(manyFactor, realTimeFactor(many));
        fastFactor = std::max(fastFactor, realTimeFactor(fast));
    }
    state.counters["many_channels_real_time_factor"] = manyFactor;
    state.counters["high_rate_real_time_factor"] = fastFactor;
    state.counters["slower_real_time_factor"] = std::min(manyFactor, fastFactor);
}
BENCHMARK(BM_MusicAtTheSampleBound)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

} // namespace music_decode_speed_bench
