#pragma once

#include <tremor/ivorbisfile.h>

#include <cstdint>

namespace Kyed {

// The samples the audio packets of a link of an open decoder hold, counted from the packets' block
// sizes as the decoder counts them (each packet after the first gives a quarter of its block and
// of the one before), with no packet decoded: the link's length when its last granule position
// cannot be believed. Reads the link's bytes through the decoder's data source, which it leaves
// elsewhere: the caller moves the decoder afterwards (ov_raw_seek). Holes are passed over; a packet
// that outgrows maxPacketBytes is dropped, so memory stays bounded whatever the data. -1 when the
// data cannot be read.
std::int64_t linkSamplesFromPackets(OggVorbis_File& file, int link);

constexpr long maxPacketBytes = 4 << 20;

} // namespace Kyed
