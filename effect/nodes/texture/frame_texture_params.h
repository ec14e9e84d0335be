#pragma once
// The sampling parameters of every frame texture that the image-sequence and video nodes fetch:
// linear filtering without mipmaps, edges clamped, the layer's defaults otherwise.

#include "gfx/objects/texture.h"

namespace Kyed::Effect {

// The frame parameters with the given sRGB flag.
Ky::TextureParams frameTextureParams(bool srgb);

} // namespace Kyed::Effect
