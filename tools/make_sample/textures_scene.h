#pragma once
// The sample production's texture scene, "textures": a picture loaded in the background, a cube
// map of six coloured faces and a colour-map ramp, shown one after the other through their
// previews. The pictures are made by the build and packed into data.ky beside the project.

#include <cstdint>

namespace Kyed {
class MainChannel;
}

namespace SampleProduction {

class ProjectBuilder;

// The picture and the six cube faces, by the names data.ky holds them under.
extern const char* const texturesPicture;
extern const char* const texturesCubeFaces[6];

// The scene's effect, placed on channel over [start, start + length); each texture is shown for
// a third of it.
void placeTexturesScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                        std::uint64_t length);

} // namespace SampleProduction
