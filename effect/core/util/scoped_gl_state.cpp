/*
 * Keeps the projection and modelview matrices on GL's own stacks; the mode_ member reads the
 * matrix mode before the constructor body changes it.
 */
#include "effect/core/util/scoped_gl_state.h"

#include "gfx/binding/gl_api.h"

namespace Kyed::Effect::Util {

PushedMatrices::PushedMatrices() {
    glStateCache.setMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

PushedMatrices::~PushedMatrices() {
    glStateCache.setMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace Kyed::Effect::Util
