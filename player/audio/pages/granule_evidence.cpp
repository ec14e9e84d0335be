#include "player/audio/pages/granule_evidence.h"

#include "player/audio/pages/saturating_arithmetic.h"

#include <algorithm>
#include <cstring>

namespace Kyed {

namespace {

bool beginsVorbis(const ogg_page& page) {
    return page.body_len >= 7 && std::memcmp(page.body, "\x01vorbis", 7) == 0;
}

} // namespace

void GranuleEvidence::add(const ogg_page& page, std::uint64_t offset) {
    const auto serial = static_cast<std::uint32_t>(ogg_page_serialno(&page));
    if (ogg_page_bos(&page) != 0 && beginsVorbis(page)) {
        Stream& begun = streams_[serial] = Stream{};
        begun.lastPage = ogg_page_pageno(&page) - 1;
        last_ = nullptr;
    }
    // Pages of one stream mostly follow one another: the last one's stays at hand.
    if (last_ == nullptr || serial != lastSerial_) {
        const auto found = streams_.find(serial);
        last_ = found == streams_.end() ? nullptr : &found->second;
        lastSerial_ = serial;
    }
    if (last_ == nullptr) {
        return;
    }
    Stream& stream = *last_;
    const long number = ogg_page_pageno(&page);
    const std::int64_t lost = std::max<std::int64_t>(0, std::int64_t{number} - stream.lastPage - 1);
    stream.lastPage = number;

    // The packets the page begins and ends: a lacing value below 255 ends a packet, and the next
    // segment begins one (the first segment only when the page does not go on with a packet).
    const int segments = page.header[26];
    const unsigned char* lacing = page.header + 27;
    bool begins = ogg_page_continued(&page) == 0;
    std::int64_t ended = 0;
    long at = 0;
    const std::uint64_t undecodableBefore = stream.found.undecodablePackets;
    for (int i = 0; i < segments; ++i) {
        if (begins && stream.packets++ >= 3 && lacing[i] > 0 && at < page.body_len &&
            (page.body[at] & 1) != 0) {
            ++stream.found.undecodablePackets;
        }
        begins = lacing[i] < 255;
        ended += begins ? 1 : 0;
        at += lacing[i];
    }
    if (stream.found.undecodablePackets != undecodableBefore &&
        stream.found.pagesWithUndecodablePackets.size() < maxPagesTold) {
        stream.found.pagesWithUndecodablePackets.push_back(offset);
    }

    stream.room = saturatingSum(
        stream.room, saturatingSum(lost * pagePackets * packetFrames, ended * packetFrames));
    const std::int64_t granule = ogg_page_granulepos(&page);
    if (ended > 0 && stream.packets > 3) {
        ++stream.pagesEnding;
        stream.pagesSilent += granule == 0 || granule == -1 ? 1 : 0;
    }
    if (!stream.audio) {
        // Packets the decoder drops before the first granule position leave its count of the
        // samples before it short: the stream's first sample cannot be told from them either.
        stream.found.startLost =
            stream.found.startLost || lost > 0 || stream.found.undecodablePackets > 0;
        if (granule != 0 && granule != -1) {
            // The first page of audio: any granule position, the music may start anywhere.
            stream.audio = true;
            stream.believed = granule;
            stream.afterBelieved = offset + std::uint64_t(page.header_len + page.body_len);
            stream.room = 0;
            stream.found.endBelievable = granule > 0;
            stream.found.contradicting += granule > 0 ? 0 : 1;
        }
        return;
    }
    if (granule == -1) {
        return; // no packet ends on the page
    }
    const bool believable = granule >= stream.believed && granule - stream.believed <= stream.room;
    stream.found.endBelievable = believable;
    if (believable) {
        stream.found.lastCount = {stream.afterBelieved, stream.believed};
        stream.afterBelieved = offset + std::uint64_t(page.header_len + page.body_len);
        stream.believed = granule;
        stream.room = 0;
    } else {
        ++stream.found.contradicting;
    }
}

StreamGranules GranuleEvidence::of(std::uint32_t serial, std::uint64_t countedBack) const {
    const auto found = streams_.find(serial);
    if (found == streams_.end()) {
        return StreamGranules{};
    }
    StreamGranules granules = found->second.found;
    granules.pagesCountedBack = countedBack;
    const std::uint64_t silent = found->second.pagesSilent;
    granules.sayNothing = 2 * (silent - std::min(silent, countedBack)) > found->second.pagesEnding;
    return granules;
}

} // namespace Kyed
