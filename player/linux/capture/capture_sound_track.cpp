/*
 * Converts the production's music to the playback format and writes the stretch that belongs to a
 * range of picture frames. Samples are pulled through a chain: the decoder feeds the converted
 * source, the reordering wrapper draws from that, and writeSoundTrack passes the result to the WAV
 * writer. Unplayable links are asked about only after the writing.
 */
#include "player/linux/capture/capture_sound_track.h"

#include "base/global_file_system.h"
#include "base/log.h"
#include "base/text.h"
#include "player/audio/decoding/vorbis_decoder.h"
#include "player/audio/samples/music_sample_source.h"
#include "player/audio/samples/playback_format.h"
#include "player/audio/samples/speaker_order.h"
#include "player/capture/capture_output.h"
#include "player/capture/capture_timing.h"
#include "player/capture/sound_track.h"
#include "player/capture/wav_file_writer.h"
#include "player/project/project.h"

std::optional<CaptureSound> writeCaptureSoundTrack(const Kyed::Project& project,
                                                   std::uint64_t fromMs, std::uint64_t firstFrame,
                                                   std::uint64_t frameCount, Kyed::FrameRate rate,
                                                   Kyed::CaptureOutput& output) {
    if (project.musicOutput() == nullptr)
        return std::nullopt;
    // The sound as playback plays it: in the playback format of the music's first link, every
    // link converted to it, its speakers in WAVE's order and named in the file.
    Kyed::MusicSampleSource music = Kyed::playbackSamples(
        Kyed::VorbisDecoder::open(project.musicFile().c_str(), false, *Kyen::globalFileSystem()));
    const auto sampleRate = static_cast<std::uint32_t>(music.rate());
    const Kyed::OutputChannels speakers =
        Kyed::OutputChannels::wave(static_cast<std::uint32_t>(music.channels()));
    Kyed::ReorderedMusic<Kyed::MusicSampleSource> ordered(music, speakers);
    // Both ends are counted from the capture's start and subtracted, so neighbouring parts round
    // their common edge alike. At 48000 Hz and 25 frames a second, 25 frames from frame 50 start
    // at sample 96000 and take 48000.
    const std::uint64_t before = Kyed::captureSoundFrames(firstFrame, rate, sampleRate);
    const std::uint64_t soundFrames =
        Kyed::captureSoundFrames(firstFrame + frameCount, rate, sampleRate) - before;
    Kyed::WavFileWriter wav = output.soundTrackWriter(sampleRate, speakers.channels(), soundFrames,
                                                      speakers.waveMask());
    // The start is a position in the production: where fromMs falls, plus the samples of earlier
    // parts.
    Kyed::writeSoundTrack(ordered, project.musicStartMs(), soundFrames, wav,
                          Kyed::captureSoundStart(fromMs, sampleRate) + before);
    wav.finish();
    // Named as the player names it.
    if (music.unplayableLinkFound())
        Kyed::logMessage(printableName(project.musicFile()) + ": " +
                         Kyed::MusicSampleSource::unplayableLinkDamage);
    return CaptureSound{sampleRate, before, soundFrames};
}
