#pragma once
// The entry points of GL_EXT_memory_object and GL_EXT_memory_object_fd, through which a texture
// takes as its storage memory that was allocated outside the GL driver (gfx/objects/
// vulkan_storage.h). They are not in the list that every context loads (gl_entry_points.inc):
// only the code that imports storage looks them up, once it has found both extensions. Like the
// pointers of that list, they are named like the functions and live in namespace KyGl, null until
// loaded.

#include "gfx/binding/gl_api.h"

// The list, as (function-pointer type, name) pairs.
#define KY_GL_MEMORY_OBJECT_ENTRIES(entry)                                                         \
    entry(PFNGLCREATEMEMORYOBJECTSEXTPROC, glCreateMemoryObjectsEXT)                               \
        entry(PFNGLDELETEMEMORYOBJECTSEXTPROC, glDeleteMemoryObjectsEXT)                           \
            entry(PFNGLISMEMORYOBJECTEXTPROC, glIsMemoryObjectEXT)                                 \
                entry(PFNGLIMPORTMEMORYFDEXTPROC, glImportMemoryFdEXT)                             \
                    entry(PFNGLTEXSTORAGEMEM2DEXTPROC, glTexStorageMem2DEXT)                       \
                        entry(PFNGLGETUNSIGNEDBYTEVEXTPROC, glGetUnsignedBytevEXT)                 \
                            entry(PFNGLGETUNSIGNEDBYTEI_VEXTPROC, glGetUnsignedBytei_vEXT)

namespace KyGl {

#define KY_GL_MEMORY_OBJECT_DECLARATION(type, name) extern type name;
KY_GL_MEMORY_OBJECT_ENTRIES(KY_GL_MEMORY_OBJECT_DECLARATION)
#undef KY_GL_MEMORY_OBJECT_DECLARATION

} // namespace KyGl

namespace Ky {

// With the context current: whether it offers GL_EXT_memory_object and GL_EXT_memory_object_fd
// and every entry point above was found; the pointers are resolved (through the platform's
// resolver) only when it offers both.
bool loadGlMemoryObjectEntryPoints();

} // namespace Ky
