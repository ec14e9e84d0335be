#include "gfx/binding/gl_entry_points.h"

#include "gfx/binding/wgl_entry_points.h"

#include <cstdint>

namespace Ky {

GlProc resolveGlProc(const char* name) {
    const PROC proc = wglGetProcAddress(name);
    // Some drivers answer a name they lack with 1, 2, 3 or -1 instead of null.
    const auto value = reinterpret_cast<std::intptr_t>(proc);
    if (value >= -1 && value <= 3)
        return nullptr;
    return reinterpret_cast<GlProc>(proc);
}

void loadWindowSystemEntryPoints(GlProcResolver resolver) {
    loadWglEntryPoints(resolver);
}

} // namespace Ky
