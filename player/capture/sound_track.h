#pragma once
// The sound track of a capture: the production's music at the times of the pictures, as the
// player plays it. Track time t holds the music at t - music start: silence before the music
// starts and after it ends, and the track is exactly as long as the pictures.

#include "player/capture/wav_file_writer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Kyed {

// Writes soundFrames frames of music (a source of interleaved 16-bit frames at its rate() and
// channels(), read from its start: Kyed::MusicSampleSource) starting musicStartMs into the track,
// into wav, from the track's frame firstFrame on. The music before that frame is read and left
// out, so that a part holds the very samples of the whole track. Read failures of the source pass
// on; so do write failures.
template <class MusicSource>
void writeSoundTrack(MusicSource& music, std::uint64_t musicStartMs, std::uint64_t soundFrames,
                     WavFileWriter& wav, std::uint64_t firstFrame = 0) {
    constexpr std::size_t chunkFrames = 4096;
    const auto channels = static_cast<std::size_t>(music.channels());
    const auto rate = static_cast<std::uint64_t>(music.rate());
    std::vector<std::int16_t> chunk(chunkFrames * channels);
    std::uint64_t done = 0;
    auto silence = [&](std::uint64_t frames) {
        std::fill(chunk.begin(), chunk.end(), std::int16_t(0));
        while (frames > 0) {
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(frames, chunkFrames));
            wav.write(chunk.data(), count);
            frames -= count;
            done += count;
        }
    };
    const std::uint64_t musicStart = musicStartMs * rate / 1000;
    silence(musicStart > firstFrame ? std::min(soundFrames, musicStart - firstFrame) : 0);
    music.seekMs(0);
    for (std::uint64_t skip = firstFrame > musicStart ? firstFrame - musicStart : 0; skip > 0;) {
        const std::size_t got = music.read(
            chunk.data(), static_cast<std::size_t>(std::min<std::uint64_t>(skip, chunkFrames)));
        if (got == 0)
            break;
        skip -= got;
    }
    while (done < soundFrames) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(soundFrames - done, chunkFrames));
        const std::size_t got = music.read(chunk.data(), wanted);
        if (got == 0)
            break;
        wav.write(chunk.data(), got);
        done += got;
    }
    silence(soundFrames - done);
}

} // namespace Kyed
