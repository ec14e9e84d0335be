#pragma once
// The three process-wide caches of the shader and program loaders. Each map is made on its first
// use and lives to process exit; clearShaderCaches (gfx/shaders/shader_caches.h) empties them.

#include "gfx/shaders/cache_key.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Ky {

class Program;
class Shader;

using ShaderCacheMap = std::unordered_map<CacheKey, std::shared_ptr<Shader>, CacheKeyHash>;
using ProgramCacheMap = std::unordered_map<CacheKey, std::shared_ptr<Program>, CacheKeyHash>;

ShaderCacheMap& vertexShaderCache();
// Every stage type other than GL_VERTEX_SHADER.
ShaderCacheMap& otherShaderCache();
// The cache that a shader of this type belongs to.
ShaderCacheMap& shaderCacheFor(std::uint32_t type);
ProgramCacheMap& programCache();

// Enters value under an owning copy of key, replacing the value of an equal key.
template <class Map, class Value> void storeInCache(Map& map, const CacheKey& key, Value value) {
    const auto found = map.find(key);
    if (found != map.end())
        found->second = std::move(value);
    else
        map.emplace(key.owned(), std::move(value));
}

} // namespace Ky
