#pragma once
// The built-in programs that show variance maps, loaded from the data bank.

#include <memory>

namespace Ky {
class Program;
}

namespace Kyed::Effect::Util {

// The program file from the built-in data bank (program and shader caching on), with its
// "texture" sampler on unit 0. Loading errors propagate (Ky::Program::load).
std::shared_ptr<Ky::Program> loadDisplayProgram(const char* programFile);

// loadDisplayProgram of "variance-display-perspex.mf", "variance-display-ortho.mf" and
// "variance-display-cube.mf".
std::shared_ptr<Ky::Program> varianceDisplayPerspexProgram();
std::shared_ptr<Ky::Program> varianceDisplayOrthoProgram();
std::shared_ptr<Ky::Program> varianceDisplayCubeProgram();

} // namespace Kyed::Effect::Util
