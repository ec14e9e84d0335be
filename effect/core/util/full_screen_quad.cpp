/*
 * Draws a unit quad over the whole viewport from client-side arrays, under a projection that maps
 * 0 to 1 onto each viewport axis.
 */
#include "effect/core/util/full_screen_quad.h"

#include "effect/core/util/scoped_gl_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_savers.h"

namespace Kyed::Effect::Util {

void drawFullScreenQuad() {
    static const float corners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    FlatDrawingState flat;
    {
        // This scope ends before the draw, giving the matrix mode back while the loaded projection
        // stays in force.
        ScopedMatrixMode mode;
        glStateCache.setMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
    }
    // The pointers name client memory only while no array buffer is bound.
    BufferBindingGuard clientMemory(GL_ARRAY_BUFFER, 0);
    ScopedClientArray vertices(GlStateCache::ClientArray::VertexArray, true);
    ScopedTexCoordArray coordinates(true);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, corners);
    glDrawArrays(GL_QUADS, 0, 4);
}

} // namespace Kyed::Effect::Util
