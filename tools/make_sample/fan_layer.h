#pragma once
// A layer for the sample production's scenes: a spinning fan of soft-edged blades over a plasma
// texture ("texfan" over "perlin.plasma.2d"), added over whatever the scene drew before it. The
// fan loads its own orthographic projection and leaves it loaded, with the additive blend
// function set: it is drawn last in its scene's sequence.

#include <cstdint>

namespace Kyed {
class MainTimeBlock;
}

namespace Kyed::Effect {
class Node;
}

namespace SampleProduction {

class ProjectBuilder;

// Builds the fan and its plasma, connects the fan as the next drawing of sequence (a "draw-seq"
// of the effect that placed places; call it after the scene's other drawings are connected, so
// that the fan comes last) and turns it about the view axis over [start, start + length): one
// blade step every fanStepMs, as a steady spin. Returns the fan.
Kyed::Effect::Node* spinningPlasmaFan(ProjectBuilder& build, Kyed::MainTimeBlock& placed,
                                      Kyed::Effect::Node* sequence, std::uint64_t start,
                                      std::uint64_t length);

// The time the fan takes to turn by one blade step.
constexpr std::uint64_t fanStepMs = 1500;

} // namespace SampleProduction
