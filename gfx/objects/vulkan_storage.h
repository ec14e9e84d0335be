#pragma once
// Texture storage in memory that Vulkan allocates (Ky::ImportedStorage), on the Vulkan device that
// is the GL context's own: the one whose device and driver UUIDs are those the context gives
// (GL_EXT_memory_object). Each storage is measured by a Vulkan image of the texture's size and
// levels, allocated as memory that can be exported, and handed to GL as a file descriptor
// (GL_EXT_memory_object_fd), which GL then owns; the Vulkan image and memory go at once, the GL
// memory object holding the pages. Storage of 4 MB or more that the driver maps into this process
// is warmed (Ky::PageWarmer). Vulkan is loaded at run time (libvulkan.so.1): the player
// neither links it nor needs it, and without it textures take their storage from GL as before.
// Main thread only, with the context current. Not on Windows (file descriptors).

#include "gfx/objects/imported_storage.h"

#include <cstdint>
#include <memory>

namespace Ky {

class VulkanStorage final : public ImportedStorage {
public:
    // The source, made while the loading screen shows (it loads the Vulkan library and driver and
    // makes a device); nothing when the context lacks GL_EXT_memory_object_fd, when Vulkan 1.1
    // cannot be loaded or when no device is the context's own.
    static std::unique_ptr<VulkanStorage> open();
    ~VulkanStorage() override;
    VulkanStorage(const VulkanStorage&) = delete;
    VulkanStorage& operator=(const VulkanStorage&) = delete;

    // The sized 8-bit formats of pictures: RGBA8, RGB8, LUMINANCE8_ALPHA8 and LUMINANCE8 and their
    // sRGB counterparts; any other format gives none.
    Storage storage2d(std::uint32_t texture, int levels, std::uint32_t internalFormat,
                      std::int32_t width, std::int32_t height) const override;

    struct Vulkan; // the library, the instance, the device and their functions

private:
    explicit VulkanStorage(std::unique_ptr<Vulkan> vulkan);

    std::unique_ptr<Vulkan> vulkan_;
};

} // namespace Ky
