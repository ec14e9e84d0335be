#pragma once

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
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

// Gathers StreamGranules for every Vorbis stream from the pages of Ogg data, given in order (the
// page walk's visitor). Streams are told by their beginning page, so the streams tracked are no
// more than the beginning pages the walk lets through. Allocates nothing per page but the offset of
// a page with packets the decoder drops.
class GranuleEvidence {
public:
    // The most samples one packet gives: half the longest block Vorbis allows.
    static constexpr std::int64_t packetFrames = 4096;
    // The most packets one page can end (its lacing values).
    static constexpr std::int64_t pagePackets = 255;
    // The most pages with undecodable packets a stream's evidence tells of (8 MB of offsets).
    static constexpr std::size_t maxPagesTold = 1 << 20;

    // The page and the offset of its first byte in the data.
    void add(const ogg_page& page, std::uint64_t offset = 0);
    // What the pages of the stream of the serial showed, countedBack of its pages read with a
    // granule position counted back (StreamGranules::pagesCountedBack); nothing found for a stream
    // not seen.
    StreamGranules of(std::uint32_t serial, std::uint64_t countedBack = 0) const;

private:
    struct Stream {
        StreamGranules found;
        long lastPage = 0;
        std::uint64_t packets = 0;       // begun so far, the three headers first
        bool audio = false;              // a page of audio with a granule position was seen
        std::int64_t believed = 0;       // the last granule position believed
        std::int64_t room = 0;           // the samples the pages since it could hold
        std::uint64_t afterBelieved = 0; // the offset of the page after its page
        std::uint64_t pagesEnding = 0;   // pages of audio that end packets
        std::uint64_t pagesSilent = 0;   // of those, the ones whose granule position is 0 or -1
    };

    std::unordered_map<std::uint32_t, Stream> streams_;
    Stream* last_ = nullptr; // of the last page's stream (the map's elements stay where they are)
    std::uint32_t lastSerial_ = 0;
};

} // namespace Kyed
