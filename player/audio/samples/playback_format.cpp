/*
 * Settles what the device is asked to play and builds the source that delivers it. playbackSamples
 * checks the load first, so music that is too heavy throws before a format is chosen or a source
 * made; playbackFormat then maps any rate and channel count to a usable pair without failing.
 */
#include "player/audio/samples/playback_format.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Kyed {

PlaybackFormat playbackFormat(std::int64_t rate, std::uint32_t channels, SevenChannels seven) {
    PlaybackFormat format;
    // For example, 22050 divides by 11025 and becomes 44100, while 32000 leaves 9950 and becomes
    // 48000, as does a rate of zero or less.
    if (rate == 44100 || rate == 48000)
        format.rate = static_cast<int>(rate);
    else
        format.rate = rate > 0 && rate % 11025 == 0 ? 44100 : 48000;
    format.channels = channels >= 1 && channels <= MusicSampleSource::maxChannels
                          ? static_cast<int>(channels)
                          : 2;
    if (format.channels == 7 && seven == SevenChannels::onEight)
        format.channels = 8;
    return format;
}

MusicSampleSource playbackSamples(VorbisDecoder decoder, SevenChannels seven) {
    const std::int64_t samples = decoder.mostSamplesPerSecond();
    if (samples > maxSamplesPerSecond) {
        throw std::runtime_error("music too heavy: " + std::to_string(samples) +
                                 " samples a second, at most " +
                                 std::to_string(maxSamplesPerSecond));
    }
    const PlaybackFormat format = playbackFormat(decoder.rate(), decoder.channels(), seven);
    return MusicSampleSource(std::move(decoder), format.rate, format.channels);
}

} // namespace Kyed
