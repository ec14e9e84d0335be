/*
 * Turns the program sources on one input into a set of four scene programs, one per pass, and
 * binds the pass's source when a draw is set up. revision() and shaders() both go through
 * updateProgram(), which resolves the passes and keeps the result in programs_. setupUniforms()
 * does not read that set: it finds the pass from the scene state's mode and binds its source
 * afresh. The fallback for a pass without a usable program comes from init(), which belongs before
 * the first draw.
 */
#include "effect/shader/scene_shader_adapter_node.h"

#include "base/data_bank.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/scene_state.h"
#include "effect/shader/bank_codes.h"
#include "effect/shader/basic_uniform_provider.h"
#include "effect/shader/chosen_source.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

namespace {

using ProgramSlot = std::shared_ptr<Ky::Program> Util::ScenePrograms::*;

// The program of each pass in the set, in the order of the pass properties.
constexpr ProgramSlot passPrograms[] = {
    &Util::ScenePrograms::main,
    &Util::ScenePrograms::depth,
    &Util::ScenePrograms::perspectiveVariance,
    &Util::ScenePrograms::orthographicVariance,
};

// The pass property of the state's mode, tested bit by bit; false for a mode without pass bits.
bool passOf(std::uint32_t mode, SceneShaderAdapterNodeSlots::StaticProps& pass) {
    // The order must match StaticProps and passPrograms, because the loop index is cast to a pass
    // property and the same number picks the slot in updateProgram().
    constexpr std::uint32_t bits[] = {SceneState::NormalPass, SceneState::DepthPass,
                                      SceneState::PerspectiveVariancePass,
                                      SceneState::OrthographicVariancePass};
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The first match wins: a mode with both the normal and the depth bit gives index 0,
        // normalProgram.
        if ((mode & bits[i]) != 0) {
            pass = static_cast<SceneShaderAdapterNodeSlots::StaticProps>(i);
            return true;
        }
    }
    return false;
}

} // namespace

SceneShaderAdapterNode::SceneShaderAdapterNode() {
    typedInput<SceneShaderAdapterNodeSlots::programs>()->configure("", 0, 0, 0);
    // Only the normal pass starts with a source, the one at index 0; the other three start at -1
    // and so use the fallback until an index is set.
    passIndex(SceneShaderAdapterNodeSlots::normalProgram).init("", 0);
    passIndex(SceneShaderAdapterNodeSlots::depthProgram).init("", -1);
    passIndex(SceneShaderAdapterNodeSlots::perspectiveVarianceProgram).init("", -1);
    passIndex(SceneShaderAdapterNodeSlots::orthographicVarianceProgram).init("", -1);
}

void SceneShaderAdapterNode::init() {
    DataBank bank(nullptr, -1);
    fallback_ = Ky::Program::load("null.mf", true, true, bank);
}

ShaderProgramSource* SceneShaderAdapterNode::programSource(std::int32_t index) {
    if (index < 0)
        return nullptr;
    return chosenSource<ShaderProgramSource>(input(SceneShaderAdapterNodeSlots::programs), index);
}

std::shared_ptr<Ky::Program>
SceneShaderAdapterNode::resolveProgram(SceneShaderAdapterNodeSlots::StaticProps pass) {
    if (ShaderProgramSource* source = programSource(passIndex(pass).value())) {
        std::shared_ptr<Ky::Program> program = source->program();
        if (program && program->id() != 0)
            return program;
    }
    return fallback_;
}

bool SceneShaderAdapterNode::updateProgram() {
    bool changed = false;
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::shared_ptr<Ky::Program> resolved =
            resolveProgram(static_cast<SceneShaderAdapterNodeSlots::StaticProps>(i));
        std::shared_ptr<Ky::Program>& stored = programs_.*passPrograms[i];
        // Pointers are compared, so the tables are bound when a slot changes and not at every
        // call. A program chosen for two passes is bound once for each.
        if (resolved == stored)
            continue;
        if (resolved) {
            ShaderBank::bindUniforms(*resolved);
            ShaderBank::bindAttributes(*resolved);
        }
        stored = std::move(resolved);
        changed = true;
    }
    return changed;
}

std::uint16_t SceneShaderAdapterNode::revision() {
    // Several passes changing in one call raise the number by one only.
    if (updateProgram())
        ++revision_;
    return revision_;
}

ShaderBank::Options SceneShaderAdapterNode::requirements(const SceneState&) {
    return ShaderBank::Options(ShaderBank::Gouraud, ShaderBank::neutralOptionFlags);
}

Util::ScenePrograms SceneShaderAdapterNode::shaders(const SceneState&, const ShaderBank::Options&) {
    updateProgram();
    return programs_;
}

std::uint32_t SceneShaderAdapterNode::setupUniforms(const std::shared_ptr<Ky::Program>&,
                                                    SceneState& state, std::uint32_t firstUnit,
                                                    DataProvider*) {
    SceneShaderAdapterNodeSlots::StaticProps pass{};
    if (!passOf(state.mode, pass))
        return useFallback(firstUnit);
    ShaderProgramSource* source = programSource(passIndex(pass).value());
    if (source == nullptr)
        return useFallback(firstUnit);
    // Starts at firstUnit so that it holds a valid unit even if bind() leaves it alone. If the
    // source takes units 2 and 3, the bank uniforms go on at 4.
    std::uint32_t unit = firstUnit;
    const std::shared_ptr<Ky::Program> program = source->bind(firstUnit, &unit);
    if (!program || program->id() == 0)
        return useFallback(firstUnit);
    Util::BasicUniformProvider uniforms(&state, std::int32_t(unit));
    uniforms.applyUniforms(program);
    return std::uint32_t(uniforms.nextUnit());
}

std::uint32_t SceneShaderAdapterNode::useFallback(std::uint32_t firstUnit) const {
    glStateCache.useProgram(fallback_ ? fallback_->id() : 0);
    return firstUnit;
}

void registerSceneShaderAdapterNode(NodeRegistry& registry) {
    registerNodeClass<SceneShaderAdapterNode>(registry);
}

} // namespace Kyed::Effect
