#pragma once
// Plays a project's music through a PortAudio stream: the Windows front end's music output.
//
// The output plays the music as the SDL output does: the samples in the playback format of the
// music's first link (Kyed::PlaybackFormat; seven channels on eight, which Windows names the
// speakers of), decoded ahead of the stream on a thread of their own (Kyed::MusicReadAhead), their
// speakers in WAVE's order (Kyed::OutputChannels::wave), the order of Windows' multichannel
// devices. The stream opens on first use (play or latencyMs), on the device selected in its device
// list. PortAudio's callback thread then takes the frames decoded for it while playing and fills
// silence otherwise (and after the end of the music); it never waits for the decoder, and the
// stream is never stopped by the callback. A seek is a request to the read-ahead and returns at
// once (seeks that come while one is served are merged into the last); play waits, at most
// readAheadWait, for the music decoded ahead. Every value shared with the callback is atomic.
//
// All operations except the callback belong to one thread (the main thread).

#include "base/file_system.h"
#include "player/audio/samples/music_sample_source.h"
#include "player/project/music_output.h"
#include "win32/audio_devices.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class PortAudioOutput : public MusicOutput {
public:
    // The frames the read-ahead counts on the callback asking for at a time (PortAudio chooses
    // its buffers; Windows' multimedia API's are far shorter).
    static constexpr std::size_t callbackFrames = 8192;
    // How long play waits at most for the music decoded ahead.
    static constexpr std::chrono::milliseconds readAheadWait{200};

    // An output over the music file (decoded from memory when inMemory is set) with the stream
    // still closed, playing on the device that devices has selected when it opens. Errors of
    // Kyed::VorbisDecoder::open pass on.
    static std::unique_ptr<PortAudioOutput>
    create(const char* fileName, bool inMemory, Kyen::FileSystem& fileSystem,
           AudioDeviceList& devices = processAudioDevices());
    // A project's music: an output over the music file streamed through fileSystem, on the
    // process's device list (the MusicOpener of the Windows front end's projects).
    static std::unique_ptr<MusicOutput> openProjectMusic(const std::string& fileName,
                                                         Kyen::FileSystem& fileSystem);

    PortAudioOutput(const PortAudioOutput&) = delete;
    PortAudioOutput& operator=(const PortAudioOutput&) = delete;
    // Closes the stream, also when none was opened (the error ignored), before the music goes.
    ~PortAudioOutput() override;

    // Opens the stream when it is not open and lets the callback decode. Throws
    // std::runtime_error: "audio: no output device" when the device list is empty, "PortAudio: "
    // and the library's text when the stream cannot be opened or started (it stays closed; the
    // next call tries again), "unsupported audio sample format".
    void play() override;
    // Lets the callback fill silence (the buffer being filled may still carry music).
    void stop() override;
    // Asks for the music at ms and returns at once: the read-ahead moves the music, and the
    // callback plays it from there once it is decoded. A seek the music refuses is ignored (the
    // music stays where it was) but the position still reads ms.
    void seek(std::uint64_t ms) override;

    bool isPlaying() const override;
    std::uint64_t lengthMs() const override;
    // The stream's output latency in ms; opens the stream first (errors as play).
    std::uint32_t latencyMs() override;
    // The music position the callback last reached, or the target of the last seek, in ms.
    std::uint64_t position() const override;
    std::string damage() const override;
    std::string_view damageFoundInPlay() const override;

    bool isOpen() const;
    // The stream's channel count.
    int streamChannels() const;
    // The callback's thread (for a test that plays it): whether a callback of frames frames while
    // playing would get them all from the music (or the rest of it), nothing still to be decoded.
    bool musicReadyFor(unsigned long frames) const;

private:
    struct State;

    PortAudioOutput(Kyed::MusicSampleSource music, AudioDeviceList& devices);
    void openDevice();
    // PortAudio's stream callback; userData is the state record.
    static int streamCallback(const void* input, void* output, unsigned long frames,
                              const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags,
                              void* userData);

    std::unique_ptr<State> state_; // the callback's user data: stays in place for the whole life
    AudioDeviceList* devices_;
};

// The PortAudio sample format of a decoder's sample-format number: 0 paInt8, 1 paInt16, 2 paInt24,
// 3 paInt32, 4 paFloat32. Any other number throws
// std::runtime_error("unsupported audio sample format").
PaSampleFormat portAudioSampleFormat(int sampleFormat);
