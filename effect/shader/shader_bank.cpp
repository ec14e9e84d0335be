/*
 * Fronts the program generator and cleans up after it. Each request makes a temporary
 * ProgramGenerator and passes its arguments on, so this code keeps no state between calls; what is
 * shared lives in the graphics layer's caches. Shutdown finds the bank's entries there by name
 * alone, a known prefix followed by a program key, so cache names and the stage file table must
 * stay in step.
 */
#include "effect/shader/shader_bank.h"

#include "effect/shader/program_generator.h"
#include "effect/shader/program_key.h"
#include "effect/shader/stage_files.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/shaders/shader_cache_maps.h"
#include "gfx/shaders/shader_patch.h"

#include <cstring>
#include <vector>

namespace Kyed::Effect::ShaderBank {

namespace {

bool startsWithKeyAfter(const char* name, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    // A matching prefix proves that name has at least length characters, so name + length is at
    // worst the terminator. The key test matters because prefixes overlap: "sb/phong" also begins
    // "sb/phong-v.glsl", leaving "-v.glsl" to be judged as a key.
    return std::strncmp(name, prefix, length) == 0 && startsWithProgramKey(name + length);
}

// Whether the bank caches under name: a base name or a stage file of the bank followed by a key.
bool isBankCacheName(const char* name) {
    for (const StageFiles& files : stageFilesByModel) {
        for (const char* prefix :
             {files.baseName, files.vertex, files.fragment, files.twoSidedFragment}) {
            if (startsWithKeyAfter(name, prefix))
                return true;
        }
    }
    return false;
}

// Moves the bank's entries out of map into released; the objects go when released does, with the
// map already consistent for whatever their destructors reach.
template <class Map, class Value> void takeBankEntries(Map& map, std::vector<Value>& released) {
    // The header has no increment because erase already returns the next entry; stepping an erased
    // iterator would be undefined.
    for (auto entry = map.begin(); entry != map.end();) {
        if (isBankCacheName(entry->first.name.text())) {
            // Moving the pointer out first leaves the map an empty one, so the erase runs no
            // destructor of a program or stage.
            released.push_back(std::move(entry->second));
            entry = map.erase(entry);
        } else {
            ++entry;
        }
    }
}

} // namespace

std::shared_ptr<Ky::Program> getProgram(const Options& options, const LightSetup& lights,
                                        bool useCache) {
    return ProgramGenerator().getProgram(options, lights, nullptr, useCache);
}

std::shared_ptr<Ky::Program> getProgram(const Options& options, const LightSetup& lights,
                                        const Ky::ShaderPatch& patch, bool useCache) {
    return ProgramGenerator().getProgram(options, lights, &patch, useCache);
}

std::shared_ptr<Ky::Program> getProgram(const Options& options, const LightSetup& lights,
                                        const Ky::ShaderPatch* patch, bool useCache) {
    return ProgramGenerator().getProgram(options, lights, patch, useCache);
}

std::shared_ptr<Ky::Program> buildProgram(const char* baseName, const Options& options,
                                          const LightSetup& lights, const Ky::ShaderPatch* patch,
                                          bool useCache, const char* vertexFile,
                                          const char* fragmentFile) {
    return ProgramGenerator().buildProgram(baseName, options, lights, patch, useCache, vertexFile,
                                           fragmentFile);
}

std::shared_ptr<Ky::Shader> loadShader(std::uint32_t type, const std::string* cacheName,
                                       const char* fileName, const Ky::ShaderPatch* patch,
                                       const char* prologue, long prologueLength) {
    return ProgramGenerator().loadShader(type, cacheName, fileName, patch, prologue,
                                         prologueLength);
}

void init() {}

void shutdown() {
    std::vector<std::shared_ptr<Ky::Program>> programs;
    takeBankEntries(Ky::programCache(), programs);
    // Programs are let go before the shader caches are touched, and the stages follow when their
    // vector leaves scope. An object that someone else still holds outlives both steps.
    programs.clear();
    std::vector<std::shared_ptr<Ky::Shader>> stages;
    takeBankEntries(Ky::otherShaderCache(), stages);
    takeBankEntries(Ky::vertexShaderCache(), stages);
}

} // namespace Kyed::Effect::ShaderBank
