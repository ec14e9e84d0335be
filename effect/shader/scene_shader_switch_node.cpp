/*
 * Forwards the scene shader calls to one source, chosen among several sinks by an index property.
 * Its own revision number has to cover three kinds of change: another index, a sink attached or
 * detached, and a new revision of the chosen source. The first is counted in dynamicPropChanged(),
 * the other two when revision() is next called, from the fresh flag and lastRevision that each
 * sink keeps.
 */
#include "effect/shader/scene_shader_switch_node.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/util/signed_modulo.h"

namespace Kyed::Effect {

bool TrackingSceneShaderSink::attach(Node* node) {
    if (!SinkImpl::attach(node))
        return false;
    // A refused attach returns earlier and leaves the flag as it was.
    fresh = true;
    return true;
}

void TrackingSceneShaderSink::detach() {
    SinkImpl::detach();
    fresh = true;
}

SceneShaderSwitchNode::SceneShaderSwitchNode() {
    typedInput<SceneShaderSwitchNodeSlots::sources>()->configure("", 1, 0, 1);
    index().init("", 0);
}

void SceneShaderSwitchNode::dynamicPropChanged(DynamicProperty* property) {
    if (property == dynamicProp(SceneShaderSwitchNodeSlots::index))
        ++revision_;
}

TrackingSceneShaderSink* SceneShaderSwitchNode::chosenSink() {
    auto& sources = *typedInput<SceneShaderSwitchNodeSlots::sources>();
    const auto count = static_cast<std::int32_t>(sources.sinkCount());
    // This also keeps the modulo from dividing by zero. With 3 sinks, index 4 gives sink 1.
    if (count == 0)
        return nullptr;
    return &sources.typedSink(static_cast<std::uint32_t>(signedModulo(index().value(), count)));
}

SceneShaderSource* SceneShaderSwitchNode::chosenSource() {
    TrackingSceneShaderSink* sink = chosenSink();
    return sink != nullptr ? sink->typedSource() : nullptr;
}

std::uint16_t SceneShaderSwitchNode::revision() {
    TrackingSceneShaderSink* sink = chosenSink();
    if (sink == nullptr)
        return revision_;
    SceneShaderSource* source = sink->typedSource();
    // A newly attached source may show the same number as the one it replaced, say 5 and 5, so a
    // fresh sink counts as a change without comparing. A sink just emptied counts too.
    if (sink->fresh) {
        if (source != nullptr)
            sink->lastRevision = source->revision();
        sink->fresh = false;
        ++revision_;
    } else if (source != nullptr) {
        const std::uint16_t seen = source->revision();
        if (seen != sink->lastRevision)
            ++revision_;
        sink->lastRevision = seen;
    }
    return revision_;
}

ShaderBank::Options SceneShaderSwitchNode::requirements(const SceneState& state) {
    if (SceneShaderSource* source = chosenSource())
        return source->requirements(state);
    return ShaderBank::Options(ShaderBank::Gouraud, ShaderBank::neutralOptionFlags);
}

Util::ScenePrograms SceneShaderSwitchNode::shaders(const SceneState& state,
                                                   const ShaderBank::Options& options) {
    if (SceneShaderSource* source = chosenSource())
        return source->shaders(state, options);
    // Without a source every slot of the set is empty, and setupUniforms() takes no units.
    return {};
}

std::uint32_t SceneShaderSwitchNode::setupUniforms(const std::shared_ptr<Ky::Program>& program,
                                                   SceneState& state, std::uint32_t firstUnit,
                                                   DataProvider* provider) {
    if (SceneShaderSource* source = chosenSource())
        return source->setupUniforms(program, state, firstUnit, provider);
    return firstUnit;
}

void registerSceneShaderSwitchNode(NodeRegistry& registry) {
    registerNodeClass<SceneShaderSwitchNode>(registry);
}

} // namespace Kyed::Effect
