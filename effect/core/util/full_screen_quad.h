#pragma once
// The full-screen quad of post-processing passes.

namespace Kyed::Effect::Util {

// Loads the projection matrix with glOrtho(0, 1, 0, 1, -1, 1) (left loaded; the matrix mode is
// restored) and draws the unit quad (0, 0), (1, 0), (1, 1), (0, 1), its corners also its texture
// coordinates, as GL_QUADS from client memory with whatever program is current. Depth test and
// face culling are off for the draw; the vertex array and the texture-coordinate array of the
// client-active unit are enabled and GL_ARRAY_BUFFER bound to 0 for the draw; all of it is
// restored. The modelview matrix is not touched.
void drawFullScreenQuad();

} // namespace Kyed::Effect::Util
