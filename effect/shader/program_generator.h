#pragma once
// The bank's program generation over one set of stage files. A request (options, light setup and
// an optional patch) picks a vertex and a fragment file by the lighting model, writes the
// prologue, compiles both stages with it, links them, binds the bank's uniform and attribute codes
// and caches the result, so that the same request returns the same program.
//
// Caching goes through the graphics layer's caches: the program under its base name followed by
// the request's key, each stage under its file name followed by the key, both with the patch's
// stamp (0 without a patch). A request with a patch that has entries keys on the patch's cache
// key of the hex key; one whose patch has entries but no name has no key and is never cached.
//
// The bank's own functions (effect/shader/shader_bank.h) read the stage files from the data
// bank's built-in archive; a generator given other files serves stand-in stages the same way.
// Main thread only, with the context current.

#include "effect/core/scene/scene_programs.h"
#include "effect/core/scene/shader_bank_types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ky {
class Program;
class Shader;
class ShaderPatch;
} // namespace Ky

namespace Kyen {
class FileSystem;
}

namespace Kyed::Effect::ShaderBank {

class ProgramGenerator {
public:
    // stageFiles: where the stage files are read, not owned; null: the data bank's built-in
    // archive. The prologue always reaches the stages as the "DEFINES" file.
    explicit ProgramGenerator(Kyen::FileSystem* stageFiles = nullptr) : stageFiles_(stageFiles) {}

    // The program for the request, from the program cache when useCache is set and it is there.
    // An empty patch counts as none. A model outside 0-5 gives an empty pointer. A link failure,
    // or no stage at all, throws std::runtime_error.
    std::shared_ptr<Ky::Program> getProgram(const Options& options, const LightSetup& lights,
                                            const Ky::ShaderPatch* patch, bool useCache) const;

    // Builds (or finds) the program of the given files under baseName; a null file name leaves
    // that stage out.
    std::shared_ptr<Ky::Program> buildProgram(const char* baseName, const Options& options,
                                              const LightSetup& lights,
                                              const Ky::ShaderPatch* patch, bool useCache,
                                              const char* vertexFile,
                                              const char* fragmentFile) const;

    // One stage (type GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) of fileName compiled with the
    // prologue, looked up in and entered into the shader cache under cacheName when one is given.
    // A stage that fails is logged and gives an empty pointer; it is not cached, so the next
    // request tries again.
    std::shared_ptr<Ky::Shader> loadShader(std::uint32_t type, const std::string* cacheName,
                                           const char* fileName, const Ky::ShaderPatch* patch,
                                           const char* prologue, long prologueLength) const;

    // The four programs of a scene-shader user: the options' model, then the depth and the two
    // variance models, each for the same light setup and patch.
    Util::ScenePrograms scenePrograms(Options options, const LightSetup& lights, bool useCache,
                                      const Ky::ShaderPatch* patch) const;

private:
    Kyen::FileSystem* stageFiles_;
};

} // namespace Kyed::Effect::ShaderBank
