#pragma once

#include <string>

namespace Kyed {

// What a walk over Ogg data's pages found wrong with it (see oggPagesAreWhole), to be told to the
// user: the music plays all the same, with silence where pages are lost and nothing after a cut.
struct OggPageFindings {
    // Bytes that are no page: a page whose checksum fails, or bytes before, between or after pages.
    bool strayBytes = false;
    // A page of a stream missing or out of its place (its page number jumps).
    bool pagesLost = false;
    // The last page does not end its stream, or a link of a chain ends before its Vorbis stream:
    // the data is cut off, inside a page or after one.
    bool cutShort = false;
    // Pages of a Vorbis stream whose granule positions contradict the pages before them
    // (StreamGranules).
    bool granulesContradict = false;
    // A Vorbis stream most of whose pages carry no usable granule position (StreamGranules::
    // sayNothing): timed by its samples.
    bool granulesSayNothing = false;
    // Audio packets of whole pages that the decoder cannot decode, and drops, or that do not fit
    // their stream's setup (VorbisPacketCheck), which it plays as near silence.
    bool packetsUndecodable = false;
    // Pages of a stream that has not begun, or flagged as a stream's first in its middle: dropped.
    bool strayPagesDropped = false;

    // "damaged music: " and what was found ("pages lost or out of order", "bytes that are not Ogg
    // pages", "cut short", "sample numbers that contradict the pages around them", "no sample numbers:
    // timed by its samples", "packets that
    // cannot be decoded", the first two as one when both were found); "" when nothing was found.
    std::string damage() const;
};

} // namespace Kyed
