/*
 * Holds the pointers for importing memory into GL and fills them on demand. One entry list is
 * expanded to define the pointers, to check their types and to load them, so a pair added there
 * reaches all three steps.
 */
#include "gfx/binding/gl_memory_objects.h"

#include "gfx/binding/gl_entry_points.h"

#include <cstring>
#include <type_traits>

namespace KyGl {

#define KY_GL_MEMORY_OBJECT_DEFINITION(type, name) type name = nullptr;
KY_GL_MEMORY_OBJECT_ENTRIES(KY_GL_MEMORY_OBJECT_DEFINITION)
#undef KY_GL_MEMORY_OBJECT_DEFINITION

} // namespace KyGl

namespace {

// As for the loader's list: an unqualified name must find exactly the loaded pointer.
#define KY_GL_MEMORY_OBJECT_CHECK(type, name)                                                      \
    static_assert(std::is_same_v<decltype(name), type>, #name " must be the loaded pointer");
KY_GL_MEMORY_OBJECT_ENTRIES(KY_GL_MEMORY_OBJECT_CHECK)
#undef KY_GL_MEMORY_OBJECT_CHECK

// Whether name occurs in the context's GL_EXTENSIONS text as a whole, space-separated word.
bool offers(const char* name) {
    const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::size_t length = std::strlen(name);
    for (const char* at = text; at != nullptr && (at = std::strstr(at, name)) != nullptr;
         at += length) {
        // The first test keeps at[-1] from reading before the text. In "GL_EXT_memory_object_fd"
        // the shorter name is followed by '_', so that hit is rejected and the search goes on
        // behind it.
        const bool starts = at == text || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace

namespace Ky {

bool loadGlMemoryObjectEntryPoints() {
    if (!offers("GL_EXT_memory_object") || !offers("GL_EXT_memory_object_fd"))
        return false;
    bool found = true;
// Each pointer is assigned even after an earlier one came back null, so a false result can leave
// some of them set.
#define KY_GL_MEMORY_OBJECT_LOAD(type, name)                                                       \
    KyGl::name = reinterpret_cast<type>(resolveGlProc(#name));                                     \
    found = found && KyGl::name != nullptr;
    KY_GL_MEMORY_OBJECT_ENTRIES(KY_GL_MEMORY_OBJECT_LOAD)
#undef KY_GL_MEMORY_OBJECT_LOAD
    return found;
}

} // namespace Ky
