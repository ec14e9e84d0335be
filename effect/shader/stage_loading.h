#pragma once
// Loading the stages and programs that shader nodes name: the patch file read and named for the
// shader caches, then the stage or program loaded through the caches, patched when a patch is
// given. Main thread only, with the context current.

#include "base/file_system.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace Ky {
class Program;
class Shader;
class ShaderPatch;
} // namespace Ky

namespace Kyed::Effect {

// The patch file read through fs, named by its file name and stamped with its modification time,
// so that the caches share what it patches. Throws std::runtime_error when it cannot be read.
Ky::ShaderPatch loadNamedPatch(const std::string& fileName, Kyen::FileSystem& fs);

// The stage of the given GL type from fileName, patched by patchFile unless it is empty, both
// read through the process-wide file system and shared through the shader cache. Throws as
// Ky::Shader::load (Ky::Shader::CompileError with the driver's log among them).
std::shared_ptr<Ky::Shader> loadStageFile(std::uint32_t type, const std::string& fileName,
                                          const std::string& patchFile);

// The program of a make file, patched by patchFile unless it is empty, program and stages shared
// through the caches. A name "db://name" reads "make/name.kyf" from the built-in data bank, any
// other name the file itself through the process-wide file system; the patch always comes from
// the process-wide file system. Throws as Ky::Program::load.
std::shared_ptr<Ky::Program> loadMakeFile(const std::string& makeFile,
                                          const std::string& patchFile);

// The text a shader node logs for a stage or program that failed to load: a compile error's driver
// log after the name of the file it was compiled from (the log itself names none), any other
// error's own text, which names its file.
std::string loadFailureText(const std::exception& error);

} // namespace Kyed::Effect
