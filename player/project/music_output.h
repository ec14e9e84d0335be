#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Kyen {
class FileSystem;
}

// What the player needs of the music it keeps in step with the picture: start, stop and move it,
// and know its length, its output delay and where the decoder stands. AudioOutput implements it
// over an SDL audio device, PortAudioOutput (win32/) over a PortAudio stream; tests put a scripted
// one in its place. A project owns its music output and gets it from the MusicOpener it was made
// with.
//
// Any operation may throw std::runtime_error when the device fails; the player swallows those.
class MusicOutput {
public:
    virtual ~MusicOutput() = default;

    // Starts the music (opening the device when needed): after a seek made while stopped, the
    // music from the seek's position is heard a latency after the play; else it goes on where the
    // decoder stands.
    virtual void play() = 0;
    // Silences the music; the decoder stays where it is.
    virtual void stop() = 0;
    // Moves the music to ms; returns at once, without waiting for the device or the decoder (a
    // held seek key never holds the player).
    virtual void seek(std::uint64_t ms) = 0;
    virtual bool isPlaying() const = 0;
    // The music's length in ms.
    virtual std::uint64_t lengthMs() const = 0;
    // The time from handing samples to the device to hearing them, in ms (an output that learns
    // it from its device opens the device).
    virtual std::uint32_t latencyMs() = 0;
    // The decoder's position in ms: 0 until the music has been decoded from, or after a seek to 0
    // until it is decoded from again.
    virtual std::uint64_t position() const = 0;
    // What was found wrong with the music file when it was opened, for the user ("damaged music:
    // ..."); "" for music found sound. Damaged music plays all the same, as well as it can.
    virtual std::string damage() const { return {}; }
    // What was found wrong with the music while it played (a link that cannot be played, named as
    // damage is); empty until then. Any thread; cheap enough to ask on every frame.
    virtual std::string_view damageFoundInPlay() const { return {}; }

protected:
    MusicOutput() = default;
    MusicOutput(const MusicOutput&) = default;
    MusicOutput& operator=(const MusicOutput&) = default;
};

// Opens the music file name through fs; throws a std::exception when it cannot. The project calls
// it with the file system it reads through, so the music may lie in an archive of that file
// system alone.
using MusicOpener =
    std::function<std::unique_ptr<MusicOutput>(const std::string& name, Kyen::FileSystem& fs)>;
