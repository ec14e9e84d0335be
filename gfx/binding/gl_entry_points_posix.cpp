#include "gfx/binding/gl_entry_points.h"

#include "gfx/binding/gl_api.h"

#include <GL/glx.h>

namespace Ky {

GlProc resolveGlProc(const char* name) {
    return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

// GLX's extension functions are looked up where they are used.
void loadWindowSystemEntryPoints(GlProcResolver) {}

} // namespace Ky
