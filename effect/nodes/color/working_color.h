#pragma once
// The working colour space: the encoding in which nodes hand colours to GL. When sRGB textures are
// available the frame buffer or the output stage encodes the frame, so colours go to GL linear;
// otherwise they go sRGB-encoded.

#include "base/vector_types.h"

namespace Kyed::Effect {

// A linear colour in the working colour space: unchanged with sRGB textures, else red, green and
// blue encoded with linearToSrgb. Alpha is never changed.
Kyen::Rgba toWorkingColor(const Kyen::Rgba& linear);

} // namespace Kyed::Effect
