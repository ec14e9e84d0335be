#pragma once
// The sound track of a capture from the production's music, as playback converts it.

#include "player/capture/frame_rate.h"

#include <cstdint>

namespace Kyed {
class CaptureOutput;
class Project;
} // namespace Kyed

// Writes the sound track of the pictures' span (frameCount frames at rate from the production
// time fromMs on) of project into output's sound track: the project's music read through the
// process-wide file system at the rate and channel count playback opens its device with, placed
// at the music's start. False (and nothing written) when the project has no music. Failures pass
// on as std::runtime_error.
bool writeCaptureSoundTrack(const Kyed::Project& project, std::uint64_t fromMs,
                            std::uint64_t frameCount, Kyed::FrameRate rate,
                            Kyed::CaptureOutput& output);
