/*
 * Turns a request into a linked program with as little work as the caches allow. The request's key
 * and stamp are settled first and the program cache is asked; on a miss the prologue is written
 * once and handed to both stages, which have a cache of their own. The stages that compile are
 * linked, the uniform and attribute codes are bound, and the program is cached last. Lookup and
 * store must use the same name and stamp, or a cached program would not be found again.
 */
#include "effect/shader/program_generator.h"

#include "base/data_bank.h"
#include "base/log.h"
#include "base/text.h"
#include "effect/shader/bank_codes.h"
#include "effect/shader/program_key.h"
#include "effect/shader/prologue.h"
#include "effect/shader/stage_files.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/link_program.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/shaders/shader_patch.h"

#include <array>
#include <cstring>
#include <exception>
#include <sstream>

namespace Kyed::Effect::ShaderBank {

namespace {

// The cache stamp of a request: the patch's time, 0 without a patch.
std::int64_t stampOf(const Ky::ShaderPatch* patch) {
    return patch != nullptr ? patch->time : 0;
}

// The key of a request, or none: the hex key without a patch, the patch's cache key of it with a
// named patch, none with an unnamed one.
class RequestKey {
public:
    RequestKey(const Options& options, const LightSetup& lights, const Ky::ShaderPatch* patch)
        : hex_(programKey(options, lights)) {
        if (patch == nullptr) {
            text_ = hex_.text;
        } else if (!patch->name.empty()) {
            patched_ = patch->cacheKey(hex_.text);
            text_ = patched_.c_str();
        }
    }
    // text_ may point into hex_ or patched_ of this very object, so a copy would hold a pointer
    // into the original.
    RequestKey(const RequestKey&) = delete;
    RequestKey& operator=(const RequestKey&) = delete;

    // Null when the request has no key.
    const char* text() const { return text_; }

private:
    ProgramKey hex_;
    std::string patched_;
    const char* text_ = nullptr;
};

// A prefix followed directly by a key, held in place when it fits, so that looking up a cached
// program allocates nothing.
class CacheName {
public:
    CacheName(const char* prefix, const char* key) {
        const std::size_t prefixLength = std::strlen(prefix);
        const std::size_t keyLength = std::strlen(key);
        // The strict comparison leaves a byte for the NUL. A 116-digit key fits with a prefix of
        // up to 43 characters (159 in all); with 44 the string takes over.
        if (prefixLength + keyLength < inPlace_.size()) {
            std::memcpy(inPlace_.data(), prefix, prefixLength);
            // The extra byte copies the key's NUL, which ends the joined name.
            std::memcpy(inPlace_.data() + prefixLength, key, keyLength + 1);
            text_ = inPlace_.data();
        } else {
            large_ = std::string(prefix) + key;
            text_ = large_.c_str();
        }
    }
    CacheName(const CacheName&) = delete;
    CacheName& operator=(const CacheName&) = delete;

