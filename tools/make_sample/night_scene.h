#pragma once
// The sample production's night scene: a sky box around a camera flying round a twisting cloud of
// sparks, mirrored in a plane below it, seen through the camera flight of a model file. The sky is drawn by the production's
// own program, whose stages data.ky holds and whose tint brightens over the scene.

#include <cstdint>

namespace Kyed {
class MainChannel;
}

namespace SampleProduction {

class ProjectBuilder;

// The files the scene reads from data.ky.
extern const char* const nightSkyFaces[6];
extern const char* const nightSpark;
extern const char* const nightSkyStages[2]; // vertex, fragment

// The scene's effect, placed on channel over [start, start + length).
void placeNightScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                     std::uint64_t length);

} // namespace SampleProduction
