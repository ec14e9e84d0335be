#pragma once
// Checks the headers of every Vorbis stream in Ogg data (each link of a chain, and each Vorbis
// stream multiplexed with others) with readVorbisIdentification and readVorbisSetup, before the
// decoder opens the data, following the pages as the decoder's open follows them: a link begins
// with a beginning-of-stream page for each of its streams (the first page of a stream may carry
// any page number); the first of them whose first packet is a Vorbis identification header is the
// link's Vorbis stream (the headers of any other are checked too), and its next two packets, from
// its own pages, are the comment and the setup; a page that begins a stream after the link's first
// pages begins the next link. The packets are put together from the pages with the Ogg library, as
// the decoder puts them together, so both see the same headers even in damaged data.
//
// Data that ordinary tools write is read as they read it, through patches of the decoder's bytes: a
// link that begins again with a serial number used before (files joined with `cat`, every link of
// one number) gets a number of its own, and a stray page (of a stream the link did not begin with,
// or flagged as a stream's first in its middle) is dropped, which is named as damage.
//
// The audio packets of each link's played Vorbis stream are read against its setup
// (VorbisPacketCheck), one in eight: packets that do not fit it (made with another setup) are told
// as packets that cannot be decoded.
//
// What the decoder would read otherwise is refused: a Vorbis stream whose setup does not follow
// whole (a page missing before it, another link or the data's end first), a later link without a
// Vorbis stream, a page of a link's headers that the decoder's search would not reach
// (oggHeaderSearchBytes or more after the page before it). A first page that
// begins no stream is left to the decoder, which reads no header then. Data of more than
// VorbisSetupLimits::links links is refused too: the decoder's open takes stack for each link.
// (The decoder's open gives up on such a later link after it has set up the earlier ones, and
// loses what it set up for them.)

#include "player/audio/pages/granule_evidence.h"
#include "player/audio/pages/ogg_byte_patches.h"
#include "player/audio/pages/ogg_page_findings.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

namespace Kyed {

// The decoder's open looks for each page of a link's headers (up to the page that ends its Vorbis
// stream's setup) among the bytes from where the page before it ended, the first link's first page
// from the data's first byte: a page that begins this many bytes or more after is not found.
constexpr std::uint64_t oggHeaderSearchBytes = 65535;

// A page of a link's Vorbis stream to start decoding from: its offset, and the granule position of
// the last page of the stream before it that carries one. The decoder started at the page stands
// at most two packets (8,192 samples) after that granule position, when the data is as it says.
struct VorbisSeekPoint {
    std::uint64_t offset = 0;
    std::int64_t granuleBefore = 0;
};

// A link as the decoder's open finds it: the offset of its first page (0 for the first link,
// whatever bytes come before its page) and the serial number of its Vorbis stream; and, for seeks
// in data that is not whole, pages of the stream to start decoding from, in order, about
// VorbisSeekPoint spacing bytes apart.
struct VorbisLink {
    static constexpr std::uint64_t seekPointSpacing = 4096;

    std::uint64_t offset = 0;
    std::uint32_t serial = 0;
    // Where the decoder's move to a byte starts the link: its first page, or, in a link of several
    // streams, the first page after the pages that begin them. (Moved to a byte before a page that
    // begins another stream than its Vorbis one, the decoder takes that page for the next link's
    // start, drops its scratch state and counts the link's first sample as the music's end.)
    std::uint64_t start = 0;
    std::vector<VorbisSeekPoint> seekPoints;
    // What the pages of its Vorbis stream show of its samples (not compared: evidence, not place).
    StreamGranules granules;
    // A link before it that cannot be decoded (its pages came after the link before had ended,
    // without the pages that begin its stream, and were dropped): its samples as its granule
    // positions give them where they agree (-1 where they do not), and its bytes. It keeps its
    // time as silence.
    struct LostLink {
        std::int64_t samples = 0;
        std::uint64_t bytes = 0;
    };
    LostLink lostBefore;

    bool operator==(const VorbisLink& other) const {
        return offset == other.offset && serial == other.serial;
    }
};

// Reads the data once, its headers checked and its pages walked together: throws
// std::runtime_error with the text of the first damage found ("vorbis: ..."), else tells whether
// the pages are whole (oggPagesAreWhole) and no stray page was dropped. The links found go to
// links, what the walk finds wrong to findings, and the bytes the decoder must read otherwise than
// the data holds them to patches, when given; the check has read the data so patched.
bool checkVorbisData(const char* bytes, std::size_t size, std::vector<VorbisLink>* links = nullptr,
                     OggPageFindings* findings = nullptr, OggBytePatches* patches = nullptr);
// Reads the stream to its end; the caller moves it back where it wants.
bool checkVorbisData(std::istream& stream, std::vector<VorbisLink>* links = nullptr,
                     OggPageFindings* findings = nullptr, OggBytePatches* patches = nullptr);

} // namespace Kyed
