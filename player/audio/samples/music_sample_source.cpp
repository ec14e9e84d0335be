#include "player/audio/samples/music_sample_source.h"

#include "player/audio/pages/saturating_arithmetic.h"
#include "player/audio/samples/channel_mix.h"
#include "player/audio/samples/lost_samples.h"
#include "player/audio/samples/staged_rate_converter.h"

#include <samplerate.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Kyed {

namespace {

// Bytes asked of the decoder at a time (whole frames of the link's channel count).
constexpr std::size_t decodeBytes = 64 * 1024;
// Frames handed to and taken from the rate converter at a time.
constexpr std::size_t convertFrames = 4096;
constexpr int maxRate = 768000;

} // namespace

struct MusicSampleSource::State {
    State(VorbisDecoder music, int outRate, int outChannels)
        : decoder(std::move(music)), rate(outRate),
          channels(static_cast<std::uint32_t>(outChannels)),
          holdCapacity(std::max(holdFrames, static_cast<std::size_t>(std::max<std::int64_t>(
                                                0, decoder.mostPageFrames() + 2 * 4096)))),
          decoded(decodeBytes), input(holdCapacity * channels),
          feedFloats(convertFrames * channels), outFloats(convertFrames * channels),
          converter(outChannels, convertFrames, feed, this), skipped(convertFrames * channels) {}

    State(const State&) = delete;
    State& operator=(const State&) = delete;

    std::size_t read(std::int16_t* out, std::size_t frames);
    void seekMs(std::uint64_t ms);
    std::uint64_t positionMs() const {
        return anchorMs + framesSinceAnchor * 1000 / static_cast<std::uint64_t>(rate);
    }

private:
    bool decodeChunk();
    std::int64_t endOfLink(std::int64_t sample);
    bool inputReady();
    std::size_t placeAfterEvidence();
    bool openLink();
    void closeLink();
    bool passUnplayableLink(std::int64_t from);
    const std::int16_t* takeInput(std::size_t most, std::size_t& count);
    std::size_t readDirect(std::int16_t* out, std::size_t frames);
    std::size_t readConverted(std::int16_t* out, std::size_t frames);
    void skipTo(std::uint64_t ms, std::int64_t sample);
    void dropBeforeConverting(std::int64_t sample);
    static long feed(void* self, float** data);

public:
    VorbisDecoder decoder;
    const int rate;
    const std::uint32_t channels;
    const std::size_t holdCapacity; // frames

private:
    // The last decode, not yet taken into the input: its frames in the link's channels, the link,
    // the decoder's sample count before it, and the samples the count jumped beyond its frames.
    std::vector<char> decoded;
    bool chunkPending = false;
    std::size_t chunkFrames = 0;
    VorbisDecoder::ReadLink chunkLink;
    std::int64_t chunkStart = 0;
    // The decoder's count of the chunk's first frame when a granule position set it during the
    // read, else -1.
    std::int64_t chunkEvidence = -1;

    // The open link's frames in the output's channels, at the link's rate: inputSilence frames of
    // silence first, then input[inputBegin, inputEnd). While holding, frames decoded after a hole
    // wait there for the gap before them to be known.
    std::vector<std::int16_t> input;
    std::size_t inputBegin = 0;
    std::size_t inputEnd = 0;
    std::int64_t inputSilence = 0;
    bool holding = false;
    // The decoder's count of the sample after the last one placed in the input (silence or frames):
    // where the samples played stand in the music's own time. Frames of the link from its end on
    // (as its granule positions give it) came too much: they are dropped.
    std::int64_t placedEnd = 0;
    std::int64_t linkEnd = 0;

    bool linkOpen = false;
    std::int64_t linkRate = 0;
    std::uint32_t linkChannels = 0;
    bool converting = false;
    ChannelMix mix;
    std::vector<float> feedFloats;
    std::vector<float> outFloats;
    StagedRateConverter converter;

    // The time of the frames read: the music time and the decoder's count (at its link's rate) of
    // the frame the count of output frames since starts from.
    std::uint64_t anchorMs = 0;
    std::uint64_t framesSinceAnchor = 0;
    std::int64_t anchorSample = 0;
    std::int64_t anchorRate = 0;
    void anchorAt(std::uint64_t ms, std::int64_t sample, std::int64_t sampleRate) {
        anchorMs = ms;
        framesSinceAnchor = 0;
        anchorSample = sample;
        anchorRate = sampleRate;
    }
    LostSamples lostSamples;
    // The frames a seek plays and drops on its way to its time.
    std::vector<std::int16_t> skipped;