    const char* c_str() const { return text_; }

private:
    // The longest base name and a hex key fit.
    std::array<char, 160> inPlace_;
    std::string large_;
    const char* text_;
};

std::string prologueOf(const Options& options, const LightSetup& lights) {
    std::ostringstream text;
    writePrologue(text, options, lights);
    return text.str();
}

} // namespace

std::shared_ptr<Ky::Program> ProgramGenerator::getProgram(const Options& options,
                                                          const LightSetup& lights,
                                                          const Ky::ShaderPatch* patch,
                                                          bool useCache) const {
    const StageFiles* files = stageFilesFor(options.model);
    if (files == nullptr)
        return nullptr;
    // Must come before the key is made: an empty patch without a name would otherwise give the
    // request no key and keep it out of the caches.
    if (patch != nullptr && patch->empty())
        patch = nullptr;
    return buildProgram(files->baseName, options, lights, patch, useCache, files->vertex,
                        fragmentFileFor(*files, options));
}

std::shared_ptr<Ky::Program> ProgramGenerator::buildProgram(const char* baseName,
                                                            const Options& options,
                                                            const LightSetup& lights,
                                                            const Ky::ShaderPatch* patch,
                                                            bool useCache, const char* vertexFile,
                                                            const char* fragmentFile) const {
    const RequestKey key(options, lights, patch);
    const std::int64_t stamp = stampOf(patch);
    const bool cacheProgram = key.text() != nullptr && useCache;
    // CacheName measures both strings, so a null key must not reach it; a request that skips the
    // program cache gets an empty name that is not used.
    const CacheName programName(cacheProgram ? baseName : "", cacheProgram ? key.text() : "");
    if (cacheProgram) {
        if (std::shared_ptr<Ky::Program> found =
                Ky::Program::findCached(programName.c_str(), stamp))
            return found;
    }

    // Written after the lookup, so a cached program costs no formatting. The string must stay
    // alive through both loadShader calls, which get a bare pointer into it.
    const std::string prologue = prologueOf(options, lights);
    struct Stage {
        std::uint32_t type;
        const char* file;
    };
    const Stage stages[] = {{GL_VERTEX_SHADER, vertexFile}, {GL_FRAGMENT_SHADER, fragmentFile}};
    std::array<std::shared_ptr<Ky::Shader>, 2> made;
    std::size_t madeCount = 0;
    for (const Stage& stage : stages) {
        if (stage.file == nullptr)
            continue;
        // Stages are cached under their key even when the program is not, so that relinking
        // reuses them.
        const std::string stageName =
            key.text() != nullptr ? stage.file + std::string(key.text()) : std::string();
        std::shared_ptr<Ky::Shader> shader =
            loadShader(stage.type, key.text() != nullptr ? &stageName : nullptr, stage.file, patch,
                       prologue.c_str(), static_cast<long>(prologue.size()));
        // A stage left out or failed takes no slot, so the made ones stay at the front: if the
        // vertex stage fails, the fragment stage lands in made[0] and madeCount is 1.
        if (shader)
            made[madeCount++] = std::move(shader);
    }

    // Throws when linking fails, and the exception leaves before cacheAs, so such a program is not
    // cached.
    std::shared_ptr<Ky::Program> program = Ky::linkProgram(made.begin(), made.begin() + madeCount);
    bindUniforms(*program);
    bindAttributes(*program);
    if (cacheProgram)
        program->cacheAs(programName.c_str(), stamp);
    return program;
}

std::shared_ptr<Ky::Shader>
ProgramGenerator::loadShader(std::uint32_t type, const std::string* cacheName, const char* fileName,
                             const Ky::ShaderPatch* patch, const char* prologue,
                             long prologueLength) const {
    const std::int64_t stamp = stampOf(patch);
    if (cacheName != nullptr) {
        if (std::shared_ptr<Ky::Shader> found =
                Ky::Shader::findCached(type, cacheName->c_str(), stamp))
            return found;
    }
    std::shared_ptr<Ky::Shader> shader;
    try {
        // The bank serves the prologue beside the stage files and must live until the load
        // returns, as it is passed by address.
        DataBank bank(prologue, prologueLength, stageFiles_);
        shader = patch != nullptr ? Ky::Shader::loadPatched(type, fileName, patch, false, &bank)
                                  : Ky::Shader::load(type, fileName, false, &bank);
    } catch (const Ky::Shader::CompileError& error) {
        // Handlers are tried in order, so the one that also logs the detail and the file name
        // stands before the general one.
        logMessage(error.detail());
        logMessage("shaderbank: loadShader: " + printableName(error.fileName()) + ": " +
                   error.what());
        return nullptr;
    } catch (const std::exception& error) {
        logMessage(std::string("shaderbank: loadShader: ") + error.what());
        return nullptr;
    } catch (...) {
        // No message can be taken from an exception of unknown type; the stage just counts as
        // failed.
        return nullptr;
    }
    if (shader && cacheName != nullptr)
        shader->cacheAs(cacheName->c_str(), stamp);
    return shader;
}

Util::ScenePrograms ProgramGenerator::scenePrograms(Options options, const LightSetup& lights,
                                                    bool useCache,
                                                    const Ky::ShaderPatch* patch) const {
    Util::ScenePrograms programs;
    // The main program is taken first, as the setModel calls below overwrite the requested model
    // in this by-value copy. If one of the four fails to link, the exception leaves and the caller
    // gets none.
    programs.main = getProgram(options, lights, patch, useCache);
    options.setModel(Depth);
    programs.depth = getProgram(options, lights, patch, useCache);
    options.setModel(PerspectiveVariance);
    programs.perspectiveVariance = getProgram(options, lights, patch, useCache);
    options.setModel(OrthographicVariance);
    programs.orthographicVariance = getProgram(options, lights, patch, useCache);
    return programs;
}

} // namespace Kyed::Effect::ShaderBank
