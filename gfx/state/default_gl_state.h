#pragma once
// The default GL state in which the renderer runs the effect graph, and its undoing.
//
// pushDefaultGlState copies glStateCache into the caller's snapshot, pushes the projection matrix
// and puts GL, through the cache, into the default state: projection and modelview identity,
// white colour, opaque black clear colour, black light-model ambient, depth test with GL_LEQUAL,
// back-face culling on, no blending, lighting, fog or other optional capability (the scissor test
// and the sRGB frame buffer are left as they are), no 2D texture on any unit and identity texture
// matrices, smooth shading, point size and line width 1. Everything else is left as it was.
//
// popDefaultGlState brings GL and the cache back to the snapshot, pops the projection matrix and
// resets the texture matrices of every unit and the modelview matrix to identity; it ends with
// texture unit 0 active and GL_MODELVIEW as matrix mode, whatever the snapshot held for those two.
// Neither queries GL. Main thread only.

#include "gfx/state/gl_state_cache.h"

void pushDefaultGlState(GlStateCache& snapshot);
void popDefaultGlState(const GlStateCache& snapshot) noexcept;
