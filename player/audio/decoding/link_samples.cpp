#include "player/audio/decoding/link_samples.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace Kyed {

namespace {

constexpr long readBytes = 8192;

// The Ogg library's states, cleared however the count ends.
struct OggReader {
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    explicit OggReader(int serial) {
        ogg_sync_init(&sync);
        ogg_stream_init(&stream, serial);
    }
    ~OggReader() {
        ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }
    OggReader(const OggReader&) = delete;
    OggReader& operator=(const OggReader&) = delete;
};

// The samples of the link's packets from the page at from (its first page of audio when from is
// negative), up to the end of the first page that carries a granule position when firstPage is
// given (which then receives it); the samples of the last packet counted go to lastPacket. Places
// to start decoding go to starts when given, spacing samples apart at least, and the last hole to
// hole.
std::int64_t countSamples(OggVorbis_File& file, int link, ogg_int64_t from, std::int64_t* firstPage,
                          std::int64_t& lastPacket, std::vector<CountedStart>* starts = nullptr,
                          std::int64_t spacing = 0, CountedHole* hole = nullptr) {
    lastPacket = 0;
    if (link < 0 || link >= file.links || file.dataoffsets == nullptr || file.offsets == nullptr ||
        file.callbacks.seek_func == nullptr || file.callbacks.read_func == nullptr) {
        return -1;
    }
    const ogg_int64_t begin = from < 0 ? file.dataoffsets[link] : from;
    // The last link's end is the data's: the decoder keeps its last page's offset there.
    const ogg_int64_t end = link + 1 == file.links ? file.end : file.offsets[link + 1];
    if (begin < 0 || end < begin ||
        file.callbacks.seek_func(file.datasource, begin, SEEK_SET) != 0) {
        return -1;
    }
    OggReader reader(static_cast<int>(file.serialnos[link]));
    vorbis_info* info = &file.vi[link];
    std::int64_t samples = 0;
    long lastBlock = -1;
    // The page a start is being found for: moved to it, the decoder drops the packet that ends on
    // it when it began before it (skip), and the first packet it decodes gives no frame.
    std::optional<CountedStart> pending;
    int skip = 0;
    std::int64_t lastStart = 0;
    ogg_int64_t pageAt = begin;
    std::optional<long> lastNumber;
    std::int64_t lostPages = 0;
    int holes = 0;
    for (ogg_int64_t at = begin; at < end;) {
        char* buffer = ogg_sync_buffer(&reader.sync, readBytes);
        if (buffer == nullptr) {
            return -1;
        }
        const auto wanted = static_cast<std::size_t>(std::min<ogg_int64_t>(readBytes, end - at));
        const std::size_t got = file.callbacks.read_func(buffer, 1, wanted, file.datasource);
        if (got == 0) {
            break;
        }
        ogg_sync_wrote(&reader.sync, static_cast<long>(got));
        at += static_cast<ogg_int64_t>(got);
        ogg_page page;
        for (long found; (found = ogg_sync_pageseek(&reader.sync, &page)) != 0;) {
            const ogg_int64_t offset = pageAt;
            pageAt += found < 0 ? -found : found;
            if (found < 0 || ogg_page_serialno(&page) != reader.stream.serialno) {
                continue;
            }
            ogg_stream_pagein(&reader.stream, &page);
            const long number = ogg_page_pageno(&page);
            if (hole != nullptr && lastNumber && number > *lastNumber + 1) {
                holes += 1;
                lostPages = std::min<std::int64_t>(number - *lastNumber - 1, 1 << 20);
                *hole = {static_cast<std::uint64_t>(offset), 0};
            }
            lastNumber = number;
            // (Moved to the stream's last page, the decoder drops its packets: no place to start.)
            if (starts != nullptr && !pending && lastBlock > 0 && samples - lastStart >= spacing &&
                ogg_page_eos(&page) == 0) {
                pending = CountedStart{static_cast<std::uint64_t>(offset), 0};
                skip = ogg_page_continued(&page) != 0 ? 1 : 0;
            }
            ogg_packet packet;
            for (int out; (out = ogg_stream_packetout(&reader.stream, &packet)) != 0;) {
                if (out < 0) {
                    pending.reset(); // a hole: where the page's packets lie is not known
                    continue;        // the packets after it go on being counted
                }
                const long block = vorbis_packet_blocksize(info, &packet);
                if (pending && skip > 0) {
                    --skip;
                } else if (pending && block > 0 && starts != nullptr) {
                    pending->sample = lastBlock > 0 ? samples + (lastBlock + block) / 4 : samples;
                    starts->push_back(*pending);
                    lastStart = pending->sample;
                    pending.reset();
                }
                if (block <= 0) {
                    continue; // not an audio packet: the decoder drops it
                }
                if (lastBlock > 0) {
                    lastPacket = (lastBlock + block) / 4;
                    samples += lastPacket;
                }
                lastBlock = block;
            }
            // The last page's granule position places the packets after a link's one hole, counted
            // back from it, where the pages lost could hold the samples it counts beyond them
            // (after more holes, what each lost cannot be told: the music plays on as counted).
            const std::int64_t granule = ogg_page_granulepos(&page);
            if (hole != nullptr && ogg_page_eos(&page) != 0 && holes == 1 && granule > samples &&
                granule - samples <= lostPages * 255 * 4096) {
                hole->samples = granule - samples;
                for (CountedStart& start : *starts) {
                    start.sample += start.offset >= hole->offset ? hole->samples : 0;
                }
                samples = granule;
            }
            if (firstPage != nullptr && ogg_page_granulepos(&page) != -1) {
                // A first page that is also the last one has its end cut, not its start.
                *firstPage = ogg_page_eos(&page) != 0 ? -1 : ogg_page_granulepos(&page);
                return samples;
            }
            if (reader.stream.body_fill > maxPacketBytes) {
                ogg_stream_reset(&reader.stream); // a packet no decoder would take: dropped
                pending.reset();
            }
        }
    }
    return firstPage != nullptr ? -1 : samples;
}

} // namespace

std::int64_t linkSamplesFromPackets(OggVorbis_File& file, int link) {
    std::int64_t lastPacket = 0;
    return countSamples(file, link, -1, nullptr, lastPacket);
}

std::int64_t linkSamplesFromPackets(OggVorbis_File& file, int link,
                                    std::vector<CountedStart>& starts, std::int64_t spacing,
                                    CountedHole& hole) {
    std::int64_t lastPacket = 0;
    starts.clear();
    hole = {};
    return countSamples(file, link, -1, nullptr, lastPacket, &starts, spacing, &hole);
}

std::int64_t firstPageSamples(OggVorbis_File& file, int link, std::int64_t& granule) {
    granule = -1;
    std::int64_t lastPacket = 0;
    return countSamples(file, link, -1, &granule, lastPacket);
}

std::int64_t samplesFromPage(OggVorbis_File& file, int link, std::uint64_t offset,
                             std::int64_t& lastPacket) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<ogg_int64_t>::max())) {
        lastPacket = 0;
        return -1;
    }
    return countSamples(file, link, static_cast<ogg_int64_t>(offset), nullptr, lastPacket);
}

} // namespace Kyed
