/*
 * Loads a shader program and points its texture sampler at unit 0; the three variance functions
 * differ only in the file name they pass on.
 */
#include "effect/core/util/display_programs.h"

#include "base/data_bank.h"
#include "effect/core/util/scoped_gl_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"

namespace Kyed::Effect::Util {

std::shared_ptr<Ky::Program> loadDisplayProgram(const char* programFile) {
    DataBank bank(nullptr, 0);
    std::shared_ptr<Ky::Program> program = Ky::Program::load(programFile, true, true, bank);
    // glUniform1i writes to the current program, so the new one must be current before its sampler
    // is set.
    ScopedProgram current(program->id());
    glUniform1i(program->uniformLocation("texture", true), 0);
    return program;
}

std::shared_ptr<Ky::Program> varianceDisplayPerspexProgram() {
    return loadDisplayProgram("variance-display-perspex.mf");
}

std::shared_ptr<Ky::Program> varianceDisplayOrthoProgram() {
    return loadDisplayProgram("variance-display-ortho.mf");
}

std::shared_ptr<Ky::Program> varianceDisplayCubeProgram() {
    return loadDisplayProgram("variance-display-cube.mf");
}

} // namespace Kyed::Effect::Util
