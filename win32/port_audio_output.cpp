/*
 * Keeps what the stream callback works on in one heap record, State, whose address is handed to
 * PortAudio as user data. The main thread opens the stream on demand and then steers through that
 * record: play and stop flip an atomic flag, seek leaves a request with the read-ahead and sets
 * the position. The callback fills each buffer from streamFrames, pads it with silence and
 * publishes the position reached. Stopping leaves the stream running, so resuming needs no new
 * open.
 */
#include "win32/port_audio_output.h"

#include "player/audio/output/music_position.h"
#include "player/audio/samples/music_read_ahead.h"
#include "player/audio/samples/playback_format.h"
#include "player/audio/samples/speaker_order.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

// Member order matters: music is built first because the length, the damage text and the speakers
// are read from it, and streamFrames after speakers because it takes both.
struct PortAudioOutput::State {
    explicit State(Kyed::MusicSampleSource samples)
        : music(std::move(samples), callbackFrames), lengthMs(music.lengthMs()),
          damage(music.damage()),
          speakers(Kyed::OutputChannels::wave(static_cast<std::uint32_t>(music.channels()))),
          streamFrames(music, speakers) {}

    // The music decoded ahead: the callback reads it, the main thread moves it.
    Kyed::MusicReadAhead music;
    // Taken once at construction, so lengthMs() and damage() answer without going to the
    // read-ahead.
    const std::uint64_t lengthMs;
    const std::string damage;
    const Kyed::OutputChannels speakers;
    Kyed::ReorderedMusic<Kyed::MusicReadAhead> streamFrames; // the callback's alone

    // Main thread only.
    PaStream* stream = nullptr;
    std::uint32_t latencyMs = 0;
    bool opened = false;

    // Shared with the callback.
    std::atomic<bool> playing{false};
    Kyed::MusicPosition position;
};

namespace {

// The negated comparison turns away zero, negative and NaN latencies alike. The cap of one hour
// comes before the cast, so the value fits 32 bits: 0.0215 s gives 21.5 and is cut to 21, while
// 5000 s gives 3600000.
std::uint32_t latencyInMs(const PaStreamInfo* info) {
    if (info == nullptr || !(info->outputLatency > 0.0))
        return 0;
    return static_cast<std::uint32_t>(std::min(info->outputLatency * 1000.0, 3600000.0));
}

} // namespace

PaSampleFormat portAudioSampleFormat(int sampleFormat) {
    switch (sampleFormat) {
    case 0:
        return paInt8;
    case 1:
        return paInt16;
    case 2:
        return paInt24;
    case 3:
        return paInt32;
    case 4:
        return paFloat32;
    default:
        throw std::runtime_error("unsupported audio sample format");
    }
}

std::unique_ptr<PortAudioOutput> PortAudioOutput::create(const char* fileName, bool inMemory,
                                                         Kyen::FileSystem& fileSystem,
                                                         AudioDeviceList& devices) {
    return std::unique_ptr<PortAudioOutput>(new PortAudioOutput(
        Kyed::playbackSamples(Kyed::VorbisDecoder::open(fileName, inMemory, fileSystem),
                              Kyed::SevenChannels::onEight),
        devices));
}

std::unique_ptr<MusicOutput> PortAudioOutput::openProjectMusic(const std::string& fileName,
                                                               Kyen::FileSystem& fileSystem) {
    return create(fileName.c_str(), false, fileSystem);
}

PortAudioOutput::PortAudioOutput(Kyed::MusicSampleSource music, AudioDeviceList& devices)
    : state_(std::make_unique<State>(std::move(music))), devices_(&devices) {}

// The body runs before the members are destroyed, so the stream is closed while the record its
// callback uses still exists.
PortAudioOutput::~PortAudioOutput() {
    // Also without a stream: the library refuses a null stream (paBadStreamPtr, or
    // paNotInitialized once stopped) without touching anything, and the result is ignored.
    devices_->api().closeStream(state_->stream);
}

