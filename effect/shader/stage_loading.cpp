/*
 * Resolves the names that shader nodes hold into compiled stages and linked programs. Both loaders
 * choose a file system, then take the plain or the patched path depending on whether a patch file
 * is named; failures leave as exceptions, which loadFailureText turns into log text.
 */
#include "effect/shader/stage_loading.h"

#include "base/data_bank.h"
#include "base/global_file_system.h"
#include "base/text.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/shaders/shader_patch.h"

namespace Kyed::Effect {

namespace {

constexpr const char dataBankPrefix[] = "db://";
// sizeof counts the terminator, hence the 1 taken off: 5 characters.
constexpr std::size_t dataBankPrefixLength = sizeof(dataBankPrefix) - 1;

} // namespace

Ky::ShaderPatch loadNamedPatch(const std::string& fileName, Kyen::FileSystem& fs) {
    Ky::ShaderPatch patch;
    patch.load(fileName.c_str(), fs);
    patch.name = fileName;
    patch.time = fs.modifiedTime(fileName.c_str());
    return patch;
}

std::shared_ptr<Ky::Shader> loadStageFile(std::uint32_t type, const std::string& fileName,
                                          const std::string& patchFile) {
    const std::shared_ptr<Kyen::FileSystem> fs = Kyen::globalFileSystem();
    if (patchFile.empty())
        return Ky::Shader::load(type, fileName.c_str(), true, *fs);
    const Ky::ShaderPatch patch = loadNamedPatch(patchFile, *fs);
    return Ky::Shader::loadPatched(type, fileName.c_str(), patch, true, *fs);
}

std::shared_ptr<Ky::Program> loadMakeFile(const std::string& makeFile,
                                          const std::string& patchFile) {
    const std::shared_ptr<Kyen::FileSystem> global = Kyen::globalFileSystem();
    DataBank bank(nullptr, -1);
    // A plain pointer suffices, since global and bank both live until the function returns.
    Kyen::FileSystem* fs = global.get();
    std::string fileName = makeFile;
    if (makeFile.compare(0, dataBankPrefixLength, dataBankPrefix) == 0) {
        fileName = "make/" + makeFile.substr(dataBankPrefixLength) + ".kyf";
        fs = &bank;
    }
    if (patchFile.empty())
        return Ky::Program::load(fileName.c_str(), true, true, *fs);
    const Ky::ShaderPatch patch = loadNamedPatch(patchFile, *global);
    return Ky::Program::loadPatched(fileName.c_str(), patch, true, true, *fs);
}

std::string loadFailureText(const std::exception& error) {
    // The pointer form of dynamic_cast gives null for other error types instead of throwing.
    if (const auto* compile = dynamic_cast<const Ky::Shader::CompileError*>(&error))
        return printableName(compile->fileName()) + ": " + compile->what();
    return error.what();
}

} // namespace Kyed::Effect
