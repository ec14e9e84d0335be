#pragma once
// Test support for the light and scene-state nodes: a scene source that records what each draw
// sees of the scene state (and may throw), and the wiring of nodes into chains.

#include "effect/core/graph/input.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/plain_light_states.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_source.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <vector>

namespace LightTest {

using namespace Kyed::Effect;

// What one draw saw: the mode, the eight slots and descriptors, the ambient and fog values.
struct SeenState {
    std::uint32_t mode = 0;
    std::array<const SceneSource::LightState*, SceneState::lightSlotCount> lights{};
    ShaderBank::LightSetup setup;
    std::array<float, 4> ambientColor{};
    std::array<float, 4> ambientMapScale{};
    std::uint8_t fogEnabled = 0;
    std::array<float, 4> fogColor{};
    float fogDensity = 0;
    float fogOffset = 0;

    // The number of slots holding a light.
    int lightCount() const {
        int count = 0;
        for (const auto* light : lights)
            count += light != nullptr ? 1 : 0;
        return count;
    }
};

inline std::array<float, 4> four(const float (&values)[4]) {
    return {values[0], values[1], values[2], values[3]};
}

inline SeenState seen(const SceneState& state) {
    SeenState result;
    result.mode = state.mode;
    for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i)
        result.lights[i] = state.lights[i];
    result.setup = state.lightSetup;
    result.ambientColor = four(state.ambientColor);
    result.ambientMapScale = four(state.ambientMapScale);
    result.fogEnabled = state.fogEnabled;
    result.fogColor = four(state.fogColor);
    result.fogDensity = state.fogDensity;
    result.fogOffset = state.fogOffset;
    return result;
}

// Records every draw; with throws set, each draw throws std::runtime_error("scene") after
// recording; probe, when set, runs during each draw.
class RecordingScene : public NodeImpl<SceneSource, Detail::EmptyTypes<void>,
                                       Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "recording"; }
    void drawScene(SceneState& state) override {
        draws.push_back(seen(state));
        if (probe)
            probe(state);
        if (throws)
            throw std::runtime_error("scene");
    }

    std::vector<SeenState> draws;
    bool throws = false;
    std::function<void(SceneState&)> probe;
};

// A scene state with all eight slots taken, by lights of their own and descriptors that differ
// in every byte.
struct FullSlots {
    FullSlots() {
        for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i) {
            state.lights[i] = &lights[i];
            state.lightSetup[i] = {std::int32_t(i % 3 + 1), std::uint8_t(i), std::uint8_t(7 - i)};
        }
    }
    SceneState state;
    PointLightState lights[SceneState::lightSlotCount];
};

// Connects source to the node's scene input (input 0, its one sink).
inline void feed(Node& node, Node& source) {
    ASSERT_TRUE(source.connect(node.input(0)->sink(0)));
}

// Feeds each node of the chain into the one before it: chain[0] is drawn first.
inline void chain(const std::vector<Node*>& nodes) {
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
        feed(*nodes[i], *nodes[i + 1]);
}

// Property values by index: bounded or plain floats, vectors of three, static ints, bools.
inline void setFloat(Node& node, std::uint32_t index, float value) {
    DynamicProperty* property = node.dynamicProp(index);
    if (auto* bounded = dynamic_cast<BoundedFloatPropBase*>(property))
        bounded->setValue(value);
    else
        dynamic_cast<FloatPropBase&>(*property).setValue(value);
}

inline void setVector(Node& node, std::uint32_t index, const std::array<float, 3>& value) {
    dynamic_cast<VectorPropBase<3>&>(*node.dynamicProp(index)).setValue(value);
}

// A static property holding an int: bounded, a choice or plain.
inline void setStaticInt(Node& node, std::uint32_t index, std::int32_t value) {
    StaticProperty& property = *node.staticProp(index);
    if (auto* bounded = dynamic_cast<BoundedIntPropBase*>(&property))
        bounded->setValue(value);
    else if (auto* choice = dynamic_cast<EnumProp*>(&property))
        choice->setValue(value);
    else
        dynamic_cast<IntPropBase&>(property).setValue(value);
}

inline void setBool(StaticProperty& property, bool value) {
    dynamic_cast<BoolPropBase&>(property).setValue(value);
}

} // namespace LightTest
