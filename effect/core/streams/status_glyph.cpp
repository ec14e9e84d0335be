/*
 * Builds either sign from two rotated rectangles in immediate mode. drawStatusGlyph sets a
 * projection with y from -1 to 1 and x widened by the aspect ratio, then the chosen function
 * places its bars through the modelview matrix and leaves that at identity. The first bar
 * multiplies onto the modelview matrix already loaded.
 */
#include "effect/core/streams/status_glyph.h"

#include "effect/core/streams/flat_draw_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

namespace {

void fan(const float (&corners)[4][2]) {
    glBegin(GL_TRIANGLE_FAN);
    for (const auto& corner : corners)
        glVertex2f(corner[0], corner[1]);
    glEnd();
}

void drawCheckMark() {
    glStateCache.setColor4f(138 / 255.0f, 226 / 255.0f, 52 / 255.0f, 1.0f);
    glTranslatef(-0.25f, -0.8f, 0.0f);
    // Both arms turn about the point (-0.25, -0.8): this short one leans left, the long one right.
    glRotatef(45.0f, 0.0f, 0.0f, 1.0f);
    fan({{0.0f, 0.0f}, {0.3f, 0.0f}, {0.3f, 1.0f}, {0.0f, 1.0f}});
    glLoadIdentity();
    glTranslatef(-0.25f, -0.8f, 0.0f);
    glRotatef(45.0f, 0.0f, 0.0f, -1.0f);
    fan({{-0.3f, 0.0f}, {0.0f, 0.0f}, {0.0f, 2.0f}, {-0.3f, 2.0f}});
    glLoadIdentity();
}

void drawCross() {
    glStateCache.setColor4f(239 / 255.0f, 41 / 255.0f, 41 / 255.0f, 1.0f);
    const float bar[4][2] = {{-0.15f, -1.0f}, {0.15f, -1.0f}, {0.15f, 1.0f}, {-0.15f, 1.0f}};
    glRotatef(45.0f, 0.0f, 0.0f, -1.0f);
    fan(bar);
    // Without this reset the two turns would cancel and the second bar would stand upright.
    glLoadIdentity();
    glRotatef(45.0f, 0.0f, 0.0f, 1.0f);
    fan(bar);
    glLoadIdentity();
}

} // namespace

void drawStatusGlyph(bool ok) {
    FlatDrawState flat;

    const GlStateCache::Box& viewport = glStateCache.viewport;
    const double aspect =
        viewport.height > 0 ? double(viewport.width) / double(viewport.height) : 1.0;
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-aspect, aspect, -1.0, 1.0, -1.0, 1.0);
    glStateCache.setMatrixMode(GL_MODELVIEW);

    if (ok)
        drawCheckMark();
    else
        drawCross();
}

} // namespace Kyed::Effect
