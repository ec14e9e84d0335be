#pragma once

#include "player/audio/decoding/vorbis_decoder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Kyed {

// The music's samples as the output plays them: every link converted to one rate and channel
// count, gaps in damaged data filled with silence of their length. Every music output (and
// anything else that needs the samples the listener hears) reads through one of these, so all of
// them play the same sound at the same time.
//
// Links at the output's rate are passed through as decoded; other rates are converted with
// libsamplerate, link by link (each link's converter is flushed at its end and started afresh for
// the next), in several steps where one cannot reach (StagedRateConverter). Channels are mixed
// before the rate conversion (ChannelMix): links of up to 255 channels play on up to 8.
//
// A gap is told by the sample numbers the pages carry: after a hole the decoder's sample count
// jumps by the samples lost. The frames decoded after a hole are held (a page's worth) until
// that jump is known, so the silence goes in before them, where the lost samples were. Where the
// file cannot say how long a hole was (no page after it agrees before the hold is full), the
// music plays on where the count of its samples from the place before the hole puts it, rather
// than falling silent; evidence that comes later places what follows it. Each link
// starts where the granule positions of the links before it put it, whatever those gave: what
// they gave too little is silence before it, and frames of a link beyond its end are dropped.
//
// A link that cannot be played (the decoder stops short inside it, or its rate cannot be converted
// to the output's) plays as silence for the rest of its length, and the music goes on with the
// next link in its place; unplayableLinkFound then tells it, so that it can be named once.
//
// Buffers are sized once, at construction: reading allocates nothing. A source is not locked: one
// thread at a time may use it. It can be moved, not copied.
class MusicSampleSource {
public:
    // The samples' format, signed 16-bit in host byte order: 1 in the numbering of the audio
    // outputs' sample formats (VorbisDecoder::sampleFormat).
    static constexpr int sampleFormat = 1;
    // The output channel counts a source can give (links may have up to 255).
    static constexpr int maxChannels = 8;
    // Frames decoded after a hole that are held while the gap's length is not yet known: at least
    // these, and as many as the longest page of the music can end and two packets more (the page
    // after a hole is held whole, up to its granule position).
    static constexpr std::size_t holdFrames = 65536;
    // Whether frames held and more frames fit in a hold of capacity frames together (up to exactly
    // capacity).
    static constexpr bool holdTakes(std::size_t held, std::size_t more,
                                    std::size_t capacity = holdFrames) {
        return more <= capacity && held <= capacity - more;
    }

    // Throws std::runtime_error("unsupported audio format") for a rate outside 1..768000 or a
    // channel count outside 1..maxChannels, and std::runtime_error("audio: " + libsamplerate's
    // text) when the converter cannot be made.
    MusicSampleSource(VorbisDecoder decoder, int rate, int channels);
    // At the rate and channel count of the decoder's current (at open: first) link.
    explicit MusicSampleSource(VorbisDecoder decoder);
    MusicSampleSource(MusicSampleSource&& other) noexcept;
    MusicSampleSource& operator=(MusicSampleSource&& other) noexcept;
    ~MusicSampleSource();

    int rate() const;
    int channels() const;
    std::uint64_t lengthMs() const;
    // What was found wrong with the music at open (VorbisDecoder::damage); "" for sound music.
    const std::string& damage() const;
    // What reads found wrong with the music: a link that cannot be played (named as
    // unplayableLinkDamage).
    bool unplayableLinkFound() const;
    static constexpr const char* unplayableLinkDamage =
        "damaged music: a link that cannot be played";

    // Writes up to frameCount interleaved frames; returns the number written, 0 at the end.
    std::size_t read(std::int16_t* frames, std::size_t frameCount);
    // Moves to ms: the music is played from a place before it that the pages agree on, placed as
    // in play, and dropped up to ms (silence where a hole or a link's silence holds it). On
    // failure the source stays where it was and the decoder's std::runtime_error passes on.
    void seekMs(std::uint64_t ms);
    // A seek decoding up to its time ends early, where it stands, once stop is set (see
    // VorbisDecoder::stopWhen): an owner that is closing waits no longer than one decode.
    void stopWhen(const std::atomic<bool>* stop);
    // The music's own time of the next frame read, in ms: the time of the link's first frame read
    // (or of the seek's target) and the output frames read since, at the output rate.
    std::uint64_t positionMs();
    // The frames of links at another rate handed to the rate converter since the source was made:
    // what converting has cost.
    std::uint64_t framesConverted() const;

private:
    struct State;
    static std::unique_ptr<State> makeState(VorbisDecoder decoder, std::int64_t rate,
                                            std::int64_t channels);

    std::unique_ptr<State> state_;
};

} // namespace Kyed
