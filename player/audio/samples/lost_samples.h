#pragma once

#include "player/audio/decoding/vorbis_decoder.h"

#include <cstdint>

namespace Kyed {

// Tells from the decoder's reads where the music's own time, as its pages' granule positions give
// it, leaves the time of the samples played: how many samples were lost where pages went missing
// (silence of their length takes their place) and how many came too much where pages came again
// or out of their order (they are dropped).
//
// The decoder's count of samples is set again from the granule position of each page it decodes.
// A granule position is evidence, not an order: the count's distance from the samples played is
// believed only after the decoder skipped a hole or a page it found damaged, and never as more than
// the page numbers it went past since could hold (a page's worth each, the lost ones among them).
// A jump where nothing was skipped is a granule position that contradicts the pages around it: the
// frames play where they stand.
class LostSamples {
public:
    // After a seek: what went before counts no more.
    void restart() { afterHole_ = false; }
    // A read of the decoder gave link, and the count of its first frame lies jump samples beyond
    // the samples played and held so far; room is the most samples silence may take (those left to
    // the music's end). Returns the samples lost before the read's frames (silence to put before
    // the frames held since the hole), or as a negative number the samples that came too much since
    // the hole (to drop from the frames held and the read's own).
    std::int64_t afterRead(const VorbisDecoder::ReadLink& link, std::int64_t jump,
                           std::int64_t room);
    // Whether the reads since a hole wait for the evidence of how far it reached.
    bool afterHole() const { return afterHole_; }

private:
    bool afterHole_ = false;
    std::int64_t pagesPassed_ = 0; // since the hole
};

} // namespace Kyed
