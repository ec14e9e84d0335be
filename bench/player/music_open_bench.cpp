// The cost of the checks an open of music makes, on the sample production's music (music.ogg of
// data.ky, read from memory): Kyed::VorbisDecoder::open, which walks the pages with their headers
// checked as the decoder reads them, searches the pages for pages hidden inside them and compares
// the decoder's links with the walk's, against the same open with a plain walk over the pages (the
// Ogg library's page finder, the first stream's headers checked) beside the decoder's open. The two run alternately, so that clock and cache drift affect
// them alike; the ratio is checked time / plain time, in processor time (the work is the calling
// thread's alone, and a busy machine disturbs that least).

#include "base/archive.h"
#include "base/file_system.h"
#include "player/audio/decoding/vorbis_data_sources.h"
#include "player/audio/decoding/vorbis_decoder.h"
#include "player/audio/pages/vorbis_setup_check.h"
#include "tests/support/build_paths.h"

#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace music_open_bench {

namespace {

constexpr const char* musicName = "music.ogg";

// The headers of the first stream, put together from its pages and checked as the player checked
// them before it followed the pages as the decoder does.
class PlainHeaderCheck {
public:
    PlainHeaderCheck() { ogg_stream_init(&stream_, 0); }
    ~PlainHeaderCheck() { ogg_stream_clear(&stream_); }
    PlainHeaderCheck(const PlainHeaderCheck&) = delete;
    PlainHeaderCheck& operator=(const PlainHeaderCheck&) = delete;

    void add(ogg_page& page) {
        if (packets_ == 0 && ogg_page_bos(&page) != 0) {
            ogg_stream_reset_serialno(&stream_, ogg_page_serialno(&page));
        }
        if (packets_ == 3 || ogg_stream_pagein(&stream_, &page) != 0) {
            return;
        }
        ogg_packet packet;
        while (packets_ < 3 && ogg_stream_packetout(&stream_, &packet) == 1) {
            const auto size = static_cast<std::size_t>(packet.bytes);
            if (packets_ == 0) {
                channels_ = Kyed::readVorbisIdentification(packet.packet, size)->channels;
            } else if (packets_ == 2) {
                Kyed::readVorbisSetup(packet.packet, size, channels_);
            }
            ++packets_;
        }
    }

private:
    ogg_stream_state stream_{};
    int packets_ = 0;
    int channels_ = 0;
};

// Whether the bytes are whole pages one after the other, found by the Ogg library alone in reads
// of the size the checked walk reads, the headers checked on the way.
bool plainPageWalk(const std::vector<char>& bytes) {
    constexpr std::size_t readBytes = 64 * 1024;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    PlainHeaderCheck headers;
    bool whole = true;
    for (std::size_t offset = 0; offset < bytes.size(); offset += readBytes) {
        const std::size_t chunk = std::min(readBytes, bytes.size() - offset);
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(chunk));
        std::memcpy(buffer, bytes.data() + offset, chunk);
        ogg_sync_wrote(&sync, static_cast<long>(chunk));
        ogg_page page;
        for (long found; (found = ogg_sync_pageseek(&sync, &page)) != 0;) {
            whole = whole && found > 0;
            if (found > 0) {
                headers.add(page);
            }
        }
    }
    whole = whole && sync.fill == sync.returned;
    ogg_sync_clear(&sync);
    return whole;
}

// The music read, walked and opened by the decoder, with none of the checks; its length in ms.
std::int64_t openPlain(Kyen::FileSystem& files) {
    auto source = std::make_unique<Kyed::VorbisSources::MemorySource>();
    source->buffer = ::readFile(musicName, files);
    if (!source->buffer || !plainPageWalk(*source->buffer)) {
        throw std::runtime_error("the sample's music is not whole");
    }
    const ov_callbacks callbacks = {
        Kyed::VorbisSources::memoryRead, Kyed::VorbisSources::memorySeek,
        Kyed::VorbisSources::memoryClose, Kyed::VorbisSources::memoryTell};
    OggVorbis_File file;
    if (ov_open_callbacks(source.get(), &file, nullptr, 0, callbacks) != 0) {
        throw std::runtime_error("the sample's music does not open");
    }
    source.release(); // closed by ov_clear
    const std::int64_t length = ov_time_total(&file, -1);
    ov_clear(&file);
    return length;
}

std::int64_t openChecked(Kyen::FileSystem& files) {
    return static_cast<std::int64_t>(Kyed::VorbisDecoder::open(musicName, true, files).lengthMs());
}

void BM_MusicOpenCostRatio(benchmark::State& state) {
    Kyar::Archive data((std::string(KyBuildPaths::dataDir) + "/data.ky").c_str());
    std::clock_t plain = 0;
    std::clock_t checked = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        const std::int64_t plainLength = openPlain(data);
        plain += std::clock() - start;
        start = std::clock();
        const std::int64_t checkedLength = openChecked(data);
        checked += std::clock() - start;
        if (plainLength != checkedLength) {
            state.SkipWithError("the opens disagree on the length");
            return;
        }
    }
    state.counters["checked_over_plain"] =
        static_cast<double>(checked) / static_cast<double>(plain);
}
BENCHMARK(BM_MusicOpenCostRatio)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

} // namespace music_open_bench
