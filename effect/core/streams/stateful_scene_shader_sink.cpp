/*
 * Caches the program set of a scene-shader source until the state key, the source's revision or
 * the source itself changes. A caller checks isStale, passes the options from requirements to
 * bind, then uses program or setupUniforms, which read the cached set.
 */
#include "effect/core/streams/stateful_scene_shader_sink.h"

#include "effect/core/scene/scene_state.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

bool StatefulSceneShaderSink::attach(Node* node) {
    // A refused node leaves the present source's cached programs in place.
    if (!SinkImpl::attach(node))
        return false;
    forgetPrograms();
    return true;
}

void StatefulSceneShaderSink::detach() {
    SinkImpl::detach();
    forgetPrograms();
}

void StatefulSceneShaderSink::forgetPrograms() {
    programs_ = Util::ScenePrograms();
    fetched_ = false;
}

bool StatefulSceneShaderSink::isStale(const SceneState& state) const {
    if (source_ == nullptr)
        return false;
    // The fetched_ test comes first, so key_ and revision_ are compared only once bind has filled
    // them. Options are not compared: a caller that changes them has to call bind itself.
    return !fetched_ || key_.differs(state) || revision_ != source_->revision();
}

ShaderBank::Options StatefulSceneShaderSink::requirements(const SceneState& state) const {
    if (source_ == nullptr)
        return ShaderBank::Options(ShaderBank::Gouraud, ShaderBank::neutralOptionFlags);
    return source_->requirements(state);
}

void StatefulSceneShaderSink::bind(const SceneState& state, const ShaderBank::Options& options) {
    if (source_ == nullptr)
        return;
    key_.assign(state);
    programs_ = Util::ScenePrograms();
    fetched_ = true;
    revision_ = source_->revision();
    programs_ = source_->shaders(state, options);
    // Read again because shaders may raise the revision: if it went from 4 to 5 during the call,
    // keeping 4 would make the next isStale report true.
    revision_ = source_->revision();
}

std::shared_ptr<Ky::Program> StatefulSceneShaderSink::program(const SceneState& state) const {
    return programs_.select(state);
}

std::uint32_t StatefulSceneShaderSink::setupUniforms(SceneState& state, std::uint32_t firstUnit,
                                                     SceneShaderSource::DataProvider* provider) {
    if (source_ == nullptr)
        return noUnit;
    const std::shared_ptr<Ky::Program>& selected = programs_.select(state);
    // Id 0 names no program in GL, so the current program stays as it is.
    if (!selected || selected->id() == 0)
        return noUnit;
    glStateCache.useProgram(selected->id());
    return source_->setupUniforms(selected, state, firstUnit, provider);
}

} // namespace Kyed::Effect
