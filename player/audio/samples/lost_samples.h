#pragma once

#include "player/audio/decoding/vorbis_decoder.h"

#include <cstdint>

namespace Kyed {

// Tells from the decoder's reads how many samples were lost where pages went missing, so that
// silence of their length can take their place.
//
// The decoder's count of samples is set again from the granule position of each page it decodes,
// so after lost pages it jumps by the samples lost. A granule position is evidence, not an order:
// a jump counts as lost samples only after the decoder skipped a hole, and never as more than the
// page numbers it went past since could hold (a page's worth each, the lost ones among them). A
// jump where nothing was skipped is a granule position that contradicts the pages around it: the
// frames play where they stand, and no silence goes in.
class LostSamples {
public:
    // After a seek: what went before counts no more.
    void restart() { afterHole_ = false; }
    // A read of the decoder gave link, and its count jumped by jump beyond the frames read; room is
    // the most samples silence may take (those left to the music's end). Returns the samples lost
    // before the read's frames.
    std::int64_t afterRead(const VorbisDecoder::ReadLink& link, std::int64_t jump,
                           std::int64_t room);

private:
    bool afterHole_ = false;
    std::int64_t pagesPassed_ = 0; // since the hole
};

} // namespace Kyed
