#pragma once
// The preview that a texture source draws as an effect's output: a 1D texture stretched over the
// viewport, a 2D texture fitted into it with its aspect kept, a 3D texture on six spheres seen
// from six sides, a cube map unfolded as a cross with six reflecting spheres around it. The GL
// state it changes goes through the GL state cache and is restored, apart from the matrices.

namespace Ky {
class Texture;
}

namespace Kyed::Effect {

void drawTexturePreview(const Ky::Texture& texture);

} // namespace Kyed::Effect
