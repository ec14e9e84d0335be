// The program-file loaders of Ky::Program.

#include "gfx/shaders/program.h"

#include "base/text.h"
#include "gfx/shaders/shader.h"
#include "gfx/shaders/shader_cache_maps.h"
#include "gfx/shaders/shader_patch.h"
#include "gfx/shaders/source_file.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ky {

namespace {

std::runtime_error fileError(const char* fileName, const char* what) {
    return std::runtime_error(printableName(fileName) + what);
}

// One shader to load: its GL stage type and its path, already joined to the program file's
// directory.
struct Stage {
    std::uint32_t type;
    std::string fileName;
};

// The stages of a program file, their names joined to the file's directory.
std::vector<Stage> readProgramFile(const char* fileName, Kyen::FileSystem* fs) {
    const auto bytes = readSourceFile(fileName, fs);
    if (!bytes)
        throw fileError(fileName, ": failed to read");
    std::vector<ProgramFileEntry> entries;
    if (!parseProgramFile(bytes->data(), bytes->data() + bytes->size(), entries))
        throw fileError(fileName, ": syntax error");
    if (entries.empty())
        throw fileError(fileName, ": no shader entries");
    // Entry paths are relative to the program file, so the directory goes in front of each; the
    // order of the entries is kept and becomes the attach order.
    const std::string dir = sourceDirectory(fileName);
    std::vector<Stage> stages;
    stages.reserve(entries.size());
    for (const ProgramFileEntry& entry : entries)
        stages.push_back(Stage{entry.type, dir + entry.path});
    return stages;
}

// What a loader caches under: a name and a time, or nothing.
struct ProgramKey {
    // While this is false, name and time are not read.
    bool cached = false;
    std::string name;
    std::int64_t time = 0;
};

// The cached program of the key, or a new program (keyed when the key caches).
std::shared_ptr<Program> cachedOrNew(const char* fileName, const ProgramKey& key, bool& fromCache) {
    // Callers pass the flag uninitialised, so it is set before any return.
    fromCache = false;
    if (key.cached) {
        // The lookup key borrows key.name, which lives through this call; Program::create stores
        // an owned copy of it.
        const CacheKey lookup(key.name.c_str(), key.time);
        ProgramCacheMap& cache = programCache();
        const auto found = cache.find(lookup);
        if (found != cache.end()) {
            fromCache = true;
            return found->second;
        }
        // The new program carries the key but is not in the cache yet. storeLoaded enters it after
        // linking, so a failed compile or link leaves no broken entry behind.
        if (auto program = Program::create(lookup))
            return program;
    } else if (auto program = Program::create()) {
        return program;
    }
    throw fileError(fileName, ": failed to create program object");
}

// An uncached program has an empty key, so link can name only its stages, and the program file is
// put in front here. A cached one already starts its message with the cache name, and its
// exception passes unchanged.
void linkLoaded(Program& program, const char* fileName) {
    try {
        program.link();
    } catch (const std::exception& error) {
        // A program under the file's name names it itself.
        const char* named = program.key().name.text();
        if (named != nullptr && *named != '\0')
            throw;
        throw std::runtime_error(printableName(fileName) + ": " + error.what());
    }
}

// Must run after a successful link, because later loads return the cached program without linking
// it. The key comes from the program, whose text is owned.
void storeLoaded(const std::shared_ptr<Program>& program, const ProgramKey& key) {
    if (key.cached)
        storeInCache(programCache(), program->key(), program);
}

std::shared_ptr<Program> loadProgramFile(const char* fileName, const ShaderPatch* patch,
                                         bool cacheProgram, bool cacheShaders,
                                         Kyen::FileSystem* fs) {
    if (!fileName)
        throw std::runtime_error("NULL filename");
    const std::vector<Stage> stages = readProgramFile(fileName, fs);

    // A patch without a name cannot be told apart from another in a key, so its programs are not
    // cached.
    ProgramKey key;
    if (cacheProgram && (!patch || !patch->name.empty())) {
        std::int64_t time = sourceFileTime(fileName, fs);
        // The newest time wins. With a program file at 100, stages at 120 and 90 and a patch at
        // 110, the key's time is 120; editing a stage at 130 makes a different key, and the old
        // entry no longer matches.
        for (const Stage& stage : stages)
            time = std::max(time, newestSourceTime(stage.fileName.c_str(), fs));
        key.cached = true;
        key.name = patch ? patch->cacheKey(fileName) : std::string(fileName);
        key.time = patch ? std::max(time, patch->time) : time;
    }
    // On a hit the program is returned as it is, already linked; the program file was still read
    // and the times gathered, since the key depends on them.
    bool fromCache;
    std::shared_ptr<Program> program = cachedOrNew(fileName, key, fromCache);
    if (fromCache)
        return program;

    // A stage that fails to load throws out of this loop, and the half-built program is deleted
    // with its last reference.
    for (const Stage& stage : stages) {
        program->addShader(
            patch ? Shader::loadPatched(stage.type, stage.fileName.c_str(), patch, cacheShaders, fs)
                  : Shader::load(stage.type, stage.fileName.c_str(), cacheShaders, fs));
    }
    linkLoaded(*program, fileName);
    storeLoaded(program, key);
    return program;
}

} // namespace

std::shared_ptr<Program> Program::load(const char* fileName, bool cacheProgram, bool cacheShaders,
                                       Kyen::FileSystem* fs) {
    return loadProgramFile(fileName, nullptr, cacheProgram, cacheShaders, fs);
}

std::shared_ptr<Program> Program::loadPatched(const char* fileName, const ShaderPatch* patch,
                                              bool cacheProgram, bool cacheShaders,
                                              Kyen::FileSystem* fs) {
    // An empty patch becomes null, so it shares cache entries with a plain load instead of getting
    // a key of its own.
    if (patch && patch->empty())
        patch = nullptr;
    return loadProgramFile(fileName, patch, cacheProgram, cacheShaders, fs);
}

std::shared_ptr<Program> Program::fromShaderFile(std::uint32_t type, const char* fileName,
                                                 bool cacheProgram, bool cacheShader,
                                                 Kyen::FileSystem* fs) {
    return fromShaderFile(type, fileName, nullptr, cacheProgram, cacheShader, fs);
}

std::shared_ptr<Program> Program::fromShaderFile(std::uint32_t type, const char* fileName,
                                                 const ShaderPatch* patch, bool cacheProgram,
                                                 bool cacheShader, Kyen::FileSystem* fs) {
    if (!fileName)
        throw std::runtime_error("NULL filename");
    if (patch && patch->empty())
        patch = nullptr;
    ProgramKey key;
    if (cacheProgram && (!patch || !patch->name.empty())) {
        // There is no program file here, so the shader's own name and time form the key. A change
        // in an included file alone does not alter it, and the cached program is returned.
        const std::int64_t time = sourceFileTime(fileName, fs);
        key.cached = true;
        key.name = patch ? patch->cacheKey(fileName) : std::string(fileName);
        key.time = patch ? std::max(time, patch->time) : time;
    }
    bool fromCache;
    std::shared_ptr<Program> program = cachedOrNew(fileName, key, fromCache);
    if (fromCache)
        return program;
    program->addShader(patch ? Shader::loadPatched(type, fileName, patch, cacheShader, fs)
                             : Shader::load(type, fileName, cacheShader, fs));
    // Linking comes before storing, as in loadProgramFile, so only linked programs are shared.
    linkLoaded(*program, fileName);
    storeLoaded(program, key);
    return program;
}

} // namespace Ky
