#pragma once

#include <tremor/ivorbisfile.h>

#include <cstdint>
#include <vector>

namespace Kyed {

// A place to start decoding a link whose pages carry no sample numbers: the page at offset, and
// the samples into the link (counted as below) at which the decoder, moved to that page, gives its
// first frame. (The first packet that begins on the page gives none: its overlap needs the packet
// before it.)
struct CountedStart {
    std::uint64_t offset = 0;
    std::int64_t sample = 0;
};

// The last hole in a link whose pages carry no sample numbers: the page after it, and the samples
// it lost as the link's last granule position tells them (0 where it cannot tell them: beside
// another hole, or where the granule position contradicts the packets).
struct CountedHole {
    std::uint64_t offset = 0;
    std::int64_t samples = 0;
};

// The samples the audio packets of a link of an open decoder hold, counted from the packets' block
// sizes as the decoder counts them (each packet after the first gives a quarter of its block and
// of the one before), with no packet decoded: the link's length when its last granule position
// cannot be believed. Reads the link's bytes through the decoder's data source, which it leaves
// elsewhere: the caller moves the decoder afterwards (ov_raw_seek). Holes are passed over; a packet
// that outgrows maxPacketBytes is dropped, so memory stays bounded whatever the data. -1 when the
// data cannot be read.
std::int64_t linkSamplesFromPackets(OggVorbis_File& file, int link);
// The same, recording in starts a place to start decoding at least every spacing samples (none
// where a hole or a dropped packet lies between the page and its first packet counted), so that a
// start far into such a link decodes no more than spacing samples and a packet before it; and its
// last hole, whose samples the places after it and the count returned include where told.
std::int64_t linkSamplesFromPackets(OggVorbis_File& file, int link,
                                    std::vector<CountedStart>& starts, std::int64_t spacing,
                                    CountedHole& hole);

// The samples the packets of the link's first page of audio hold (counted as above), and that
// page's granule position in granule (-1 when the data cannot be read, no page carries one or the
// page also ends the stream, whose samples beyond its granule position are cut at its end).
// Where the granule position is the smaller, the difference is to be dropped from the link's start.
std::int64_t firstPageSamples(OggVorbis_File& file, int link, std::int64_t& granule);

// The samples the link's packets from the page at offset to the link's end hold (counted as above:
// the first packet that begins at the page gives none), and those of the last packet in
// lastPacket. -1 when the data cannot be read.
std::int64_t samplesFromPage(OggVorbis_File& file, int link, std::uint64_t offset,
                             std::int64_t& lastPacket);

constexpr long maxPacketBytes = 4 << 20;

} // namespace Kyed
