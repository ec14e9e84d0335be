#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Kyed {

// The speakers music channels are meant for.
enum class Speaker : std::uint8_t {
    frontLeft,
    centre,
    frontRight,
    sideLeft,
    sideRight,
    rearLeft,
    rearCentre,
    rearRight,
    lowFrequency,
};
constexpr std::size_t speakerCount = 9;

// The speakers of 1 to 8 channels in the Vorbis channel order: 1 centre (mono); 2 FL FR; 3 FL C FR;
// 4 FL FR RL RR; 5 FL C FR RL RR; 6 FL C FR RL RR LFE; 7 FL C FR SL SR RC LFE; 8 FL C FR SL SR RL
// RR LFE.
const std::initializer_list<Speaker>& vorbisSpeakers(std::uint32_t channels);

// The bit of a speaker in a WAVE channel mask (WAVE_FORMAT_EXTENSIBLE's dwChannelMask).
std::uint32_t waveSpeakerBit(Speaker speaker);

// Where the channels of music in the Vorbis order go on an output that orders its channels its own
// way: the output's channel count and, for each output channel, the music channel it plays (none:
// silence). Reordering allocates nothing.
class OutputChannels {
public:
    static constexpr std::size_t maxChannels = 8;
    static constexpr std::int8_t silent = -1;

    // The music's channels as they are (1 to maxChannels of them).
    static OutputChannels asIs(std::uint32_t musicChannels);
    // The music's channels (1 to 8) in SDL's order for the device's channel count: 2 FL FR; 3 FL FR
    // LFE; 4 FL FR RL RR; 5 FL FR LFE RL RR; 6 FL FR C LFE RL RR; 7 FL FR C LFE RC SL SR; 8 FL FR C
    // LFE RL RR SL SR. Music whose speakers no layout of its channel count holds (3 channels: L C
    // R; 5: FL C FR RL RR) plays on the smallest layout that holds them (5.1), its other speakers
    // silent.
    static OutputChannels sdl(std::uint32_t musicChannels);
    // The music's channels (1 to 8) in WAVE's order (by their bits in the channel mask), the order
    // of a WAV file and of Windows' multichannel devices.
    static OutputChannels wave(std::uint32_t musicChannels);

    std::uint32_t musicChannels() const { return music_; }
    std::uint32_t channels() const { return channels_; }
    // The music channel output channel plays, or silent.
    std::int8_t source(std::uint32_t channel) const { return source_[channel]; }
    // The WAVE channel mask of the output's speakers.
    std::uint32_t waveMask() const { return waveMask_; }
    // Whether the output plays the music's frames as they are.
    bool asIs() const { return asIs_; }

    // Writes frames frames of the music (musicChannels each) into out (channels each).
    void apply(const std::int16_t* music, std::int16_t* out, std::size_t frames) const;

private:
    void findWhetherAsIs();

    std::uint32_t music_ = 1;
    std::uint32_t channels_ = 1;
    std::array<std::int8_t, maxChannels> source_{};
    std::uint32_t waveMask_ = 0;
    bool asIs_ = true;
};

// A music source (read, seekMs, rate, channels: MusicSampleSource) read in an output's channel
// order: its frames go through a buffer of its own, made once.
template <class Source> class ReorderedMusic {
public:
    static constexpr std::size_t chunkFrames = 4096;

    ReorderedMusic(Source& music, OutputChannels order)
        : music_(music), order_(order),
          buffer_(order.asIs() ? 0 : chunkFrames * order.musicChannels()) {}

    int rate() const { return music_.rate(); }
    int channels() const { return static_cast<int>(order_.channels()); }
    void seekMs(std::uint64_t ms) { music_.seekMs(ms); }
    std::size_t read(std::int16_t* frames, std::size_t count) {
        if (order_.asIs())
            return music_.read(frames, count);
        std::size_t done = 0;
        while (done < count) {
            const std::size_t wanted = count - done < chunkFrames ? count - done : chunkFrames;
            const std::size_t got = music_.read(buffer_.data(), wanted);
            order_.apply(buffer_.data(), frames + done * order_.channels(), got);
            done += got;
            if (got < wanted)
                break;
        }
        return done;
    }

private:
    Source& music_;
    OutputChannels order_;
    std::vector<std::int16_t> buffer_;
};

} // namespace Kyed
