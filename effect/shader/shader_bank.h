#pragma once
// The scene-shader bank: the lit, shadowed and textured programs with which scenes are drawn,
// generated from an options record and a light setup over the bank's built-in stage files (see
// effect/shader/program_generator.h for how, and for stand-in stage files) and shared through the
// graphics layer's program and shader caches. Main thread only, with the context current.

#include "effect/core/scene/shader_bank_types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ky {
class Program;
class Shader;
class ShaderPatch;
} // namespace Ky

namespace Kyed::Effect::ShaderBank {

// The program for the options and lights, without a patch, with patch (an empty one counts as
// none) or with the patch pointed to (null: none). With useCache the program cache is asked first
// and filled after a build. A model outside 0-5 gives an empty pointer; a link failure, or no
// stage at all, throws std::runtime_error.
std::shared_ptr<Ky::Program> getProgram(const Options& options, const LightSetup& lights,
                                        bool useCache);
std::shared_ptr<Ky::Program> getProgram(const Options& options, const LightSetup& lights,
                                        const Ky::ShaderPatch& patch, bool useCache);
std::shared_ptr<Ky::Program> getProgram(const Options& options, const LightSetup& lights,
                                        const Ky::ShaderPatch* patch, bool useCache);

// The program of the given built-in stage files under baseName (a null file leaves that stage
// out), as ProgramGenerator::buildProgram.
std::shared_ptr<Ky::Program> buildProgram(const char* baseName, const Options& options,
                                          const LightSetup& lights, const Ky::ShaderPatch* patch,
                                          bool useCache, const char* vertexFile,
                                          const char* fragmentFile);

// One built-in stage compiled with the prologue, as ProgramGenerator::loadShader.
std::shared_ptr<Ky::Shader> loadShader(std::uint32_t type, const std::string* cacheName,
                                       const char* fileName, const Ky::ShaderPatch* patch,
                                       const char* prologue, long prologueLength);

// Start-up hook, run once the graphics layer has started; nothing to do.
void init();

// Shut-down hook, run before the graphics layer stops: releases every program and stage that the
// bank entered into the caches, so that their GL objects go while the context is current.
void shutdown();

} // namespace Kyed::Effect::ShaderBank
