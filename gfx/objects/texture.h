#pragma once
// GL texture objects (1D, 2D, 3D and cube maps) and the ways they are made: from pixel data, from
// decoded images, from image files, with empty storage, and cube maps from six images or files.
//
// A texture is always held by a std::shared_ptr whose deleter deletes the GL texture, makes the GL
// state cache forget its name and, for a texture entered in the texture cache, removes the cache
// entry. Creation failures give an all-zero TextureDesc or an empty pointer, never an exception.
// Main thread only.

#include "base/block_pool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Kyen {
class FileSystem;
}

class TextureCache;
struct TextureCacheKey;

namespace Ky {

class Image;

// Sampling parameters handed to every texture creator; part of the texture cache's key.
struct TextureParams {
    std::uint32_t minFilter;
    std::uint32_t magFilter;
    std::uint32_t wrapS;
    std::uint32_t wrapT;
    std::uint32_t wrapR;
    bool compress;       // ask for the generic compressed counterpart of the internal format
    float priority;      // GL_TEXTURE_PRIORITY
    bool srgb;           // ask for the sRGB counterpart of the internal format
    float maxAnisotropy; // GL_TEXTURE_MAX_ANISOTROPY_EXT

    // GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT on all three axes, no compression, priority
    // 0.5, sRGB on, anisotropy 1. Callers copy it and change what they need.
    static const TextureParams defaults;
};

// Every field equal; the two float fields compare as numbers (so a NaN never equals anything and
// -0 equals 0).
bool operator==(const TextureParams& a, const TextureParams& b);
inline bool operator!=(const TextureParams& a, const TextureParams& b) {
    return !(a == b);
}

// A GL texture not yet owned by a Ky::Texture. All fields are 0 when creation failed.
struct TextureDesc {
    std::uint32_t target = 0; // GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D or GL_TEXTURE_CUBE_MAP
    std::uint32_t id = 0;     // GL texture name; 0 = no texture
    std::uint32_t internalFormat = 0; // what GL was given
    std::int32_t width = 0;
    std::int32_t height = 0; // 1 for 1D
    std::int32_t depth = 0;  // 1 for 1D, 2D and cube maps

    // From pixel data in format/type. The data pointer goes to GL unchanged: with a pixel-unpack
    // buffer bound it is an offset into that buffer. internalFormat may be a channel count 1-4.
    static TextureDesc create1d(const void* data, std::uint32_t internalFormat, std::int32_t width,
                                std::uint32_t format, std::uint32_t type,
                                const TextureParams& params);
    static TextureDesc create2d(const void* data, std::uint32_t internalFormat, std::int32_t width,
                                std::int32_t height, std::uint32_t format, std::uint32_t type,
                                const TextureParams& params);
    static TextureDesc create3d(const void* data, std::uint32_t internalFormat, std::int32_t width,
                                std::int32_t height, std::int32_t depth, std::uint32_t format,
                                std::uint32_t type, const TextureParams& params);

    // From a decoded image (uploaded from its pixel-unpack buffer when it has one). An
    // internalFormat of 0 chooses by the image's channels. A 1D texture takes the image's width.
    static TextureDesc fromImage1d(const Image& image, const TextureParams& params,
                                   std::uint32_t internalFormat);
    static TextureDesc fromImage2d(const Image& image, const TextureParams& params,
                                   std::uint32_t internalFormat);

    // Decode a file (mirror off, flip on, bgr on) and make the texture from it.
    static TextureDesc fromFile1d(const char* name, const TextureParams& params,
                                  std::uint32_t internalFormat, Kyen::FileSystem& fileSystem);
    static TextureDesc fromFile2d(const char* name, const TextureParams& params,
                                  std::uint32_t internalFormat, Kyen::FileSystem& fileSystem);
    // The same from PNG or JPEG bytes in memory.
    static TextureDesc fromMemory1d(const void* data, std::size_t size, const TextureParams& params,
                                    std::uint32_t internalFormat);
    static TextureDesc fromMemory2d(const void* data, std::size_t size, const TextureParams& params,
                                    std::uint32_t internalFormat);

    // Uninitialised level 0 in the requested internal format. Without mipmaps both filters are
    // reduced to their base filters; with mipmaps the caller fills the levels later.
    static TextureDesc empty1d(std::uint32_t internalFormat, std::int32_t width,
                               const TextureParams& params, bool mipmaps);
    static TextureDesc empty2d(std::uint32_t internalFormat, std::int32_t width,
                               std::int32_t height, const TextureParams& params, bool mipmaps);
    static TextureDesc empty3d(std::uint32_t internalFormat, std::int32_t width,
                               std::int32_t height, std::int32_t depth, const TextureParams& params,
                               bool mipmaps);
    // Six uninitialised square faces; width must equal height.
    static TextureDesc emptyCube(std::uint32_t internalFormat, std::int32_t width,
                                 std::int32_t height, const TextureParams& params, bool mipmaps);

