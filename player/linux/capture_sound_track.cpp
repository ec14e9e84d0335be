/*
 * Writes a production's music to a WAV file as long as the captured pictures. The decoder is
 * wrapped as a sample source at its own rate and channel count, and writeSoundTrack copies from it
 * up to a length computed from the frame count.
 */
#include "player/linux/capture_sound_track.h"

#include "base/global_file_system.h"
#include "player/audio/music_sample_source.h"
#include "player/audio/vorbis_decoder.h"
#include "player/capture/capture_timing.h"
#include "player/capture/sound_track.h"
#include "player/capture/wav_file_writer.h"
#include "player/project/project.h"

#include <utility>

bool writeCaptureSoundTrack(const Kyed::Project& project, std::uint64_t frameCount,
                            std::uint32_t fps, const std::string& path) {
    if (project.musicOutput() == nullptr)
        return false;
    Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(project.musicFile().c_str(), false,
                                                            *Kyen::globalFileSystem());
    // Playback opens its device in the format of the music's first link.
    const auto rate = static_cast<int>(decoder.rate());
    const auto channels = static_cast<int>(decoder.channels());
    // The decoder is moved from here, so its rate and channel count have to be read before this
    // line.
    Kyed::MusicSampleSource music(std::move(decoder), rate, channels);
    Kyed::WavFileWriter wav(path, static_cast<std::uint32_t>(rate),
                            static_cast<std::uint32_t>(channels));
    Kyed::writeSoundTrack(music, project.musicStartMs(),
                          Kyed::captureSoundFrames(frameCount, fps, static_cast<std::uint32_t>(rate)),
                          wav);
    wav.finish();
    return true;
}
