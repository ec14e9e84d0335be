#pragma once
// The sample production's scene of moving pictures, "sequences": a numbered series of PNG images
// cross-faded from frame to frame, then a short Theora clip, both made by the build
// (data/CMakeLists.txt) and packed into data.ky under the names below.

#include <cstdint>

namespace Kyed {
class MainChannel;
}

namespace SampleProduction {

class ProjectBuilder;

// The files the scene plays: four images (frame 1 to 4) and the clip of eight frames.
constexpr const char* sequenceFirstFile = "sequences/glow01.png";
constexpr const char* sequenceLastFile = "sequences/glow04.png";
constexpr const char* sequenceClipFile = "sequences/clip.ogv";

// The scene's effect, placed on channel over [start, start + length): the image series for the
// first half (one frame per second), the clip for the second (four frames per second).
void placeSequencesScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                         std::uint64_t length);

} // namespace SampleProduction