    // A cube map from six images in face order (+X, -X, +Y, -Y, +Z, -Z). All six must be valid,
    // square, of one size and of one channel count, or nothing is created.
    static TextureDesc cubeFromImages(const Image* const faces[6], const TextureParams& params,
                                      std::uint32_t internalFormat);
    // Decode six files (mirror on, flip off, bgr on) and make the cube map.
    static TextureDesc cubeFromFiles(const char* const names[6], const TextureParams& params,
                                     std::uint32_t internalFormat, Kyen::FileSystem& fileSystem);
};

// Deletes the texture of desc, which the GL state cache forgets. Nothing for a desc without a GL
// name.
void deleteTexture(const TextureDesc& desc);

class Texture : public std::enable_shared_from_this<Texture>, public Kyen::PooledObject {
public:
    // Owns the description; empty when its id is 0.
    static std::shared_ptr<Texture> fromDesc(const TextureDesc& desc);

    // Empty textures (the empty creators of TextureDesc), owned.
    static std::shared_ptr<Texture> create1d(std::uint32_t internalFormat, std::int32_t width,
                                             const TextureParams& params, bool mipmaps);
    static std::shared_ptr<Texture> create2d(std::uint32_t internalFormat, std::int32_t width,
                                             std::int32_t height, const TextureParams& params,
                                             bool mipmaps);
    static std::shared_ptr<Texture> create3d(std::uint32_t internalFormat, std::int32_t width,
                                             std::int32_t height, std::int32_t depth,
                                             const TextureParams& params, bool mipmaps);
    static std::shared_ptr<Texture> createCube(std::uint32_t internalFormat, std::int32_t width,
                                               std::int32_t height, const TextureParams& params,
                                               bool mipmaps);

    // Load a 1D or 2D texture from an image file; with useCache through the texture cache, so
    // that loads of one unchanged file with equal format and parameters share one texture while
    // any holder keeps it. A null name gives an empty pointer.
    static std::shared_ptr<Texture> load1d(const char* name, const TextureParams& params,
                                           std::uint32_t internalFormat, bool useCache,
                                           Kyen::FileSystem& fileSystem);
    static std::shared_ptr<Texture> load2d(const char* name, const TextureParams& params,
                                           std::uint32_t internalFormat, bool useCache,
                                           Kyen::FileSystem& fileSystem);
    static std::shared_ptr<Texture> load1d(const std::string& name, const TextureParams& params,
                                           std::uint32_t internalFormat, bool useCache,
                                           Kyen::FileSystem& fileSystem) {
        return load1d(name.c_str(), params, internalFormat, useCache, fileSystem);
    }
    static std::shared_ptr<Texture> load2d(const std::string& name, const TextureParams& params,
                                           std::uint32_t internalFormat, bool useCache,
                                           Kyen::FileSystem& fileSystem) {
        return load2d(name.c_str(), params, internalFormat, useCache, fileSystem);
    }
    // A cube map from six face files in face order.
    static std::shared_ptr<Texture> loadCube(const char* const names[6],
                                             const TextureParams& params,
                                             std::uint32_t internalFormat, bool useCache,
                                             Kyen::FileSystem& fileSystem);

    // Replace level 0 of a 1D or 2D texture with an image of the same size (other targets:
    // nothing). The file and data forms decode with mirror off, flip on, bgr on.
    void uploadImage(const Image& image);
    void uploadImageFile(const char* name, Kyen::FileSystem& fileSystem);
    void uploadImageData(const void* data, std::size_t size);

    std::uint32_t target() const { return desc_.target; }
    std::uint32_t id() const { return desc_.id; }
    std::uint32_t internalFormat() const { return desc_.internalFormat; }
    std::int32_t width() const { return desc_.width; }
    std::int32_t height() const { return desc_.height; }
    std::int32_t depth() const { return desc_.depth; }
    const TextureDesc& desc() const { return desc_; }

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

private:
    friend class ::TextureCache;
    struct Deleter;

    explicit Texture(const TextureDesc& desc);
    ~Texture();

    // Owns a new texture (entered in the cache under a copy of key when key is not null).
    static std::shared_ptr<Texture> own(const TextureDesc& desc,
                                        std::unique_ptr<TextureCacheKey> key);

    TextureDesc desc_;
    std::unique_ptr<TextureCacheKey> key_; // set only while the texture is in the cache
};

} // namespace Ky
