/*
 * Builds the knot program on first demand and lets callers of acquireKnotShaders share it through
 * a weak reference, so it is built again only after the last owner has released it.
 */
#include "effect/nodes/generators/knot_shaders.h"

#include "base/data_bank.h"
#include "effect/core/util/scoped_gl_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"

namespace Kyed::Effect {

namespace {

std::shared_ptr<KnotShaders> buildKnotShaders() {
    auto record = std::make_shared<KnotShaders>();
    DataBank bank(nullptr, -1);
    record->program = Ky::Program::load("knot.mf", false, false, bank);
    Ky::Program& program = *record->program;
    record->blendFactor = program.uniformLocation("blend_factor", false);
    record->scales[0] = program.uniformLocation("scale0", false);
    record->scales[1] = program.uniformLocation("scale1", false);
    // glUniform1i writes to the current program, so this one must be current before its sampler
    // units are set.
    const Util::ScopedProgram current(program.id());
    glUniform1i(program.uniformLocation("tex0", false), 0);
    glUniform1i(program.uniformLocation("tex1", false), 1);
    return record;
}

} // namespace

std::shared_ptr<KnotShaders> acquireKnotShaders() {
    // Held weakly: the last node to let go frees the program.
    static std::weak_ptr<KnotShaders> shared;
    if (std::shared_ptr<KnotShaders> living = shared.lock())
        return living;
    std::shared_ptr<KnotShaders> made = buildKnotShaders();
    // Reached only when building succeeded, so a failed load is tried again on the next call.
    shared = made;
    return made;
}

} // namespace Kyed::Effect
