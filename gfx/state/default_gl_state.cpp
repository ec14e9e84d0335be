// The default GL state around the renderer's frame and around nodes that draw on their own.

#include "gfx/state/default_gl_state.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/state/gl_state_cache_detail.h"

#include <algorithm>

void pushDefaultGlState(GlStateCache& snapshot) {
    GlStateCache& cache = glStateCache;
    // Copied before the first change, so the snapshot holds the caller's values.
    snapshot = cache;

    cache.setMatrixMode(GL_PROJECTION);
    // The matrix calls act on whichever stack the mode selects, so each mode switch must come
    // first. Only the projection is saved on GL's stack; the modelview matrix is overwritten.
    glPushMatrix();
    glLoadIdentity();
    cache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    cache.setColor4f(1, 1, 1, 1);
    cache.setClearColor4f(0, 0, 0, 1);
    const float black[4] = {0, 0, 0, 1};
    cache.setLightModelAmbient(black);
    cache.setDepthFunc(GL_LEQUAL);

    cache.setCullFaceEnabled(true);
    cache.setDepthTestEnabled(true);
    cache.setAlphaTestEnabled(false);
    cache.setBlendEnabled(false);
    cache.setColorMaterialEnabled(false);
    cache.setFogEnabled(false);
    cache.setLightingEnabled(false);
    cache.setLineSmoothEnabled(false);
    cache.setLineStippleEnabled(false);
    cache.setNormalizeEnabled(false);
    cache.setPointSmoothEnabled(false);
    cache.setPointSpriteEnabled(false);
    cache.setPolygonOffsetFillEnabled(false);
    cache.setPolygonOffsetLineEnabled(false);
    cache.setPolygonOffsetPointEnabled(false);
    cache.setRescaleNormalEnabled(false);
    cache.setStencilTestEnabled(false);

    cache.setMatrixMode(GL_TEXTURE);
    // The texture matrix belongs to the active unit, so each unit is selected before its load.
    // Counting down leaves unit 0 active: four units are visited as 3, 2, 1, 0.
    for (unsigned unit = GlStateCacheDetail::unitCount(); unit-- > 0;) {
        cache.setActiveTexture(unit);
        cache.setTexture2dEnabled(false);
        cache.bindTexture2d(0);
        glLoadIdentity();
    }

    cache.setMatrixMode(GL_MODELVIEW);
    cache.setShadeModel(GL_SMOOTH);
    cache.setPointSize(1);
    cache.setLineWidth(1);
}

void popDefaultGlState(const GlStateCache& snapshot) noexcept {
    GlStateCache& cache = glStateCache;
    // This also restores the snapshot's matrix mode, so the projection mode has to be selected
    // after it; otherwise glPopMatrix could pop another stack.
    cache.applyDiff(snapshot);

    cache.setMatrixMode(GL_PROJECTION);
    glPopMatrix();

    cache.setMatrixMode(GL_TEXTURE);
    for (unsigned unit = GlStateCacheDetail::unitCount(); unit-- > 0;) {
        cache.setActiveTexture(unit);
        glLoadIdentity();
    }

    cache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
