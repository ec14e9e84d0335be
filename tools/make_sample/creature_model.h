#pragma once
// The sample production's model: a generated creature, a caterpillar of rings on a spine of nested
// bones that sways and crawls, with materials, three lamps, a camera that tracks it, timeline
// markers and a closed path curve around it. Written by make-sample-production into the sample
// archive; the model scene draws it (model_scene.cpp).

#include "effect/kym/file/kym_writer.h"

#include <cstdint>
#include <string>

namespace SampleProduction {

// The model's name in the archive, relative to the project's directory.
constexpr const char* creatureModelFile = "models/creature.kym";

// Shape of the creature.
constexpr int creatureRings = 24;
constexpr int creatureRingVertices = 12;
constexpr int creatureSpineBones = 6;
constexpr int creaturePathPoints = 8;

// The layers of the creature's meshes, and of the translucent floor it is mirrored in.
constexpr std::uint32_t creatureLayer = 1;
constexpr std::uint32_t creatureFloorLayer = 2;

// The index of the creature's skin among the file's materials (skin, belly, eyes, floor), and of
// its key spot and its sun (the rim light) among its lamps (key, fill, rim).
constexpr std::int32_t creatureSkinMaterial = 0;
constexpr std::int32_t creatureKeyLamp = 0;
constexpr std::int32_t creatureSunLamp = 2;

// The whole .kym file in the encoding.
std::string buildCreatureModel(Kyed::Effect::Kym::KymEncoding encoding);

} // namespace SampleProduction
