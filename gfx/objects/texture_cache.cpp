/*
 * Maps keys to raw pointers of live textures, beside a longer-lived list of what has been loaded.
 * insert() makes the owning pointer and records the address, find() turns the address back into a
 * shared pointer, and the texture's destructor calls erase(), without which the map would keep
 * dangling pointers. loads_ does not shrink when textures die, so loadsOf() can answer for
 * textures that are gone, while keys() reads the live entries.
 */
#include "gfx/objects/texture_cache.h"

#include "gfx/binding/gl_api.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Mixes value into seed so that the order of calls matters, as it must for the letters of a name.
// From seed 0, value 1 gives 0x9e3779ba.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b9 + (seed << 6) + (seed >> 2);
}

// Equal numbers hash equally: -0 and 0 alike. A NaN equals nothing, so its hash does not matter.
std::size_t hashFloat(float value) {
    if (value == 0.0f)
        return 0;
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

bool operator==(const TextureCacheKey& a, const TextureCacheKey& b) {
    return a.name == b.name && a.modifiedTime == b.modifiedTime &&
           a.internalFormat == b.internalFormat && a.target == b.target && a.params == b.params;
}

// Covers the same fields as operator==. A field hashed here but not compared there would let equal
// keys land in different buckets and miss each other.
std::size_t TextureCacheKeyHash::operator()(const TextureCacheKey& key) const {
    std::size_t seed = 0;
    for (const char c : key.name)
        combine(seed, static_cast<unsigned char>(c));
    combine(seed, std::hash<std::int64_t>()(key.modifiedTime));
    combine(seed, key.internalFormat);
    combine(seed, key.target);
    const Ky::TextureParams& p = key.params;
    combine(seed, p.minFilter);
    combine(seed, p.magFilter);
    combine(seed, p.wrapS);
    combine(seed, p.wrapT);
    combine(seed, p.wrapR);
    combine(seed, p.compress);
    combine(seed, hashFloat(p.priority));
    combine(seed, p.srgb);
    combine(seed, hashFloat(p.maxAnisotropy));
    return seed;
}

// Ten is the least number of buckets to start with, not a limit on entries.
TextureCache::TextureCache() : entries_(10) {}

TextureCache& TextureCache::instance() {
    // Never destroyed: textures held by other process-wide objects may outlive any destruction
    // order, and each of them still removes its entry when it dies.
    static TextureCache* const cache = new TextureCache;
    return *cache;
}

std::shared_ptr<Ky::Texture> TextureCache::find(const Key& key) const {
    const auto found = entries_.find(key);
    if (found == entries_.end())
        return nullptr;
    // Gives an empty pointer if the last holder has gone but the entry is still there, where a
    // pointer built from the raw address would revive a dying texture.
    return found->second->weak_from_this().lock();
}

std::shared_ptr<Ky::Texture> TextureCache::insert(const Key& key, const Ky::TextureDesc& desc) {
    std::shared_ptr<Ky::Texture> texture = Ky::Texture::own(desc, std::make_unique<Key>(key));
    if (!texture)
        return texture;
    entries_[key] = texture.get();
    // The modification time is left out of the comparison: a file loaded at time 5 and again at
    // time 8 keeps one record, which then says 8.
    const auto load = std::find_if(loads_.begin(), loads_.end(), [&key](const Key& known) {
        return known.target == key.target && known.internalFormat == key.internalFormat &&
               known.name == key.name && known.params == key.params;
    });
    if (load != loads_.end())
        load->modifiedTime = key.modifiedTime;
    else
        loads_.push_back(key);
    return texture;
}

void TextureCache::erase(const Key& key, const Ky::Texture* texture) {
    const auto found = entries_.find(key);
    if (found != entries_.end() && found->second == texture)
        entries_.erase(found);
}

std::vector<TextureCache::Key> TextureCache::loadsOf(const char* name, std::uint32_t target) const {
    std::vector<Key> keys;
    for (const Key& load : loads_) {
        if (load.target == target && load.name == name)
            keys.push_back(load);
    }
    return keys;
}

std::vector<TextureCache::Key> TextureCache::keys(std::uint32_t target) const {
    std::vector<Key> keys;
    for (const auto& entry : entries_) {
        if (entry.first.target == target)
            keys.push_back(entry.first);
    }
    return keys;
}

bool TextureCache::awaits(const char* name, std::uint32_t target) const {
    return target == GL_TEXTURE_2D &&
           std::find(awaited_.begin(), awaited_.end(), name) != awaited_.end();
}

Kyen::PooledString TextureCache::cubeName(const char* const names[6]) {
    Kyen::PooledString joined;
    for (int face = 0; face < 6; ++face) {
        if (names[face] != nullptr)
            joined += names[face];
    }
    return joined;
}