    // Output frames of silence in place of a link that cannot be played, before the next link.
    std::int64_t outputSilence = 0;
    // The decoder stopped short and nothing after it can be played: the silence is the rest.
    bool passedToTheEnd = false;

public:
    bool unplayableLink = false;
    // The frames handed to the converter so far.
    std::uint64_t framesConverted = 0;
};

// Decodes the next frames into the pending chunk; false at the end of the music.
bool MusicSampleSource::State::decodeChunk() {
    const std::int64_t before = decoder.samplePosition();
    const int got = decoder.read(decoded.data(), static_cast<int>(decoded.size()), chunkLink);
    if (got <= 0 || chunkLink.channels == 0 || chunkLink.rate <= 0) {
        return false;
    }
    chunkFrames = static_cast<std::size_t>(got) / (2 * chunkLink.channels);
    const std::int64_t after = decoder.samplePosition();
    chunkStart = before;
    // The decoder's count was set from a page's granule position during the read when it moved
    // otherwise than by the frames read: the count of the chunk's first frame is then evidence.
    // The first frames of a link lie where the granule positions of the links before it end,
    // whatever those links gave.
    chunkEvidence = -1;
    if (chunkLink.beginsLink) {
        chunkStart = chunkEvidence = chunkLink.linkStart;
    } else if (before >= 0 && after >= 0 &&
               after - before != static_cast<std::int64_t>(chunkFrames)) {
        chunkEvidence = after - static_cast<std::int64_t>(chunkFrames);
    }
    chunkPending = true;
    return true;
}

// Takes decoded chunks of the open link into the input until it holds frames to give (silence or
// samples) that are not held; false when the link has none left (its end, or the music's).
bool MusicSampleSource::State::inputReady() {
    for (;;) {
        const bool have = inputSilence > 0 || inputBegin < inputEnd;
        if (have && !holding) {
            return true;
        }
        if ((!chunkPending && !decodeChunk()) || chunkLink.rate != linkRate ||
            chunkLink.channels != linkChannels) {
            // The link ends (the music's end, or a link of another format begins). Frames held
            // after a hole are its last: its end is the evidence of where they lie, and what its
            // length leaves before them is the hole.
            if (holding && placedEnd < linkEnd) {
                inputSilence += linkEnd - placedEnd;
                placedEnd = linkEnd;
            }
            holding = false;
            return inputSilence > 0 || inputBegin < inputEnd;
        }
        if (have && !holdTakes(inputEnd, chunkFrames, holdCapacity)) {
            // Held as long as a page can reach, and no evidence yet of how long the hole was: the
            // music plays on as counted (see MusicSampleSource); the next frames are held again.
            holding = false;
            return true;
        }
        if (!have) {
            inputBegin = inputEnd = 0;
        }
        const std::size_t dropped = placeAfterEvidence();
        const auto placed = static_cast<std::size_t>(std::clamp<std::int64_t>(
            linkEnd - placedEnd, 0, static_cast<std::int64_t>(chunkFrames - dropped)));
        mix.apply(reinterpret_cast<const std::int16_t*>(decoded.data()) +
                      dropped * chunkLink.channels,
                  input.data() + inputEnd * channels, placed);
        inputEnd += placed;
        placedEnd += static_cast<std::int64_t>(placed);
        chunkPending = false;
    }
}

// Holds the pending chunk's evidence against the samples placed so far: silence for samples lost
// before the frames held since a hole (or before the chunk when nothing is held), or what came too
// much dropped from the frames held and then from the chunk's own. Returns the chunk's frames
// dropped; holding tells whether the frames wait for the evidence still.
//
// A link's start is evidence believed at once: the links before it gave too few samples (noise
// that decodes to other lengths, pages lost at their end) and the rest of their length is silence.
// (What they gave too much was dropped at their end.)
std::size_t MusicSampleSource::State::placeAfterEvidence() {
    std::int64_t correction = 0;
    if (chunkLink.beginsLink) {
        lostSamples.restart();
        linkEnd = endOfLink(chunkStart);
        correction = std::max<std::int64_t>(0, chunkEvidence - placedEnd);
        // A hole at the link's start: its frames wait for the evidence of how far it reached.
        lostSamples.afterRead(chunkLink, 0, 0);
    } else if (chunkEvidence >= 0 && chunkEvidence == placedEnd) {
        lostSamples.restart(); // the pages since the hole lost nothing
    } else {
        // A gap never reaches beyond its link's end, whatever a damaged page claims.
        correction = lostSamples.afterRead(
            chunkLink, chunkEvidence >= 0 ? chunkEvidence - placedEnd : 0, linkEnd - placedEnd);
    }
    holding = lostSamples.afterHole();
    if (correction > 0) {
        inputSilence += correction;
        placedEnd += correction;
        return 0;
    }
    const auto tooMuch = static_cast<std::size_t>(-correction);
    const std::size_t fromHeld = std::min(tooMuch, inputEnd - inputBegin);
    inputBegin += fromHeld;
    placedEnd -= static_cast<std::int64_t>(fromHeld);
    return std::min(tooMuch - fromHeld, chunkFrames);
}

