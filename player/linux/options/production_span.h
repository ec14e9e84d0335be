#pragma once
// The part of the production a run plays or captures, as "--from" and "--to" ask.

#include "player/linux/options/options.h"

#include <cstdint>

struct ProductionSpan {
    std::uint64_t fromMs = 0;
    std::uint64_t toMs = 0; // after fromMs

    // Whether a play at ms has reached the part's end: a frame at toMs or later is not the
    // part's (the next part starts there).
    bool endReachedAt(std::uint64_t ms) const { return ms >= toMs; }
};

// The options' part of a production lengthMs long that a play takes: from "--from", to "--to" or
// lengthMs - 1 (the last time a play reaches, which ends it), whichever comes first. Throws
// StartupFailure with the message for the user when a "--from" was given that leaves nothing to
// play ("--from 500 leaves nothing to play: the production ends at 132").
ProductionSpan playSpan(const PlayerOptions& options, std::uint64_t lengthMs);

// The part that a capture takes: as playSpan, to "--to" or lengthMs, the same end said when
// nothing is left to capture; throws StartupFailure too when the part is shorter than one frame at
// the capture's rate ("the 0.001 s to capture (131.999 to 132) is shorter than one frame at 60
// frames a second": a frame would last longer than the part, and its sound track as long).
ProductionSpan captureSpan(const PlayerOptions& options, std::uint64_t lengthMs);
