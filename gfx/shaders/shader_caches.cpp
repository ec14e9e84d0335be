#include "gfx/shaders/shader_caches.h"

#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/shaders/shader_cache_maps.h"

#include <vector>

namespace Ky {

ShaderCacheMap& vertexShaderCache() {
    static ShaderCacheMap cache;
    return cache;
}

ShaderCacheMap& otherShaderCache() {
    static ShaderCacheMap cache;
    return cache;
}

ShaderCacheMap& shaderCacheFor(std::uint32_t type) {
    return type == GL_VERTEX_SHADER ? vertexShaderCache() : otherShaderCache();
}

ProgramCacheMap& programCache() {
    static ProgramCacheMap cache;
    return cache;
}

namespace {

// Empties the map through a local copy, so that a destructor that reaches the cache finds it in
// a consistent state.
template <class Map> void empty(Map& map) {
    Map entries;
    entries.swap(map);
    entries.clear();
}

// Drops the entries whose value only the map holds, through a local list, so that a destructor
// that reaches the cache finds it in a consistent state.
template <class Map> void dropUnused(Map& map) {
    std::vector<typename Map::mapped_type> dropped;
    for (auto entry = map.begin(); entry != map.end();) {
        if (entry->second.use_count() == 1) {
            dropped.push_back(std::move(entry->second));
            entry = map.erase(entry);
        } else {
            ++entry;
        }
    }
}

} // namespace

} // namespace Ky

void initShaderCaches() {
    // Made now rather than on first use, so that they outlive whatever started the layer, a
    // function-local static included, and are still there when that one stops the layer.
    Ky::vertexShaderCache();
    Ky::otherShaderCache();
    Ky::programCache();
}

void clearShaderCaches() {
    Ky::empty(Ky::programCache());
    Ky::empty(Ky::otherShaderCache());
    Ky::empty(Ky::vertexShaderCache());
}

void dropUnusedShaderCacheEntries() {
    // Programs first: a program dropped lets go of its shaders.
    Ky::dropUnused(Ky::programCache());
    Ky::dropUnused(Ky::otherShaderCache());
    Ky::dropUnused(Ky::vertexShaderCache());
}