// The first sample after the link holding sample (the music's end when the decoder cannot tell).
std::int64_t MusicSampleSource::State::endOfLink(std::int64_t sample) {
    const std::optional<VorbisDecoder::LinkSpan> span = decoder.linkAt(sample);
    return span ? span->end : decoder.totalSamples();
}

// Starts the link of the next decoded frames; false at the end of the music.
bool MusicSampleSource::State::openLink() {
    if (!chunkPending && !decodeChunk()) {
        return false;
    }
    linkRate = chunkLink.rate;
    linkChannels = chunkLink.channels;
    mix.configure(linkChannels, channels);
    converting = linkRate != rate;
    // The converter's steps reach the playback rates (44.1 and 48 kHz) from any rate a link may
    // claim, and any two rates of 1 to 768000 per second; a link beyond cannot be played.
    if (converting && !converter.start(static_cast<double>(rate) / static_cast<double>(linkRate))) {
        passUnplayableLink(chunkStart);
        return false;
    }
    // A seek's anchor names the frame already (its time sought, which the frame's own time,
    // rounded down, may lie a ms before).
    if (framesSinceAnchor != 0 || chunkStart != anchorSample) {
        anchorAt(decoder.timeOfSampleMs(chunkStart), chunkStart, linkRate);
    }
    anchorRate = linkRate;
    placedEnd = chunkStart;
    linkEnd = endOfLink(chunkStart);
    linkOpen = true;
    return true;
}

// The link holding the sample from cannot be played: silence for the rest of its length (at the
// output rate), then the next link from its first sample. When the decoder cannot be moved there,
// the silence lasts to the music's end. False when the decoder cannot tell the link.
bool MusicSampleSource::State::passUnplayableLink(std::int64_t from) {
    const std::optional<VorbisDecoder::LinkSpan> span = decoder.linkAt(from);
    if (!span) {
        return false;
    }
    unplayableLink = true;
    chunkPending = false;
    closeLink();
    lostSamples.restart();
    anchorAt(decoder.timeOfSampleMs(from), from, span->rate);
    outputSilence = saturatingScaled(span->end - from, rate, span->rate);
    if (span->end < decoder.totalSamples()) {
        try {
            decoder.moveToLinkAfter(from);
            return true;
        } catch (const std::runtime_error&) {
            // the decoder cannot go on: silent to the end
        }
    }
    const std::uint64_t endMs = std::max(decoder.lengthMs(), anchorMs);
    outputSilence = saturatingScaled(static_cast<std::int64_t>(endMs - anchorMs), rate, 1000);
    passedToTheEnd = true;
    return true;
}

void MusicSampleSource::State::closeLink() {
    linkOpen = false;
    inputBegin = inputEnd = 0;
    inputSilence = 0;
    holding = false;
}

// Takes up to most of the input's frames, in count: its silence first (null), else its frames
// (where they lie).
const std::int16_t* MusicSampleSource::State::takeInput(std::size_t most, std::size_t& count) {
    if (inputSilence > 0) {
        count = static_cast<std::size_t>(
            std::min<std::int64_t>(inputSilence, static_cast<std::int64_t>(most)));
        inputSilence -= static_cast<std::int64_t>(count);
        return nullptr;
    }
    count = std::min(most, inputEnd - inputBegin);
    inputBegin += count;
    return input.data() + (inputBegin - count) * channels;
}

