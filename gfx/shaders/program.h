#pragma once
// Ky::Program: a linked GL program with its attached shaders, caches of attribute and uniform
// locations by name, and two lists (slots) that map integer codes of the user's choice to uniform
// and attribute locations; and the loaders of program files (".mf", ".kyf"; grammar in
// base/program_file.h), which name the stage sources relative to the program file's directory.
//
// Programs built from files can be shared through the process-wide program cache under the
// program file's name and the newest modification time of it and of every source behind it; the
// cache holds strong references until clearShaderCaches (gfx/shaders/shader_caches.h).
//
// A program is always held by a std::shared_ptr; its destructor deletes the GL program. It never
// makes itself current: users bind it through glStateCache.useProgram(id()). Main thread only,
// with the context current. Loaders take the file system to read through; a null one means the
// process-wide file system.

#include "base/file_system.h"
#include "base/name_key.h"
#include "base/program_file.h"
#include "gfx/shaders/cache_key.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Ky {

class Shader;
class ShaderPatch;

class Program : public std::enable_shared_from_this<Program> {
public:
    // A user's integer code and the location it stands for.
    struct Slot {
        std::int32_t key;
        std::int32_t location;
    };

    // glCreateProgram; an empty pointer when GL gives no program. The second form owns a copy of
    // key but is not entered in the cache.
    static std::shared_ptr<Program> create();
    static std::shared_ptr<Program> create(const CacheKey& key);
    // A new program with every shader of other attached in order, linked. Throws
    // std::runtime_error (other's key name and ": failed to create program object", or the link
    // log).
    static std::shared_ptr<Program> createFrom(const Program& other);

    // Loads a program file: reads it, loads every stage (Shader::load with cacheShaders),
    // attaches the non-empty ones and links. With cacheProgram the program is shared through the
    // program cache. Throws std::runtime_error: "NULL filename", or the file name followed by
    // ": failed to read", ": syntax error", ": no shader entries", ": failed to create program
    // object", or ": " and the link log; a stage's exception (Shader::CompileError among them)
    // passes unchanged.
    static std::shared_ptr<Program> load(const char* fileName, bool cacheProgram, bool cacheShaders,
                                         Kyen::FileSystem* fs);
    static std::shared_ptr<Program> load(const char* fileName, bool cacheProgram, bool cacheShaders,
                                         Kyen::FileSystem& fs) {
        return load(fileName, cacheProgram, cacheShaders, &fs);
    }
    // As load with every stage patched. An empty patch is exactly load; otherwise program and
    // stages are cached only when the patch has a name, the program under
    // (patch.cacheKey(fileName), the later of the patch's time and the sources' time).
    static std::shared_ptr<Program> loadPatched(const char* fileName, const ShaderPatch* patch,
                                                bool cacheProgram, bool cacheShaders,
                                                Kyen::FileSystem* fs);
    static std::shared_ptr<Program> loadPatched(const char* fileName, const ShaderPatch& patch,
                                                bool cacheProgram, bool cacheShaders,
                                                Kyen::FileSystem& fs) {
        return loadPatched(fileName, &patch, cacheProgram, cacheShaders, &fs);
    }
    // A program of one stage source file. Its cache key carries the file's own time (its
    // includes are not counted). Errors as load.
    static std::shared_ptr<Program> fromShaderFile(std::uint32_t type, const char* fileName,
                                                   bool cacheProgram, bool cacheShader,
                                                   Kyen::FileSystem* fs);
    static std::shared_ptr<Program> fromShaderFile(std::uint32_t type, const char* fileName,
                                                   const ShaderPatch* patch, bool cacheProgram,
                                                   bool cacheShader, Kyen::FileSystem* fs);

    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The GL program name.
    std::uint32_t id() const { return id_; }
    // The attached shaders in the order they were attached.
    const std::vector<std::shared_ptr<Shader>>& shaders() const { return shaders_; }
    // The cache key; its name is empty when the program is not cached.
    const CacheKey& key() const { return key_; }

    // Appends and attaches the shader; an empty pointer is ignored.
    void addShader(const std::shared_ptr<Shader>& shader);
    // Detaches every attached shader and forgets them.
    void detachAll();
    // Links; throws std::runtime_error on failure: the program's files (sourceNames), ": ", and
    // the driver's log with each distinct line once (a driver may repeat its lines, or end them
    // with stray '.' lines).
    void link();
    // The files the program was built from, for messages: its program file, else its stages'
    // files ("a-v.glsl and a-f.glsl"); empty for a program of no file.
    std::string sourceNames() const;
    // glValidateProgram; true when GL_VALIDATE_STATUS is set.
    bool validate();

    int get(std::uint32_t pname) const;
    void get(std::uint32_t pname, int* out) const;
    void bindAttribLocation(std::uint32_t index, const char* name);
    void activeAttrib(std::uint32_t index, int bufferSize, int* length, int* size,
                      std::uint32_t* type, char* name) const;
    void activeUniform(std::uint32_t index, int bufferSize, int* length, int* size,
                       std::uint32_t* type, char* name) const;

    // The location of the attribute or uniform (-1 when there is none). With cached, the answer
    // is remembered by name (-1 included) and later asked of the map, not the driver.
    std::int32_t attribLocation(const char* name, bool cached);
    std::int32_t uniformLocation(const char* name, bool cached);

    // Looks the uniform (attribute) up and, when it exists, appends (key, location) to the slots;
    // returns the location or -1.
    std::int32_t addUniformSlot(const char* name, std::int32_t key);
    std::int32_t addAttribSlot(const char* name, std::int32_t key);
    // The location of the first slot with the key, -1 when there is none.
    std::int32_t uniformSlot(std::int32_t key) const;
    std::int32_t attribSlot(std::int32_t key) const;
    // Sorts the uniform slots by key, largest first (ascending for the second form); slots of
    // equal keys come out in no defined order.
    void sortUniformSlots();
    void sortUniformSlotsAscending();
    // The slot lists, open to users that fill them directly.
    std::vector<Slot>& uniformSlots() { return uniformSlots_; }
    const std::vector<Slot>& uniformSlots() const { return uniformSlots_; }
    std::vector<Slot>& attribSlots() { return attribSlots_; }
    const std::vector<Slot>& attribSlots() const { return attribSlots_; }

    // The program cached under (name, time), or an empty pointer.
    static std::shared_ptr<Program> findCached(const char* name,
                                               std::int64_t time = CacheKey::noTime);
    // Takes the program out of the cache (when it is in it), then, for a non-null name, enters it
    // under (name, time), replacing an entry with an equal key. The program must be held by a
    // std::shared_ptr.
    void cacheAs(const char* name, std::int64_t time = CacheKey::noTime);

private:
    using Locations = std::unordered_map<NameKey, std::int32_t>;

    explicit Program(std::uint32_t id) : id_(id) {}

    std::uint32_t id_;
    std::vector<std::shared_ptr<Shader>> shaders_;
    CacheKey key_{"", 0};
    Locations uniformLocations_;
    Locations attribLocations_;
    std::vector<Slot> uniformSlots_;
    std::vector<Slot> attribSlots_;
};

} // namespace Ky
