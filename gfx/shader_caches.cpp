#include "gfx/shader_caches.h"

#include "gfx/gl_api.h"
#include "gfx/program.h"
#include "gfx/shader.h"
#include "gfx/shader_cache_maps.h"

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
template <class Map>
void empty(Map& map) {
    Map entries;
    entries.swap(map);
    entries.clear();
}

} // namespace

} // namespace Ky

void initShaderCaches() {
    // Made here, before anything is cached: a static that starts the graphics layer (a window of
    // the benchmarks) then ends before the caches, and its stop still finds them.
    Ky::vertexShaderCache();
    Ky::otherShaderCache();
    Ky::programCache();
}

void clearShaderCaches() {
    Ky::empty(Ky::programCache());
    Ky::empty(Ky::otherShaderCache());
    Ky::empty(Ky::vertexShaderCache());
}
