#include "win32/port_audio_output.h"

#include "player/audio/output/callback_wait.h"
#include "player/audio/samples/playback_format.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

struct PortAudioOutput::State {
    explicit State(Kyed::MusicSampleSource samples)
        : music(std::move(samples)), lengthMs(music.lengthMs()), damage(music.damage()) {}

    // Read by the callback once the stream runs; by the main thread before.
    Kyed::MusicSampleSource music;
    const std::uint64_t lengthMs;
    const std::string damage;

    // Main thread only.
    PaStream* stream = nullptr;
    std::uint32_t latencyMs = 0;
    bool opened = false;

    // Shared with the callback.
    std::atomic<bool> playing{false};
    std::atomic<std::uint64_t> positionMs{0};
    std::atomic<std::uint64_t> seekTargetMs{0};
    std::atomic<std::uint32_t> seekRequests{0};
    std::atomic<std::uint32_t> seekAcks{0};
};

namespace {

// Serves a pending seek: the target becomes the position, the request count read once is
// acknowledged (the main thread's wait ends), then the music moves; a refused move is ignored.
template <class State> void serveSeekRequest(State& state) {
    const std::uint32_t requests = state.seekRequests.load();
    if (requests == state.seekAcks.load())
        return;
    const std::uint64_t target = state.seekTargetMs.load();
    state.positionMs.store(target);
    state.seekAcks.store(requests);
    try {
        state.music.seekMs(target);
    } catch (...) {
    }
}

// Reads the music into frames of the stream; returns the frames filled (fewer at its end).
template <class State> std::size_t readInto(State& state, std::int16_t* frames, std::size_t count) {
    try {
        const std::size_t filled = state.music.read(frames, count);
        state.positionMs.store(state.music.positionMs());
        return filled;
    } catch (...) {
        // Nothing may leave the callback into PortAudio's thread; a failure plays silence.
        return 0;
    }
}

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
        Kyed::playbackSamples(Kyed::VorbisDecoder::open(fileName, inMemory, fileSystem)), devices));
}

std::unique_ptr<MusicOutput> PortAudioOutput::openProjectMusic(const std::string& fileName,
                                                               Kyen::FileSystem& fileSystem) {
    return create(fileName.c_str(), false, fileSystem);
}

PortAudioOutput::PortAudioOutput(Kyed::MusicSampleSource music, AudioDeviceList& devices)
    : state_(std::make_unique<State>(std::move(music))), devices_(&devices) {}

PortAudioOutput::~PortAudioOutput() {
    // Also without a stream: the library refuses a null stream (paBadStreamPtr, or
    // paNotInitialized once stopped) without touching anything, and the result is ignored.
    devices_->api().closeStream(state_->stream);
}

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
    parameters.channelCount = state.music.channels();
    parameters.sampleFormat = portAudioSampleFormat(Kyed::MusicSampleSource::sampleFormat);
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
    state_->playing.store(true);
}

void PortAudioOutput::stop() {
    state_->playing.store(false);
}

void PortAudioOutput::seek(std::uint64_t ms) {
    State& state = *state_;
    if (!state.opened) {
        try {
            state.music.seekMs(ms);
        } catch (const std::exception&) {
            // The music stays where it was; playback goes on from there.
        }
        state.positionMs.store(ms);
        return;
    }
    // The target is in place before the request is counted; one seek is in flight at a time.
    state.seekTargetMs.store(ms);
    const std::uint32_t request = state.seekRequests.fetch_add(1) + 1;
    Kyed::waitForCallback([&] { return state.seekAcks.load() == request; }, callbackWaitLimit());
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
    return state_->positionMs.load();
}

std::string PortAudioOutput::damage() const {
    return state_->damage;
}

bool PortAudioOutput::isOpen() const {
    return state_->opened;
}

int PortAudioOutput::streamCallback(const void*, void* output, unsigned long frames,
                                    const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                                    void* userData) {
    if (frames == 0)
        return paContinue;
    State& state = *static_cast<State*>(userData);
    serveSeekRequest(state);
    // The stream was opened for the music's format: whole frames of 16-bit samples.
    const auto channels = static_cast<std::size_t>(state.music.channels());
    auto* samples = static_cast<std::int16_t*>(output);
    const std::size_t filled = state.playing.load() ? readInto(state, samples, frames) : 0;
    std::fill(samples + filled * channels, samples + std::size_t(frames) * channels,
              std::int16_t{0});
    return paContinue;
}

std::chrono::milliseconds PortAudioOutput::callbackWaitLimit() const {
    // PortAudio chooses the buffer size; the stream's latency covers about a buffer or two.
    return Kyed::callbackWaitLimit(state_->latencyMs);
}
