#include "gfx/binding/gl_entry_points.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"

#include <type_traits>

namespace KyGl {

#define KY_GL_ENTRY(group, type, name) type name = nullptr;
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY

} // namespace KyGl

namespace {

// An unqualified use of each name must find exactly the loaded pointer. Were a system header to
// declare a function of the same name in the global namespace, this use would be ambiguous and
// the build would stop here rather than at some distant call.
#define KY_GL_ENTRY(group, type, name)                                                             \
    static_assert(std::is_same_v<decltype(name), type>, #name " must be the loaded pointer");
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY

template <typename Pointer> void store(Pointer& pointer, Ky::GlProc proc) {
    pointer = reinterpret_cast<Pointer>(proc);
}

// The ARB forms of the buffer functions differ from the core forms only in the names of their
// size and offset types, which are the same types.
bool needsArbBufferFunctions() {
    const Ky::GlVersionNumber& version = glVersion();
    return !version.atLeast(1, 5) && hasGlExtension(Ky::GlExtension::ArbVertexBufferObject);
}

} // namespace

namespace Ky {

#define KY_GL_ENTRY(group, type, name) +1
const unsigned glLoadedEntryPointCount = 0
#include "gfx/binding/gl_entry_points.inc"
    ;
#undef KY_GL_ENTRY

void loadGlEntryPoints(GlProcResolver resolver) {
#define KY_GL_ENTRY(group, type, name) store(KyGl::name, resolver(#name));
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY
    loadWindowSystemEntryPoints(resolver);

    if (needsArbBufferFunctions()) {
#define KY_GL_ENTRY(group, type, name)
#define KY_GL_ARB_BUFFER_ENTRY(name, arbName) store(KyGl::name, resolver(#arbName));
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ARB_BUFFER_ENTRY
#undef KY_GL_ENTRY
    }
}

} // namespace Ky

void loadGlEntryPoints() {
    Ky::loadGlEntryPoints(Ky::resolveGlProc);
}

void unloadGlEntryPoints() {}
