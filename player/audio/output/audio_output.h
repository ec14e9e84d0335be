#pragma once

#include "base/file_system.h"
#include "player/audio/output/music_position.h"
#include "player/audio/samples/music_read_ahead.h"
#include "player/audio/samples/speaker_order.h"
#include "player/project/music_output.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Plays a project's music through an SDL audio device.
//
// The output owns the music's samples, in the playback format of the music's first link (see
// Kyed::PlaybackFormat: 44.1 and 48 kHz as they are, other rates converted, more than 8 channels
// mixed down; later links are converted to it), decoded ahead of the device on a thread of their
// own (Kyed::MusicReadAhead), and opens the device on the first play, with the music's speakers in
// SDL's channel order (Kyed::OutputChannels::sdl: three channels, L C R, and five, without a
// low-frequency channel, play on a 5.1 device). SDL's audio thread then calls back for every
// device buffer: while playing the callback takes the frames decoded for it, otherwise (and after
// the end of the music) it fills silence; it never waits for the decoder.
//
// The music is timed by the device's output delay (latencyMs, two buffers): a buffer handed to the
// device is heard a buffer later, once the one before it has played. So a play starts the music
// the same way every time, at the moment it is asked: the position of the last seek is heard a
// latency after the play, and the music given before that is what is due then (silence before the
// music's beginning). A device just opened has no buffer before its first, which it plays at once:
// its first callback gives silence. Whatever SDL plays before the first callback, and however late
// the callbacks come, the music stays in step with the moment of the play.
//
// A seek is a request to the read-ahead and returns at once, whatever the device and the decoder
// are doing: seeks that come while one is served are merged into the last, and the music plays
// from there in step with the time that went by meanwhile (silence until it is there). The main
// thread waits only where it starts the music, for the music decoded ahead, before the device
// opens (at most readAheadWait: a slower decoder only costs its music that time); it never waits
// for the device.
//
// All operations except the callback belong to one thread (the main thread).
class AudioOutput : public MusicOutput {
public:
    // Frames per device buffer asked for when the device is opened.
    static constexpr int samplesPerBuffer = 8192;
    // How long play waits at most for the music decoded ahead.
    static constexpr std::chrono::milliseconds readAheadWait{200};

    // Starts SDL's audio subsystem; throws std::runtime_error("SDL: " + SDL's error text).
    static void initAudio();
    // Stops SDL's audio subsystem (nothing once the devices are left to the process's end).
    static void quitAudio();
    // From now on, as the program ends: an output destroyed pauses its device (its callback no
    // longer runs) and leaves it open, and quitAudio leaves the subsystem, for the process's end to
    // close. Closing a device waits for its thread to wake from its wait for the device, a buffer
    // long (far longer on a loaded machine): an ending program does not wait for that.
    static void leaveDevicesToProcessEnd();
    static bool devicesLeftToProcessEnd();
    // The output device later opens use: an index into SDL's list of output devices (0 unless set).
    static void selectDevice(int index);
    // The number of output devices SDL lists; 1 when it lists none (the default device).
    static int deviceCount();
    // Writes "<driver>: <device name>" ("Default" for a device without a name) into destination,
    // cut to capacity - 1 characters and terminated. Nothing for a null destination or capacity 0.
    static void deviceName(int index, char* destination, std::size_t capacity);

    // An output over the music file, with the device still closed. Errors of
    // Kyed::VorbisDecoder::open pass on.
    static std::unique_ptr<AudioOutput> create(const char* fileName, bool inMemory,
                                               Kyen::FileSystem& fileSystem);
    // A project's music: an output over the music file streamed through fileSystem (the
    // MusicOpener that the player gives the projects it plays).
    static std::unique_ptr<MusicOutput> openProjectMusic(const std::string& fileName,
                                                         Kyen::FileSystem& fileSystem);

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput() override;

    // Lets the callback decode: after a seek made while stopped, the music from the seek's
    // position is heard a latency after now (see above); else it goes on where it stands. Opens
    // the device first when it is closed; throws std::runtime_error "unsupported audio sample
    // format", or "SDL: " with SDL's text when the device cannot be opened (it stays closed; the
    // next play tries again).
    void play() override;
    // Lets the callback fill silence. Does not open a closed device.
    void stop() override;
    // Asks for the music at ms, heard a latency after now (while playing) or after the next play
    // (while stopped), and returns at once: the read-ahead moves the music, and the callback plays
    // it once it is decoded. A seek the decoder refuses is ignored (the music stays where it was)
    // but the position still reads ms.
    void seek(std::uint64_t ms) override;

    bool isPlaying() const override { return opened_ && playing_; }
    std::uint64_t lengthMs() const override { return lengthMs_; }
    // The output delay of the device: two buffers at the rate it plays, in ms. SDL gives the
    // callback the buffers asked for (it converts to whatever the device takes), so the delay is
    // known before the device opens; asking for it opens nothing.
    std::uint32_t latencyMs() override;
    // The music position the callback last reached, or the target of the last seek, in ms.
    std::uint64_t position() const override { return position_.ms(); }
    std::string damage() const override { return damage_; }
    std::string_view damageFoundInPlay() const override {
        return music_.unplayableLinkFound() ? Kyed::MusicSampleSource::unplayableLinkDamage : "";
    }
    // How many times the callback has run since the device opened.
    std::int32_t callbackCount() const { return callbackCount_.load(); }
    // The rate and channel count the device plays (is opened with).
    int deviceRate() const { return music_.rate(); }
    int deviceChannels() const { return static_cast<int>(speakers_.channels()); }
    // SDL's id of the open device; 0 while it is closed.
    std::uint32_t deviceId() const { return deviceId_; }

private:
    explicit AudioOutput(Kyed::MusicSampleSource music);
    // Opens the device, paused (SDL's own start); throws as play.
    void openDevice();

    static void deviceCallback(void* userData, std::uint8_t* stream, int length);
    void fillBuffer(std::uint8_t* stream, int length);

    Kyed::MusicReadAhead music_;
    const Kyed::OutputChannels speakers_;
    Kyed::ReorderedMusic<Kyed::MusicReadAhead> deviceFrames_; // the callback's, in SDL's order
    std::uint64_t lengthMs_;
    std::string damage_; // kept apart from the music, which the callback uses
    bool opened_ = false;
    bool playing_ = false; // written under the device lock; read by the callback
    // A seek made while stopped, whose music the next play starts.
    bool startSought_ = false;
    Kyed::MusicPosition position_;
    std::atomic<std::int32_t> callbackCount_{0};
    std::uint32_t deviceId_ = 0;
};