std::size_t MusicSampleSource::State::readDirect(std::int16_t* out, std::size_t frames) {
    std::size_t count = 0;
    const std::int16_t* from = inputReady() ? takeInput(frames, count) : nullptr;
    if (from != nullptr) {
        std::memcpy(out, from, count * channels * sizeof *out);
    } else {
        std::fill(out, out + count * channels, std::int16_t{0});
    }
    return count;
}

// The converter's input: the open link's next frames as floats, 0 at its end.
long MusicSampleSource::State::feed(void* self, float** data) {
    State& state = *static_cast<State*>(self);
    std::size_t count = 0;
    const std::int16_t* from = state.inputReady() ? state.takeInput(convertFrames, count) : nullptr;
    const std::size_t samples = count * state.channels;
    if (from != nullptr) {
        src_short_to_float_array(from, state.feedFloats.data(), static_cast<int>(samples));
    } else {
        std::fill(state.feedFloats.begin(), state.feedFloats.begin() + long(samples), 0.0f);
    }
    *data = state.feedFloats.data();
    state.framesConverted += count;
    return static_cast<long>(count);
}

std::size_t MusicSampleSource::State::readConverted(std::int16_t* out, std::size_t frames) {
    const long wanted = static_cast<long>(std::min(frames, convertFrames));
    const long got = converter.read(outFloats.data(), wanted);
    if (got <= 0) {
        return 0; // the link's end, or a converter failure: the link ends either way
    }
    src_float_to_short_array(outFloats.data(), out,
                             static_cast<int>(got) * static_cast<int>(channels));
    return static_cast<std::size_t>(got);
}

std::size_t MusicSampleSource::State::read(std::int16_t* out, std::size_t frames) {
    std::size_t done = 0;
    while (done < frames) {
        std::int16_t* at = out + done * channels;
        if (outputSilence > 0) {
            const std::size_t count = static_cast<std::size_t>(
                std::min<std::int64_t>(outputSilence, static_cast<std::int64_t>(frames - done)));
            std::fill(at, at + count * channels, std::int16_t{0});
            outputSilence -= static_cast<std::int64_t>(count);
            done += count;
            framesSinceAnchor += count;
            continue;
        }
        if (!linkOpen && !openLink()) {
            // A link that cannot be played: its silence, then the link after it.
            if (outputSilence > 0 || (!passedToTheEnd && decoder.stoppedShort() &&
                                      passUnplayableLink(decoder.samplePosition()))) {
                continue;
            }
            // The end of the music: its time is where the decoder ended, within the music's length
            // (a damaged page's count may lie beyond it), and no earlier than play had come (the
            // decoder counts the last page's samples on from the page before, whose granule
            // position may lie behind).
            anchorAt(passedToTheEnd ? decoder.lengthMs()
                                    : std::min(std::max(decoder.positionMs(), positionMs()),
                                               decoder.lengthMs()),
                     decoder.samplePosition(), anchorRate);
            break;
        }
        const std::size_t got =
            converting ? readConverted(at, frames - done) : readDirect(at, frames - done);
        if (got == 0) {
            // A link of another format follows, where the granule positions put it: what the link
            // ending gave too little is silence before it.
            if (chunkPending && chunkLink.beginsLink && placedEnd < chunkLink.linkStart) {
                outputSilence = saturatingScaled(chunkLink.linkStart - placedEnd, rate, linkRate);
            }
            closeLink();
            continue;
        }
        done += got;
        framesSinceAnchor += got;
    }
    return done;
}

// A seek plays the music as from a start: the decoder moves to a place before the time whose
// count the pages agree on, and the frames from there are placed by the same evidence as in play
// (silence for what a hole lost, what came too much dropped) and dropped up to the time. So a seek
// into a hole is silence up to the first page after it, and one past a page whose granule
// position lies plays where the pages around it put the music.
void MusicSampleSource::State::seekMs(std::uint64_t ms) {
    // After a hole whose length no page has told yet, the decoder's count is not the music's
    // time: it starts again from a page whose count agrees.
    const std::int64_t sample = decoder.startBeforeMs(ms, !lostSamples.afterHole());
    chunkPending = false;
    closeLink();
    lostSamples.restart();
    outputSilence = 0;
    passedToTheEnd = false;
    const std::int64_t from = decoder.samplePosition();
    const std::optional<VorbisDecoder::LinkSpan> span = decoder.linkAt(from);
    anchorAt(decoder.positionMs(), from, span ? span->rate : rate);
    skipTo(ms, sample);
}

