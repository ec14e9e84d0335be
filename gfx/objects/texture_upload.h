#pragma once
// Uploads into level 0 of an existing 1D, 2D or 3D texture, by name. Main thread only. Neither checks
// that the region fits the texture; GL reports that.

#include <cstdint>

namespace Ky {
class Image;
}

// The image's full width (and height) at offset 0, in the image's transfer format; from its
// pixel-unpack buffer when it has one (bound through the state cache for the call), else from its
// memory.
void uploadImage1d(std::uint32_t texture, const Ky::Image& image);
void uploadImage2d(std::uint32_t texture, const Ky::Image& image);

// A region of level 0. The unpack alignment is 1 for the call when the width is not a multiple of
// the cached one. With GL_EXT_direct_state_access the named call; otherwise the texture is bound
// on the active unit for the call and the previous binding restored.
void texSubImage1d(std::uint32_t texture, std::int32_t offset, std::int32_t width,
                   std::uint32_t format, std::uint32_t type, const void* pixels);
void texSubImage2d(std::uint32_t texture, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::uint32_t format, std::uint32_t type,
                   const void* pixels);
void texSubImage3d(std::uint32_t texture, std::int32_t x, std::int32_t y, std::int32_t z,
                   std::int32_t width, std::int32_t height, std::int32_t depth,
                   std::uint32_t format, std::uint32_t type, const void* pixels);
