#pragma once
// A source of texture storage in memory allocated outside the GL driver, which GL imports as a
// memory object (GL_EXT_memory_object). A driver that fills the storage it allocates itself
// (Mesa's llvmpipe writes zeros over all of it, some 3 s for each gigabyte here) holds the calling
// thread for as long; imported memory is only mapped. Where the driver maps it into this process,
// its pages are read once on a thread of their own (Ky::PageWarmer) before the texture's pixels
// are written, so that their first touch costs the writer nothing. The memory object must outlive
// its texture: Ky::deleteTexture deletes it after the texture, from TextureDesc::memoryObject. The
// one source is Vulkan's (gfx/objects/vulkan_storage.h, not on Windows).

#include "gfx/objects/page_warmer.h"

#include <cstdint>
#include <memory>

namespace Ky {

class ImportedStorage {
public:
    // A texture's imported storage.
    struct Storage {
        std::uint32_t memoryObject = 0; // 0: none imported
        // Warming the storage's pages, when the driver maps them here and they are many; the
        // texture is written once it is done, and deleted only after it is destroyed.
        std::unique_ptr<PageWarmer> warmer;
    };

    virtual ~ImportedStorage() = default;

    // Gives the 2D texture `texture` (a name not yet given storage) immutable storage of `levels`
    // levels of internalFormat at width x height, binding it through the state cache, and returns
    // it; no memory object, with the texture left without storage, when the format or the size
    // cannot be imported.
    virtual Storage storage2d(std::uint32_t texture, int levels, std::uint32_t internalFormat,
                              std::int32_t width, std::int32_t height) const = 0;
};

} // namespace Ky
