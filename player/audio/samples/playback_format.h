#pragma once

#include "player/audio/decoding/vorbis_decoder.h"
#include "player/audio/samples/music_sample_source.h"

#include <cstdint>

namespace Kyed {

// The format a music output's device plays music in, chosen from the music's first link.
//
// Music at 44.1 or 48 kHz plays at its own rate. Any other rate plays converted to 44.1 kHz (its
// multiples and fractions: 11025, 22050, 88200 ...) or else 48 kHz: a device buffer of 8192
// frames then lasts at most 186 ms, so nothing that waits for the device (opening, a seek, the
// device's close at exit) waits long, whatever the music's rate (a buffer of 1 Hz music lasts
// over two hours). Music of 1 to 8 channels plays on as many; more channels (which have no
// speaker order) are mixed down to stereo.
struct PlaybackFormat {
    int rate = 0;
    int channels = 0;

    bool operator==(const PlaybackFormat& other) const {
        return rate == other.rate && channels == other.channels;
    }
};

// The most samples a second (a link's rate times its channels) that the player takes: music this
// machine decodes and converts at least four times faster than it plays (see the music
// decode-speed benchmark), so playback never falls behind the decoder, with room to spare for
// the picture.
// Four channels at 768 kHz, 64 at 48 kHz (at 768 kHz, converting to the device's rate costs
// three times the decoding).
constexpr std::int64_t maxSamplesPerSecond = 3072000;

// Whether an output has a layout for seven channels: PortAudio's Windows host names the speakers
// of every count up to eight but seven, so seven-channel music plays there on eight (7.1, its rear
// centre on both rear speakers).
enum class SevenChannels { layout, onEight };

PlaybackFormat playbackFormat(std::int64_t rate, std::uint32_t channels,
                              SevenChannels seven = SevenChannels::layout);

// The music's samples in its playback format (of its first link). Throws std::runtime_error
// "music too heavy: N samples a second, at most M" when a link asks more than
// maxSamplesPerSecond, and what MusicSampleSource throws.
MusicSampleSource playbackSamples(VorbisDecoder decoder,
                                  SevenChannels seven = SevenChannels::layout);

} // namespace Kyed
