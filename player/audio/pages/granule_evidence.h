#pragma once

#include "player/audio/pages/saturating_arithmetic.h"

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Kyed {

// What the pages of one Vorbis stream show of its samples against the granule positions they
// claim. A granule position is evidence, not an order: it is held against the page numbers and the
// packets of the pages before it.
struct StreamGranules {
    // Pages were lost before the first page of audio, or it or a page before it begins packets the
    // decoder drops: where the stream's first sample lies cannot be told (the first granule
    // position found counts the lost samples too, and the packets kept hold fewer than it).
    bool startLost = false;
    // Whether the last granule position agrees with the pages before it; when it does not, the
    // stream's length is what its packets hold.
    bool endBelievable = true;
    // Where to count the packets of the stream's end from: the page after the page of the granule
    // position believed before the last one, and that granule position (-1 when there is none).
    struct CountFrom {
        std::uint64_t offset = 0;
        std::int64_t granule = -1;
    };
    CountFrom lastCount;
    // Most of the stream's pages that end packets carry no usable sample number (0 or -1 where a
    // packet ends, past its headers): its time is the samples its packets decode to, counted from
    // its first, as a decoder that ignores granule positions plays it.
    bool sayNothing = false;
    // Granule positions that contradict the pages before them: below the last one believed, or
    // beyond what the pages since could hold.
    std::uint64_t contradicting = 0;
    // Pages without a granule position (-1) that the decoder reads with one counted back from the
    // next page whose granule position agrees (the data's bytes patched): they tell their place.
    std::uint64_t pagesCountedBack = 0;
    // Audio packets the decoder drops: one that begins as a header does (its first bit set).
    std::uint64_t undecodablePackets = 0;
    // The offsets of the pages that begin such packets, in order (GranuleEvidence::maxPagesTold at
    // the most): the decoder's count of samples after them is not the samples it gives.
    std::vector<std::uint64_t> pagesWithUndecodablePackets;
};

// A granule position believed and the samples the pages since it could hold: a later one agrees
// with it when it lies no lower and no further on than that. The stream's evidence, its seek
// points and the links lost before a link hold their granule positions so.
struct GranuleRoom {
    // The most samples one packet gives: half the longest block Vorbis allows.
    static constexpr std::int64_t packetFrames = 4096;
    // The most packets one page can end (its lacing values).
    static constexpr std::int64_t pagePackets = 255;

    std::int64_t granule = 0;
    std::int64_t room = 0;

    // Pages passed since: the pages lost (a page's worth each) and the packets ended.
    void pass(std::int64_t lostPages, std::int64_t packetsEnded) {
        const std::int64_t packets =
            saturatingSum(saturatingScaled(lostPages, pagePackets, 1), packetsEnded);
        room = saturatingSum(room, saturatingScaled(packets, packetFrames, 1));
    }
    bool agrees(std::int64_t later) const {
        return later >= granule && saturatingDifference(later, granule) <= room;
    }
    void believe(std::int64_t later) {
        granule = later;
        room = 0;
    }
};

// Gathers StreamGranules from the pages of one Vorbis stream, given in order from the page that
// begins it, and tells how each page's number follows the one before. Allocates nothing per page
// but the offset of a page with packets the decoder drops.
class GranuleEvidence {
public:
    static constexpr std::int64_t packetFrames = GranuleRoom::packetFrames;
    // The most pages with undecodable packets a stream's evidence tells of (8 MB of offsets).
    static constexpr std::size_t maxPagesTold = 1 << 20;

    // The page and the offset of its first byte in the data.
    void add(const ogg_page& page, std::uint64_t offset = 0);
    // The page numbers missing before the last page added, and whether it is the next page after
    // the one before it.
    std::int64_t lostBefore() const { return lost_; }
    bool follows() const { return follows_; }
    // What the pages showed, countedBack of them read with a granule position counted back
    // (StreamGranules::pagesCountedBack).
    StreamGranules found(std::uint64_t countedBack = 0) const;

private:
    StreamGranules found_;
    std::optional<long> lastPage_;
    std::int64_t lost_ = 0;
    bool follows_ = false;
    std::uint64_t packets_ = 0; // begun so far, the three headers first
    // The last granule position believed, once a page of audio carried one.
    std::optional<GranuleRoom> believed_;
    std::uint64_t afterBelieved_ = 0; // the offset of the page after its page
    std::uint64_t pagesEnding_ = 0;   // pages of audio that end packets
    std::uint64_t pagesSilent_ = 0;   // of those, the ones whose granule position is 0 or -1
};

} // namespace Kyed
