#pragma once
// A source of texture storage in memory allocated outside the GL driver, which GL imports as a
// memory object (GL_EXT_memory_object). A driver that fills the storage it allocates itself
// (Mesa's llvmpipe writes zeros over all of it, some 3 s for each gigabyte here) holds the calling
// thread for as long; imported memory is only mapped, and its pages are touched as the texture's
// pixels are written. The memory object must outlive its texture: Ky::deleteTexture deletes it
// after the texture, from TextureDesc::memoryObject. The one source is Vulkan's
// (gfx/objects/vulkan_storage.h, not on Windows).

#include <cstdint>

namespace Ky {

class ImportedStorage {
public:
    virtual ~ImportedStorage() = default;

    // Gives the 2D texture `texture` (a name not yet given storage) immutable storage of `levels`
    // levels of internalFormat at width x height, binding it through the state cache, and returns
    // the memory object that holds it; 0, with the texture left without storage, when the format
    // or the size cannot be imported.
    virtual std::uint32_t storage2d(std::uint32_t texture, int levels, std::uint32_t internalFormat,
                                    std::int32_t width, std::int32_t height) const = 0;
};

} // namespace Ky
