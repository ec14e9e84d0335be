/*
 * Turns TextureDesc values into owned textures and ties the life of the GL name to the last shared
 * pointer. Each creator builds a desc first and passes it to own(), through fromDesc() or the
 * cache's insert(); a desc with id 0 becomes an empty pointer there. File loads with useCache look
 * in the TextureCache before they decode and record the new texture afterwards. The upload methods
 * change the pixels of an existing texture and leave its desc and cache key as they were.
 */
#include "gfx/objects/texture.h"

#include "base/file_system.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture_cache.h"
#include "gfx/objects/texture_upload.h"
#include "gfx/pictures/image.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <utility>

namespace Ky {

void deleteTexture(const TextureDesc& desc) {
    if (desc.id == 0)
        return;
    const GLuint id = desc.id;
    glDeleteTextures(1, &id);
    // GL may hand a deleted name out again, so a binding still remembered under this name could be
    // taken for one of the next texture that gets it.
    glStateCache.forgetTexture(id);
}

// The destructor of Texture is private, so the default deleter of shared_ptr could not call it; a
// nested type can.
struct Texture::Deleter {
    void operator()(Texture* texture) const { delete texture; }
};

Texture::Texture(const TextureDesc& desc) : desc_(desc) {}

// Leaves the cache first, so that a lookup never meets a texture whose GL name is gone.
Texture::~Texture() {
    // The address goes along with the key because a newer texture may have taken over the entry;
    // erase() then leaves that entry alone.
    if (key_)
        TextureCache::instance().erase(*key_, this);
    deleteTexture(desc_);
}

// Makes the one shared pointer from which all others of this texture are copied. Building it also
// sets the weak reference inherited from enable_shared_from_this, which TextureCache::find() needs
// to get from a raw pointer back to an owner. The pool allocator here serves the shared pointer's
// control block, not the texture.
std::shared_ptr<Texture> Texture::own(const TextureDesc& desc,
                                      std::unique_ptr<TextureCacheKey> key) {
    if (desc.id == 0)
        return nullptr;
    Texture* texture = new Texture(desc);
    texture->key_ = std::move(key);
    return std::shared_ptr<Texture>(texture, Deleter(), Kyen::PoolAllocator<Texture>());
}

std::shared_ptr<Texture> Texture::fromDesc(const TextureDesc& desc) {
    return own(desc, nullptr);
}

std::shared_ptr<Texture> Texture::create1d(std::uint32_t internalFormat, std::int32_t width,
                                           const TextureParams& params, bool mipmaps) {
    return fromDesc(TextureDesc::empty1d(internalFormat, width, params, mipmaps));
}

std::shared_ptr<Texture> Texture::create2d(std::uint32_t internalFormat, std::int32_t width,
                                           std::int32_t height, const TextureParams& params,
                                           bool mipmaps) {
    return fromDesc(TextureDesc::empty2d(internalFormat, width, height, params, mipmaps));
}

std::shared_ptr<Texture> Texture::create3d(std::uint32_t internalFormat, std::int32_t width,
                                           std::int32_t height, std::int32_t depth,
                                           const TextureParams& params, bool mipmaps) {
    return fromDesc(TextureDesc::empty3d(internalFormat, width, height, depth, params, mipmaps));
}

std::shared_ptr<Texture> Texture::createCube(std::uint32_t internalFormat, std::int32_t width,
                                             std::int32_t height, const TextureParams& params,
                                             bool mipmaps) {
    return fromDesc(TextureDesc::emptyCube(internalFormat, width, height, params, mipmaps));
}

namespace {

// The common path of load1d and load2d, told apart by target. An empty result means a null name,
// an awaited picture or a failed creation.
std::shared_ptr<Texture> loadFlat(std::uint32_t target, const char* name,
                                  const TextureParams& params, std::uint32_t internalFormat,
                                  bool useCache, Kyen::FileSystem& fileSystem) {
    if (name == nullptr)
        return nullptr;
    TextureCacheKey key;
    if (useCache) {
        // The key holds the format as requested, not the one GL ends up with, so a lookup needs no
        // decoding. A file with a new modification time gives a different key and is therefore
        // decoded again.
        key = {name, fileSystem.modifiedTime(name), internalFormat, target, params};
        std::shared_ptr<Texture> cached = TextureCache::instance().find(key);
        if (cached && cached->id() != 0)
            return cached;
        // Asked after the lookup, so that a live texture is still handed out while its file is
        // awaited, and before the decoding that the wait is meant to spare.
        if (TextureCache::instance().awaits(name, target))
            return nullptr;
    }
    const TextureDesc desc =
        target == GL_TEXTURE_1D ? TextureDesc::fromFile1d(name, params, internalFormat, fileSystem)
                                : TextureDesc::fromFile2d(name, params, internalFormat, fileSystem);
    if (desc.id == 0)
        return nullptr;
    return useCache ? TextureCache::instance().insert(key, desc) : Texture::fromDesc(desc);
}

} // namespace

std::shared_ptr<Texture> Texture::load1d(const char* name, const TextureParams& params,
                                         std::uint32_t internalFormat, bool useCache,
                                         Kyen::FileSystem& fileSystem) {
    return loadFlat(GL_TEXTURE_1D, name, params, internalFormat, useCache, fileSystem);
}

std::shared_ptr<Texture> Texture::load2d(const char* name, const TextureParams& params,
                                         std::uint32_t internalFormat, bool useCache,
                                         Kyen::FileSystem& fileSystem) {
    return loadFlat(GL_TEXTURE_2D, name, params, internalFormat, useCache, fileSystem);
}

std::shared_ptr<Texture> Texture::loadCube(const char* const names[6], const TextureParams& params,
                                           std::uint32_t internalFormat, bool useCache,
                                           Kyen::FileSystem& fileSystem) {
    if (names == nullptr || std::any_of(names, names + 6, [](const char* n) { return !n; }))
        return nullptr;
    TextureCacheKey key;
    if (useCache) {
        // One stamp stands for all six faces: with times 3, 9, 5, 1, 1 and 1 the key gets 9.
        std::int64_t latest = 0;
        for (int face = 0; face < 6; ++face)
            latest = std::max(latest, fileSystem.modifiedTime(names[face]));
        // No awaits() check follows this lookup, since it answers false for a cube map target.
        key = {TextureCache::cubeName(names), latest, internalFormat, GL_TEXTURE_CUBE_MAP, params};
        std::shared_ptr<Texture> cached = TextureCache::instance().find(key);
        if (cached && cached->id() != 0)
            return cached;
    }
    const TextureDesc desc = TextureDesc::cubeFromFiles(names, params, internalFormat, fileSystem);
    if (desc.id == 0)
        return nullptr;
    return useCache ? TextureCache::instance().insert(key, desc) : fromDesc(desc);
}

void Texture::uploadImage(const Image& image) {
    if (desc_.target == GL_TEXTURE_2D)
        uploadImage2d(desc_.id, image);
    else if (desc_.target == GL_TEXTURE_1D)
        uploadImage1d(desc_.id, image);
}

void Texture::uploadImageFile(const char* name, Kyen::FileSystem& fileSystem) {
    // Checked before decoding, as uploadImage() would drop the picture of another target anyway.
    if (desc_.target != GL_TEXTURE_1D && desc_.target != GL_TEXTURE_2D)
        return;
    Image image(true);
    // When decoding fails the texture keeps its present pixels.
    if (loadPictureOrLog(image, name, fileSystem, false, true, true))
        uploadImage(image);
}

void Texture::uploadImageData(const void* data, std::size_t size) {
    if (desc_.target != GL_TEXTURE_1D && desc_.target != GL_TEXTURE_2D)
        return;
    Image image(true);
    if (image.loadMemory(data, size, false, true, true))
        uploadImage(image);
}

} // namespace Ky
