#pragma once
// The scene-shader switch node: passes on one of several scene-shader sources, chosen by an
// animatable index (index mod the sink count, so -1 is the last). It raises its revision whenever
// the choice changes, the chosen sink gets another source, or the chosen source raises its own,
// so that the geometry nodes fetch their programs again. Needs no OpenGL feature. Main thread
// only.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/streams/scene_shader_source.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

// A scene-shader sink that remembers what the switch last saw of it: fresh while a source was
// attached or detached (and in a new sink) since, and the source's revision at that look.
class TrackingSceneShaderSink : public SinkImpl<StreamType_scene_shader, SceneShaderSource> {
public:
    bool attach(Node* node) override;
    void detach() override;

    bool fresh = true;
    std::uint16_t lastRevision = 0;
};

struct SceneShaderSwitchNodeSlots {
    enum Inputs : std::uint32_t { sources };
    enum DynamicProps : std::uint32_t { index };
};

using SceneShaderSwitchNodeBase =
    NodeImpl<SceneShaderSource, InputTypes<TrackingSceneShaderSink>, Detail::EmptyTypes<void>,
             DynamicPropTypes<IntPropImpl<SlotTag<SceneShaderSwitchNodeSlots::index>>>>;

class SceneShaderSwitchNode : public SceneShaderSwitchNodeBase {
public:
    static constexpr const char* key = "switch.sceneshader";

    SceneShaderSwitchNode();
    const char* label() const override { return "switch"; }
    const char* typeKey() const override { return key; }

    // A new index is a new choice: a new revision.
    void dynamicPropChanged(DynamicProperty* property) override;

    // Looks at the chosen sink: a fresh one, or a new revision of its source, raises the revision.
    std::uint16_t revision() override;
    // The chosen source's answers; without one the bank's neutral options, an empty program set
    // and firstUnit.
    ShaderBank::Options requirements(const SceneState& state) override;
    Util::ScenePrograms shaders(const SceneState& state,
                                const ShaderBank::Options& options) override;
    std::uint32_t setupUniforms(const std::shared_ptr<Ky::Program>& program, SceneState& state,
                                std::uint32_t firstUnit, DataProvider* provider) override;

    IntPropBase& index() { return *typedDynamicProp<SceneShaderSwitchNodeSlots::index>(); }

private:
    // The sink the index chooses (null without sinks) and its source.
    TrackingSceneShaderSink* chosenSink();
    SceneShaderSource* chosenSource();

    std::uint16_t revision_ = 0;
};

// Registers "switch.sceneshader".
void registerSceneShaderSwitchNode(NodeRegistry& registry);

} // namespace Kyed::Effect
