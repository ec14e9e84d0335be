#pragma once
// The process-wide texture cache: file name, modification time, requested internal format,
// texture target and sampling parameters mapped to the live texture made from them. The cache
// owns nothing: a texture erases its own entry when its last holder lets it go, so an entry lives
// exactly as long as its texture. Main thread only, not locked.

#include "base/block_pool.h"
#include "gfx/objects/texture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A key is made for every request of a file texture: its name and the key that a cached texture
// keeps come from the block pools.
struct TextureCacheKey {
    static void* operator new(std::size_t bytes) { return Kyen::BlockPool::allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept {
        Kyen::BlockPool::release(block, bytes);
    }

    Kyen::PooledString name;          // the file name; six face names joined for a cube map
    std::int64_t modifiedTime = 0;    // the file system's stamp; the latest face's for a cube map
    std::uint32_t internalFormat = 0; // as requested (0 = by the image's channels)
    std::uint32_t target = 0;         // a 1D and a 2D load of one file are different textures
    Ky::TextureParams params = Ky::TextureParams::defaults;
};

// All fields equal, the float parameters compared as numbers.
bool operator==(const TextureCacheKey& a, const TextureCacheKey& b);

struct TextureCacheKeyHash {
    std::size_t operator()(const TextureCacheKey& key) const;
};

class TextureCache {
public:
    using Key = TextureCacheKey;

    // The process-wide cache, made on first use.
    static TextureCache& instance();

    // A new reference to the live texture recorded under key, or an empty pointer.
    std::shared_ptr<Ky::Texture> find(const Key& key) const;
    // A texture that owns desc, recorded under key (replacing an entry under an equal key). An
    // empty pointer when desc has no GL name.
    std::shared_ptr<Ky::Texture> insert(const Key& key, const Ky::TextureDesc& desc);
    // Removes the entry of key when it records this texture; run by the texture's destruction.
    void erase(const Key& key, const Ky::Texture* texture);

    // The keys of every texture made from the file name for target since the cache was made,
    // alive or gone: the loads of the file, once each whatever its time (the latest recorded).
    std::vector<Key> loadsOf(const char* name, std::uint32_t target) const;
    // The keys of the live textures for target, of every file.
    std::vector<Key> keys(std::uint32_t target) const;

    // The files whose 2D textures are being made elsewhere (a reload's pictures, decoded and
    // uploaded beside the play), in place of those named before: Ky::ImageQueue names them (its
    // awaitTexturesMadeOf), and its requests of them wait for the textures made. A 2D load of one
    // of them with the cache (Ky::Texture::load2d) that finds no texture gives none, at once,
    // rather than decode the picture a second time within a frame.
    void setAwaited(std::vector<std::string> names) { awaited_ = std::move(names); }
    // Whether the 2D textures of name are awaited (never for another target).
    bool awaits(const char* name, std::uint32_t target) const;

    std::size_t size() const { return entries_.size(); }

    // The six names joined in order without a separator: the name of a cube map.
    static Kyen::PooledString cubeName(const char* const names[6]);

private:
    TextureCache();

    std::unordered_map<Key, Ky::Texture*, TextureCacheKeyHash, std::equal_to<Key>,
                       Kyen::PoolAllocator<std::pair<const Key, Ky::Texture*>>>
        entries_;
    std::vector<Key> loads_; // each load once, with the latest time inserted
    std::vector<std::string> awaited_;
};
