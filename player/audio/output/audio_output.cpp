#include "player/audio/output/audio_output.h"

#include "base/text.h"
#include "player/audio/output/audio_sample_format.h"
#include "player/audio/samples/playback_format.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// The output device index chosen with AudioOutput::selectDevice.
int selectedDeviceIndex = 0;

// Set by AudioOutput::leaveDevicesToProcessEnd.
bool devicesLeft = false;

std::runtime_error sdlError() {
    return std::runtime_error(std::string("SDL: ") + SDL_GetError());
}

// Holds SDL's device lock: the callback does not run meanwhile.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID id) : id_(id) { SDL_LockAudioDevice(id_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(id_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID id_;
};

} // namespace

void AudioOutput::initAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        throw sdlError();
    }
}

void AudioOutput::quitAudio() {
    if (!devicesLeft)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::leaveDevicesToProcessEnd() {
    devicesLeft = true;
}

bool AudioOutput::devicesLeftToProcessEnd() {
    return devicesLeft;
}

void AudioOutput::selectDevice(int index) {
    selectedDeviceIndex = index;
}

int AudioOutput::deviceCount() {
    const int count = SDL_GetNumAudioDevices(0);
    return count > 0 ? count : 1;
}

void AudioOutput::deviceName(int index, char* destination, std::size_t capacity) {
    if (destination == nullptr || capacity == 0) {
        return;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    const char* device = SDL_GetAudioDeviceName(index, 0);
    copyTruncated(std::string(driver ? driver : "") + ": " + (device ? device : "Default"),
                  destination, capacity);
}

std::unique_ptr<AudioOutput> AudioOutput::create(const char* fileName, bool inMemory,
                                                 Kyen::FileSystem& fileSystem) {
    return std::unique_ptr<AudioOutput>(new AudioOutput(
        Kyed::playbackSamples(Kyed::VorbisDecoder::open(fileName, inMemory, fileSystem))));
}

std::unique_ptr<MusicOutput> AudioOutput::openProjectMusic(const std::string& fileName,
                                                           Kyen::FileSystem& fileSystem) {
    return create(fileName.c_str(), false, fileSystem);
}

AudioOutput::AudioOutput(Kyed::MusicSampleSource music)
    : music_(std::move(music), samplesPerBuffer),
      speakers_(Kyed::OutputChannels::sdl(static_cast<std::uint32_t>(music_.channels()))),
      deviceFrames_(music_, speakers_), lengthMs_(music_.lengthMs()), damage_(music_.damage()) {}

AudioOutput::~AudioOutput() {
    if (!opened_)
        return;
    // Paused under the device's lock: the callback does not run again, the output may go.
    if (devicesLeft)
        SDL_PauseAudioDevice(deviceId_, 1);
    else
        SDL_CloseAudioDevice(deviceId_);
    deviceId_ = 0;
}

void AudioOutput::openDevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = music_.rate();
    wanted.format = Kyed::sdlAudioFormat(Kyed::MusicSampleSource::sampleFormat);
    wanted.channels = static_cast<Uint8>(speakers_.channels());
    wanted.samples = samplesPerBuffer;
    wanted.callback = deviceCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // A null name (no device listed under the index) opens the default device. With no change
    // allowed, SDL calls back with the format and buffers wanted, converting for the device.
    const char* name = SDL_GetAudioDeviceName(selectedDeviceIndex, 0);
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
    if (id == 0) {
        throw sdlError();
    }
    deviceId_ = id;
    opened_ = true;
}

void AudioOutput::play() {
    if (opened_ && playing_) {
        return;
    }
    // The music decoded ahead where it starts, before the device opens, so that its first buffers
    // find it there (bounded: a slower decoder only costs its music that time).
    music_.waitUntilReady(readAheadWait);
    const bool opening = !opened_;
    if (opening) {
        openDevice();
    }
    // The moment the music is timed from: the play, after every wait.
    if (startSought_) {
        music_.askedNow();
        startSought_ = false;
    }
    {
        DeviceLock lock(deviceId_);
        playing_ = true;
    }
    if (opening) {
        SDL_PauseAudioDevice(deviceId_, 0);
    }
}

void AudioOutput::stop() {
    if (opened_ && playing_) {
        DeviceLock lock(deviceId_);
        playing_ = false;
    }
}

void AudioOutput::seek(std::uint64_t ms) {
    // Neither the device lock nor the decoder: the read-ahead and the callback take it up. While
    // playing, the music is timed from now, whatever the phase of the device's callbacks; while
    // stopped, from the next play, which finds it decoded.
    music_.seekMsAsked(ms);
    startSought_ = !isPlaying();
    position_.seek(ms);
}

std::uint32_t AudioOutput::latencyMs() {
    return static_cast<std::uint32_t>(2 * samplesPerBuffer * 1000 / music_.rate());
}

void AudioOutput::deviceCallback(void* userData, std::uint8_t* stream, int length) {
    // Nothing may leave the callback into SDL's audio thread; a failure plays silence.
    try {
        static_cast<AudioOutput*>(userData)->fillBuffer(stream, length);
    } catch (...) {
        if (length > 0) {
            std::memset(stream, 0, static_cast<std::size_t>(length));
        }
    }
}

void AudioOutput::fillBuffer(std::uint8_t* stream, int length) {
    // The device plays the first buffer it gets at once, with none before it: a buffer before the
    // output delay the music is timed by. It stays silent.
    const bool first = callbackCount_.fetch_add(1) == 0;
    if (length <= 0) {
        return;
    }
    std::size_t filled = 0;
    if (playing_ && !first) {
        const Kyed::MusicPosition::Seeks seeks = position_.seeks();
        // The device was opened for the music's rate and speakers: whole frames of 16-bit samples.
        const std::size_t frameBytes = speakers_.channels() * 2;
        const std::size_t frames = static_cast<std::size_t>(length) / frameBytes;
        filled = deviceFrames_.read(reinterpret_cast<std::int16_t*>(stream), frames) * frameBytes;
        position_.publish(seeks, music_.positionMs());
        // Short of the frames asked: the end of the music, or music not decoded in time.
    }
    std::memset(stream + filled, 0, static_cast<std::size_t>(length) - filled);
}
