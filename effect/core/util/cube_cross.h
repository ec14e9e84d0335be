#pragma once
// A cube map unfolded as a cross of six unit cells, four wide and three high: the previews of
// cube-map textures and of variance cube maps draw it.

namespace Kyed::Effect::Util {

// Loads the projection that fits the 4 x 3 cross into the cached viewport: with A = width /
// height, glOrtho(0, 3A, 0, 3, -1, 1) when 3A >= 4, else glOrtho(0, 4, 0, 4 / A, -1, 1); then,
// in the modelview matrix, a translation by ((3A - 4) / 2, 0, 0) or (0, (4 / A - 3) / 2, 0) that
// centres the cross. The modelview mode is left selected.
void loadCubeCrossView();

// One GL_QUADS batch of the six faces in their cells with 3D texture coordinates: +X at x 0-1,
// -X at 2-3 and -Z at 3-4 in the middle row with +Z at 1-2, +Y above and -Y below +Z.
void drawCubeCross();

} // namespace Kyed::Effect::Util
