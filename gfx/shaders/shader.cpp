/*
 * Builds GL shader objects from text or files and shares compiled ones through the shader caches.
 * load and loadPatched work out a cache key and pass it to compileLoaded, which returns the cached
 * shader or creates, fills, compiles and then stores a new one. A shader keeps its own copy of its
 * key in key_, but having a key does not mean being in a cache; cacheAs keeps the two in step.
 */
#include "gfx/shaders/shader.h"

#include "base/text.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/shaders/shader_cache_maps.h"
#include "gfx/shaders/shader_patch.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Ky {

namespace {

// The driver quirk under which several source strings are joined into one.
constexpr int intelDriverQuirk = 2;

// The text of a shader or program info log of n bytes (up to its first NUL).
template <class GetLog> std::string infoLog(GLint length, GetLog getLog) {
    if (length <= 0)
        return std::string();
    // The zero fill makes the result empty when GL writes nothing. GL counts the terminating NUL
    // in the length, so the log "error" reports 6 and strnlen cuts it back to 5.
    std::vector<char> buffer(std::size_t(length), '\0');
    getLog(length, buffer.data());
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

// The key that a load with cache true uses, or none.
struct LoadKey {
    std::string name;
    std::int64_t time = 0;
    bool cached = false;
};

// A hit returns before any GL object is made. A new shader enters the cache only after compile
// succeeds, so a failed or empty source leaves no entry and the next load tries again.
std::shared_ptr<Shader> compileLoaded(std::uint32_t type, const char* fileName,
                                      const ShaderPatch* patch, const LoadKey& key,
                                      Kyen::FileSystem* fs) {
    const CacheKey lookup(key.name.c_str(), key.time);
    ShaderCacheMap& cache = shaderCacheFor(type);
    if (key.cached) {
        const auto found = cache.find(lookup);
        if (found != cache.end())
            return found->second;
    }
    auto shader = key.cached ? Shader::create(type, lookup) : Shader::create(type);
    if (!shader)
        throw std::runtime_error(printableName(fileName) + ": failed to create shader object");
    SourcePieces pieces;
    assembleShaderSource(fileName, fs, pieces, patch);
    // Returning here drops the only reference, so the destructor deletes the GL object just
    // created.
    if (pieces.empty())
        return nullptr;
    shader->setSourcePieces(pieces);
    try {
        // Only compile is inside the try: read and include errors keep their own text, while a
        // driver log gains the name of the root file.
        shader->compile();
    } catch (const std::exception& error) {
        throw Shader::CompileError(error.what(), fileName);
    }
    if (key.cached)
        storeInCache(cache, lookup, shader);
    return shader;
}

} // namespace

Shader::CompileError::~CompileError() = default;

std::shared_ptr<Shader> Shader::create(std::uint32_t type) {
    const GLuint id = glCreateShader(type);
    if (id == 0)
        return nullptr;
    return std::shared_ptr<Shader>(new Shader(type, id));
}

std::shared_ptr<Shader> Shader::create(std::uint32_t type, const CacheKey& key) {
    auto shader = create(type);
    if (shader)
        shader->key_ = key.owned();
    return shader;
}

Shader::~Shader() {
    // The entry points are gone once the layer has stopped; the context (and the name) with them.
    if (glDeleteShader)
        glDeleteShader(id_);
}

void Shader::setSource(const char* text) {
    glShaderSource(id_, 1, &text, nullptr);
}

void Shader::setSources(int count, const char* const* strings, const int* lengths) {
    if (count <= 1 || glDriverQuirk() != intelDriverQuirk) {
        glShaderSource(id_, count, strings, lengths);
        return;
    }
    std::string joined;
    for (int i = 0; i < count && strings[i]; ++i) {
        if (lengths && lengths[i] > 0)
            joined.append(strings[i], std::size_t(lengths[i]));
        else
            joined.append(strings[i]);
    }
    // GL copies the text during glShaderSource, so joined may be destroyed on return.
    const char* text = joined.c_str();
    const GLint length = GLint(joined.size());
    glShaderSource(id_, 1, &text, &length);
}

void Shader::setSourcePieces(const SourcePieces& pieces) {
    static const char lineBreak[] = "\n";
    // Two pieces of 10 and 4 bytes become four strings with lengths 10, 1, 4, 1. The pointers
    // refer into pieces, which must stay unchanged until setSources returns.
    std::vector<const char*> strings;
    std::vector<int> lengths;
    strings.reserve(pieces.size() * 2);
    lengths.reserve(pieces.size() * 2);
    for (const std::string& piece : pieces) {
        strings.push_back(piece.data());
        lengths.push_back(int(piece.size()));
        strings.push_back(lineBreak);
        lengths.push_back(1);
    }
    setSources(int(strings.size()), strings.data(), lengths.data());
}

void Shader::compile() {
    glCompileShader(id_);
    if (get(GL_COMPILE_STATUS) == GL_TRUE)
        return;
    throw std::runtime_error(infoLog(get(GL_INFO_LOG_LENGTH), [this](GLint length, char* buffer) {
        glGetShaderInfoLog(id_, length, nullptr, buffer);
    }));
}

int Shader::get(std::uint32_t pname) const {
    // If GL rejects the query and writes nothing, the 0 reads as "not compiled" or "no log" in
    // compile.
    GLint value = 0;
    glGetShaderiv(id_, pname, &value);
    return value;
}

void Shader::get(std::uint32_t pname, int* out) const {
    glGetShaderiv(id_, pname, out);
}

void Shader::source(int bufferSize, int* length, char* buffer) const {
    glGetShaderSource(id_, bufferSize, length, buffer);
}

std::shared_ptr<Shader> Shader::load(std::uint32_t type, const char* fileName, bool cache,
                                     Kyen::FileSystem* fs) {
    if (!fileName)
        return nullptr;
    LoadKey key;
    if (cache) {
        key.name = fileName;
        // The scan reads the source and its includes even when a hit follows, and can throw before
        // the cache is consulted. A later file time gives a new key; the older entry stays until
        // the caches are cleaned.
        key.time = newestSourceTime(fileName, fs);
        key.cached = true;
    }
    return compileLoaded(type, fileName, nullptr, key, fs);
}

std::shared_ptr<Shader> Shader::loadPatched(std::uint32_t type, const char* fileName,
                                            const ShaderPatch* patch, bool cache,
                                            Kyen::FileSystem* fs) {
    if (!patch || patch->empty())
        return load(type, fileName, cache, fs);
    if (!fileName)
        return nullptr;
    LoadKey key;
    // An unnamed patch is compiled but not cached: its key would be "a.glsl:" for every unnamed
    // patch on that file.
    if (cache && !patch->name.empty()) {
        key.name = patch->cacheKey(fileName);
        // Source time 100 and patch time 140 give 140, so a newer version of either one changes
        // the key.
        key.time = std::max(newestSourceTime(fileName, fs), patch->time);
        key.cached = true;
    }
    return compileLoaded(type, fileName, patch, key, fs);
}

std::shared_ptr<Shader> Shader::findCached(std::uint32_t type, const char* name,
                                           std::int64_t time) {
    if (!name)
        return nullptr;
    ShaderCacheMap& cache = shaderCacheFor(type);
    const auto found = cache.find(CacheKey(name, time));
    return found == cache.end() ? nullptr : found->second;
}

void Shader::cacheAs(const char* name, std::int64_t time) {
    // The cache may hold the last reference: keep the shader alive while its entry changes.
    const std::shared_ptr<Shader> self = weak_from_this().lock();
    if (!self)
        return;
    ShaderCacheMap& cache = shaderCacheFor(type_);
    if (key_) {
        const auto found = cache.find(*key_);
        // Another shader may have replaced this one under an equal key, or create may have set
        // key_ without an entry; the comparison keeps such a foreign entry in place.
        if (found != cache.end() && found->second == self)
            cache.erase(found);
        key_.reset();
    }
    if (name) {
        key_ = CacheKey(name, time).owned();
        storeInCache(cache, *key_, self);
    }
}

} // namespace Ky
