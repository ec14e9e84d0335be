#pragma once
// The beat of the sample production's music (data/sample/music.cmake): 120 beats a minute, four
// to a bar, a chord every six beats. The scenes that follow the music take these from here or from
// their caller.

#include <cstdint>

namespace SampleProduction {

constexpr std::uint64_t beatMs = 500;
constexpr std::uint32_t beatsPerBar = 4;
constexpr std::uint64_t chordMs = 3000;

} // namespace SampleProduction
