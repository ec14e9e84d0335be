#pragma once
// A check of music files that needs no decoder: the build tools link no audio library.

#include <string>

namespace SampleProduction {

// Whether the file at path begins an Ogg Vorbis stream: a first Ogg page that begins its stream
// and holds a Vorbis identification header of version 0 with channels and a sample rate.
bool beginsOggVorbisStream(const std::string& path);

} // namespace SampleProduction
