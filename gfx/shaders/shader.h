#pragma once
// Ky::Shader: a compiled GL shader stage, made from text or from a source file with includes and
// patch points (gfx/shaders/shader_source.h), and the two process-wide shader caches — one for
// vertex stages, one for every other stage — which hold strong references under a Ky::CacheKey
// until clearShaderCaches (gfx/shaders/shader_caches.h) empties them.
//
// A shader is always held by a std::shared_ptr; its destructor deletes the GL shader. Main thread
// only, with the context current. Loaders take the file system to read through; a null one means
// the process-wide file system.

#include "base/file_system.h"
#include "gfx/shaders/cache_key.h"
#include "gfx/shaders/shader_source.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace Ky {

class ShaderPatch;

class Shader : public std::enable_shared_from_this<Shader> {
public:
    // A failed compilation of a loaded source file.
    class CompileError : public std::exception {
    public:
        CompileError(std::string message, std::string fileName, std::string detail = {})
            : message_(std::move(message)), fileName_(std::move(fileName)),
              detail_(std::move(detail)) {}
        ~CompileError() override;

        // The driver's log.
        const char* what() const noexcept override { return message_.c_str(); }
        // The file given to the loader.
        const char* fileName() const noexcept { return fileName_.c_str(); }
        // Further text for the log; empty in every error that this layer raises.
        const char* detail() const noexcept { return detail_.c_str(); }

    private:
        std::string message_;
        std::string fileName_;
        std::string detail_;
    };

    // glCreateShader(type); an empty pointer when GL gives no shader. The second form owns a copy
    // of key but is not entered in a cache.
    static std::shared_ptr<Shader> create(std::uint32_t type);
    static std::shared_ptr<Shader> create(std::uint32_t type, const CacheKey& key);

    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, ...
    std::uint32_t type() const { return type_; }
    // The GL shader name.
    std::uint32_t id() const { return id_; }
    // The key the shader is cached under, if any.
    const std::optional<CacheKey>& key() const { return key_; }

    // One NUL-terminated text.
    void setSource(const char* text);
    // count strings; a positive length takes that many bytes, 0 or less the text up to its NUL.
    // On the Intel driver several strings are joined into one first.
    void setSources(int count, const char* const* strings, const int* lengths);
    // Every piece followed by a line break.
    void setSourcePieces(const SourcePieces& pieces);
    // Compiles; throws std::runtime_error with the driver's log on failure.
    void compile();
    // A hook for users that compile text themselves; does nothing.
    void afterCompile() {}

    int get(std::uint32_t pname) const;
    void get(std::uint32_t pname, int* out) const;
    void source(int bufferSize, int* length, char* buffer) const;

    // Loads, assembles and compiles the source file. A null fileName, or a source that assembles
    // to no text, gives an empty pointer. With cache, the shader is shared through the cache of
    // its type under (fileName, newestSourceTime): a hit is returned without compiling. Throws
    // std::runtime_error (": failed to read", ": failed to create shader object") or
    // CompileError (the driver's log and fileName).
    static std::shared_ptr<Shader> load(std::uint32_t type, const char* fileName, bool cache,
                                        Kyen::FileSystem* fs);
    static std::shared_ptr<Shader> load(std::uint32_t type, const char* fileName, bool cache,
                                        Kyen::FileSystem& fs) {
        return load(type, fileName, cache, &fs);
    }
    // As load with the patch applied. An empty patch is exactly load. Otherwise the shader is
    // cached only when the patch has a name, under (patch.cacheKey(fileName), the later of the
    // newest source time and the patch's time).
    static std::shared_ptr<Shader> loadPatched(std::uint32_t type, const char* fileName,
                                               const ShaderPatch* patch, bool cache,
                                               Kyen::FileSystem* fs);
    static std::shared_ptr<Shader> loadPatched(std::uint32_t type, const char* fileName,
                                               const ShaderPatch& patch, bool cache,
                                               Kyen::FileSystem& fs) {
        return loadPatched(type, fileName, &patch, cache, &fs);
    }

    // The shader cached under (name, time) for the type, or an empty pointer.
    static std::shared_ptr<Shader> findCached(std::uint32_t type, const char* name,
                                              std::int64_t time = CacheKey::noTime);
    // Takes the shader out of its cache (when it is in one), then, for a non-null name, enters it
    // under (name, time), replacing an entry with an equal key. The shader must be held by a
    // std::shared_ptr.
    void cacheAs(const char* name, std::int64_t time = CacheKey::noTime);

private:
    Shader(std::uint32_t type, std::uint32_t id) : type_(type), id_(id) {}

    std::uint32_t type_;
    std::uint32_t id_;
    std::optional<CacheKey> key_;
};

} // namespace Ky