// Reads and drops the frames before the sample (of the time ms): the frames since the anchor up to
// it, at the output's rate; reads that open the next link anchor there. Where the music read starts
// after it (the decoder could not start before it), silence fills the time up to it. The next
// frame is the time ms then.
void MusicSampleSource::State::skipTo(std::uint64_t ms, std::int64_t sample) {
    dropBeforeConverting(sample);
    const std::size_t most = skipped.size() / channels;
    for (;;) {
        const std::int64_t due =
            anchorRate > 0 ? saturatingScaled(sample - anchorSample, rate, anchorRate) : 0;
        const auto since = static_cast<std::int64_t>(framesSinceAnchor);
        if (due < since) {
            outputSilence += since - due;
            break;
        }
        if (due == since) {
            break;
        }
        if (decoder.stopAsked()) {
            return; // the owner is closing: the seek ends where it stands
        }
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(due - since, static_cast<std::int64_t>(most)));
        if (read(skipped.data(), wanted) == 0) {
            return; // the end of the music
        }
    }
    anchorAt(ms, sample, anchorRate);
}

// Drops the frames of the link a seek opens up to a moment before the sample as they are placed,
// before the rate converter would take them: a start far from the place decoding began (the link's
// first page, a page before a hole) costs the decoding alone, at any rate the link has. The
// converter, not yet fed, starts from the frames kept, its first frame at their time; the moment
// left (more than the converter's filter spans) goes through it and is dropped as before.
void MusicSampleSource::State::dropBeforeConverting(std::int64_t sample) {
    if (outputSilence > 0 || (!linkOpen && !openLink()) || framesSinceAnchor != 0) {
        return;
    }
    const std::int64_t margin = std::max<std::int64_t>(linkRate / 20, 64);
    std::int64_t drop = saturatingDifference(saturatingDifference(sample, margin), anchorSample);
    std::int64_t dropped = 0;
    while (drop > 0 && !decoder.stopAsked() && inputReady()) {
        std::size_t count = 0;
        takeInput(static_cast<std::size_t>(drop), count);
        drop -= static_cast<std::int64_t>(count);
        dropped += static_cast<std::int64_t>(count);
    }
    if (dropped > 0) {
        const std::int64_t next = saturatingSum(anchorSample, dropped);
        anchorAt(decoder.timeOfSampleMs(next), next, linkRate);
    }
}

std::unique_ptr<MusicSampleSource::State>
MusicSampleSource::makeState(VorbisDecoder decoder, std::int64_t rate, std::int64_t channels) {
    if (rate <= 0 || rate > maxRate || channels <= 0 || channels > maxChannels) {
        throw std::runtime_error("unsupported audio format");
    }
    return std::make_unique<State>(std::move(decoder), static_cast<int>(rate),
                                   static_cast<int>(channels));
}

MusicSampleSource::MusicSampleSource(VorbisDecoder decoder, int rate, int channels)
    : state_(makeState(std::move(decoder), rate, channels)) {}

MusicSampleSource::MusicSampleSource(VorbisDecoder decoder) {
    const std::int64_t rate = decoder.rate();
    const std::int64_t channels = decoder.channels();
    state_ = makeState(std::move(decoder), rate, channels);
}

MusicSampleSource::MusicSampleSource(MusicSampleSource&& other) noexcept = default;
MusicSampleSource& MusicSampleSource::operator=(MusicSampleSource&& other) noexcept = default;
MusicSampleSource::~MusicSampleSource() = default;

int MusicSampleSource::rate() const {
    return state_->rate;
}

int MusicSampleSource::channels() const {
    return static_cast<int>(state_->channels);
}

std::uint64_t MusicSampleSource::lengthMs() const {
    return state_->decoder.lengthMs();
}

const std::string& MusicSampleSource::damage() const {
    return state_->decoder.damage();
}

bool MusicSampleSource::unplayableLinkFound() const {
    return state_->unplayableLink;
}

std::size_t MusicSampleSource::read(std::int16_t* frames, std::size_t frameCount) {
    return state_->read(frames, frameCount);
}

void MusicSampleSource::seekMs(std::uint64_t ms) {
    state_->seekMs(ms);
}

void MusicSampleSource::stopWhen(const std::atomic<bool>* stop) {
    state_->decoder.stopWhen(stop);
}

std::uint64_t MusicSampleSource::positionMs() {
    return state_->positionMs();
}

std::uint64_t MusicSampleSource::framesConverted() const {
    return state_->framesConverted;
}

} // namespace Kyed
