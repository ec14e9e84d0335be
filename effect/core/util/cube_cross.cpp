/*
 * Draws an unfolded cube map in coordinates where one cell is one unit. loadCubeCrossView sets the
 * matrices first, then drawCubeCross sends the faces with whatever cube map the caller has bound
 * and enabled. The centring translation multiplies onto the current modelview matrix, so it relies
 * on that being identity.
 */
#include "effect/core/util/cube_cross.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect::Util {

namespace {

// One face of the unfolded cube: the texture direction at each corner of its cell.
struct CrossFace {
    float directions[4][3];
    float corners[4][2];
};

} // namespace

void loadCubeCrossView() {
    const GlStateCache::Box& viewport = glStateCache.viewport;
    const double aspect =
        viewport.height > 0 ? double(viewport.width) / double(viewport.height) : 1.0;
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 1600 x 800 viewport has aspect 2: x runs from 0 to 6 and the cross moves right by 1. A
    // square one gets y from 0 to 4 and a shift up by 0.5.
    if (3 * aspect >= 4) {
        glOrtho(0, 3 * aspect, 0, 3, -1, 1);
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glTranslatef(float((3 * aspect - 4) / 2), 0, 0);
    } else {
        glOrtho(0, 4, 0, 4 / aspect, -1, 1);
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glTranslatef(0, float((4 / aspect - 3) / 2), 0);
    }
}

void drawCubeCross() {
    static const CrossFace faces[6] = {
        // +X
        {{{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}, {{0, 1}, {1, 1}, {1, 2}, {0, 2}}},
        // -X
        {{{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}}, {{2, 1}, {3, 1}, {3, 2}, {2, 2}}},
        // +Y
        {{{1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}}, {{1, 2}, {2, 2}, {2, 3}, {1, 3}}},
        // -Y
        {{{1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}}, {{1, 0}, {2, 0}, {2, 1}, {1, 1}}},
        // +Z
        {{{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}},
        // -Z
        {{{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, {{3, 1}, {4, 1}, {4, 2}, {3, 2}}},
    };
    glBegin(GL_QUADS);
    for (const CrossFace& face : faces) {
        for (int i = 0; i < 4; ++i) {
            // The component that stays at 1 or -1 over a face selects the cube-map face.
            glTexCoord3fv(face.directions[i]);
            glVertex2fv(face.corners[i]);
        }
    }
    glEnd();
}

} // namespace Kyed::Effect::Util
