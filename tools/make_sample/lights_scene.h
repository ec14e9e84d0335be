#pragma once
// The sample production's lights scene: a shadow-casting spot light sweeping over the hex field,
// its colour changing with the chords, the shafts of its cone drawn by light rays, joined by a
// variance point light glowing as a sphere that swells on the beat and a variance spot with rays
// of its own.

#include <cstdint>

namespace Kyed {
class MainChannel;
} // namespace Kyed

namespace SampleProduction {

class ProjectBuilder;

// The scene's effect, placed on channel over [start, start + length); a beat every beatMs and a
// chord every chordMs from start.
void placeLightsScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                      std::uint64_t length, std::uint64_t beatMs, std::uint64_t chordMs);

} // namespace SampleProduction
