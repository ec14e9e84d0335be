#include "win32/port_audio_output.h"

#include "player/audio/callback_wait.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>

struct PortAudioOutput::State {
    explicit State(Kyed::VorbisDecoder music)
        : decoder(std::move(music)), lengthMs(decoder.lengthMs()),
          bytesPerFrame(decoder.channels() *
                        static_cast<std::uint32_t>(decoder.bitsPerSample() / 8)) {}

    // Decoded by the callback once the stream runs; by the main thread before.
    Kyed::VorbisDecoder decoder;
    const std::uint64_t lengthMs;
    const std::uint32_t bytesPerFrame;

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
// acknowledged (the main thread's wait ends), then the decoder moves; a refused move is ignored.
template <class State> void serveSeekRequest(State& state) {
    const std::uint32_t requests = state.seekRequests.load();
    if (requests == state.seekAcks.load())
        return;
    const std::uint64_t target = state.seekTargetMs.load();
    state.positionMs.store(target);
    state.seekAcks.store(requests);
    try {
        state.decoder.seekMs(target);
    } catch (...) {
    }
}

template <class State> std::size_t decodeInto(State& state, char* bytes, std::size_t length) {
    std::size_t filled = 0;
    try {
        while (filled < length) {
            const int want = static_cast<int>(std::min<std::size_t>(length - filled, INT_MAX));
            const int got = state.decoder.read(bytes + filled, want);
            if (got <= 0)
                break; // the end of the music: silence from here on
            filled += static_cast<std::size_t>(got);
            state.positionMs.store(state.decoder.positionMs());
        }
    } catch (...) {
        // Nothing may leave the callback into PortAudio's thread; a failure plays silence.
    }
    return filled;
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
    return std::unique_ptr<PortAudioOutput>(
        new PortAudioOutput(Kyed::VorbisDecoder::open(fileName, inMemory, fileSystem), devices));
}

std::unique_ptr<MusicOutput> PortAudioOutput::openProjectMusic(const std::string& fileName,
                                                               Kyen::FileSystem& fileSystem) {
    return create(fileName.c_str(), false, fileSystem);
}

PortAudioOutput::PortAudioOutput(Kyed::VorbisDecoder decoder, AudioDeviceList& devices)
    : state_(std::make_unique<State>(std::move(decoder))), devices_(&devices) {}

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
    parameters.channelCount = static_cast<int>(state.decoder.channels());
    parameters.sampleFormat = portAudioSampleFormat(state.decoder.sampleFormat());
    parameters.suggestedLatency = info != nullptr ? info->defaultHighOutputLatency : 0.25;
    parameters.hostApiSpecificStreamInfo = nullptr;

    PaStream* stream = nullptr;
    throwIfPaError(api.openStream(&stream, nullptr, &parameters,
                                  static_cast<double>(state.decoder.rate()),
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
            state.decoder.seekMs(ms);
        } catch (const std::exception&) {
            // The decoder stays where it was; playback goes on from there.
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
    const std::size_t length = std::size_t(frames) * state.bytesPerFrame;
    char* bytes = static_cast<char*>(output);
    const std::size_t filled = state.playing.load() ? decodeInto(state, bytes, length) : 0;
    std::memset(bytes + filled, 0, length - filled);
    return paContinue;
}

std::chrono::milliseconds PortAudioOutput::callbackWaitLimit() const {
    // PortAudio chooses the buffer size; the stream's latency covers about a buffer or two.
    return Kyed::callbackWaitLimit(state_->latencyMs);
}
