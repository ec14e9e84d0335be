#pragma once
// The sound track of a capture from the production's music, as playback converts it.

#include "player/capture/frame_rate.h"

#include <cstdint>
#include <optional>

namespace Kyed {
class CaptureOutput;
class Project;
} // namespace Kyed

// The sound track written: its rate, its first sample in the track of the capture from fromMs on
// and its samples.
struct CaptureSound {
    std::uint32_t rate = 0;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// Writes the sound track of the pictures' span (frameCount frames at rate from frame firstFrame of
// the capture from the production time fromMs on) of project into output's sound track: the
// project's music read through the process-wide file system at the rate and channel count
// playback opens its device with, placed at the music's start. Parts of a capture that meet at a
// frame share no sample and miss none. Nothing (and nothing written) when the project has no
// music. Failures pass on as std::runtime_error.
std::optional<CaptureSound> writeCaptureSoundTrack(const Kyed::Project& project,
                                                   std::uint64_t fromMs, std::uint64_t firstFrame,
                                                   std::uint64_t frameCount, Kyed::FrameRate rate,
                                                   Kyed::CaptureOutput& output);