// The record's stream and opened are set only once the stream has started. A throw on the way
// leaves both unset, so a later call can try again and the destructor does not close the same
// stream twice.
void PortAudioOutput::openDevice() {
    State& state = *state_;
    if (state.opened)
        return;
    const std::optional<PaDeviceIndex> device = devices_->selectedDevice();
    if (!device)
        throw std::runtime_error("audio: no output device");
    PortAudioApi& api = devices_->api();
    const PaDeviceInfo* info = api.deviceInfo(*device);
    PaStreamParameters parameters{};
    parameters.device = *device;
    parameters.channelCount = static_cast<int>(state.speakers.channels());
    parameters.sampleFormat = portAudioSampleFormat(Kyed::MusicSampleSource::sampleFormat);
    // The latency is in seconds: without device info a quarter of a second is suggested.
    parameters.suggestedLatency = info != nullptr ? info->defaultHighOutputLatency : 0.25;
    parameters.hostApiSpecificStreamInfo = nullptr;

    PaStream* stream = nullptr;
    throwIfPaError(api.openStream(&stream, nullptr, &parameters,
                                  static_cast<double>(state.music.rate()),
                                  paFramesPerBufferUnspecified, paNoFlag, streamCallback, &state),
                   api);
    state.latencyMs = latencyInMs(api.streamInfo(stream));
    const PaError started = api.startStream(stream);
    if (started != paNoError) {
        // Closed again, so that the next attempt opens a stream of its own.
        api.closeStream(stream);
        throwIfPaError(started, api);
    }
    state.stream = stream;
    state.opened = true;
}

void PortAudioOutput::play() {
    if (state_->playing.load())
        return;
    openDevice();
    // A slower decoder costs only its music that time: it plays silent meanwhile, in step.
    state_->music.waitUntilReady(readAheadWait);
    // Set last: the stream already runs and delivers silence, so the wait above gives the
    // read-ahead time before the callback first asks it for frames. A throw from openDevice leaves
    // the flag down.
    state_->playing.store(true);
}

void PortAudioOutput::stop() {
    state_->playing.store(false);
}

void PortAudioOutput::seek(std::uint64_t ms) {
    // The callback and the read-ahead take it up; nothing here waits for them.
    state_->music.seekMs(ms);
    state_->position.seek(ms);
}

bool PortAudioOutput::isPlaying() const {
    return state_->playing.load();
}

std::uint64_t PortAudioOutput::lengthMs() const {
    return state_->lengthMs;
}

std::uint32_t PortAudioOutput::latencyMs() {
    openDevice();
    return state_->latencyMs;
}

std::uint64_t PortAudioOutput::position() const {
    return state_->position.ms();
}

std::string PortAudioOutput::damage() const {
    return state_->damage;
}

std::string_view PortAudioOutput::damageFoundInPlay() const {
    // Asked of the read-ahead at each call, whereas damage() returns the text fixed at
    // construction.
    return state_->music.unplayableLinkFound() ? Kyed::MusicSampleSource::unplayableLinkDamage : "";
}

bool PortAudioOutput::isOpen() const {
    return state_->opened;
}

bool PortAudioOutput::musicReadyFor(unsigned long frames) const {
    return state_->music.canRead(frames);
}

int PortAudioOutput::streamChannels() const {
    return static_cast<int>(state_->speakers.channels());
}

int PortAudioOutput::streamCallback(const void*, void* output, unsigned long frames,
                                    const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                                    void* userData) {
    if (frames == 0)
        return paContinue;
    State& state = *static_cast<State*>(userData);
    // The stream was opened for the music's rate and speakers: whole frames of 16-bit samples.
    const std::size_t channels = state.speakers.channels();
    auto* samples = static_cast<std::int16_t*>(output);
    std::size_t filled = 0;
    if (state.playing.load()) {
        try {
            // The seek state is noted before the read and handed to publish with the position,
            // which ties that position to the seeks known when its frames were taken.
            const Kyed::MusicPosition::Seeks seeks = state.position.seeks();
            filled = state.streamFrames.read(samples, frames);
            state.position.publish(seeks, state.music.positionMs());
        } catch (...) {
            // Nothing may leave the callback into PortAudio's thread; a failure plays silence.
            filled = 0;
        }
    }
    // One fill covers the stopped, failed and short cases. With six channels, 512 frames asked for
    // and 200 filled, samples 1200 to 3071 become zero; with filled at 0 the whole buffer does.
    std::fill(samples + filled * channels, samples + std::size_t(frames) * channels,
              std::int16_t{0});
    return paContinue;
}
