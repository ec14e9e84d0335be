#pragma once
// Toggle nodes: one per stream type (draw, scene, matrix, pixel, pixel scene). Each passes its
// stream operations on to the one source connected to its input while an animatable switch is on,
// and behaves as if nothing were connected while it is off. They change no GL state themselves.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/pixel_scene_source.h"
#include "effect/core/streams/pixel_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/sink.h"
#include "effect/nodes/flow/first_source.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct ToggleNodeSlots {
    enum Inputs : std::uint32_t { toggled };
    enum DynamicProps : std::uint32_t { on };
};

// What the toggle classes share: one unnamed input holding exactly one sink (empty until a source
// is connected); the unnamed switch property, on at first; the label "toggle".
template <class SourceType, class SinkType>
class ToggleNodeBase
    : public NodeImpl<SourceType, InputTypes<SinkType>, Detail::EmptyTypes<void>,
                      DynamicPropTypes<BoolPropImpl<SlotTag<ToggleNodeSlots::on>>>> {
public:
    ToggleNodeBase() {
        this->template typedInput<ToggleNodeSlots::toggled>()->configure("", 1, 1, 1);
        this->template typedDynamicProp<ToggleNodeSlots::on>()->init("", true);
    }

    const char* label() const override { return "toggle"; }

protected:
    bool isOn() const { return this->template typedDynamicProp<ToggleNodeSlots::on>()->value(); }

    // The connected source, or null.
    auto connected() const {
        return firstSource(*this->template typedInput<ToggleNodeSlots::toggled>());
    }

    // The connected source while the switch is on; null while it is off or unconnected.
    auto passed() const { return isOn() ? connected() : nullptr; }
};

// Renders the connected node, whatever its stream. Files of older versions name it "toggle".
class DrawToggleNode : public ToggleNodeBase<DrawSource, DrawSink> {
public:
    static constexpr const char* key = "toggle.draw";
    static constexpr const char* olderKeys[] = {"toggle"};
    const char* typeKey() const override { return key; }
    void render() override;
};

// Draws the connected scene while on, and in the initialisation traversal also while off, so that
// the branch is initialised before it is first shown.
class SceneToggleNode
    : public ToggleNodeBase<SceneSource, SinkImpl<StreamType_scene, SceneSource>> {
public:
    static constexpr const char* key = "toggle.scene";
    const char* typeKey() const override { return key; }
    void drawScene(SceneState& state) override;
};

// The connected matrix while on, the identity while off. The matrix hook is not passed on.
class MatrixToggleNode
    : public ToggleNodeBase<MatrixSource, SinkImpl<StreamType_matrix, MatrixSource>> {
public:
    static constexpr const char* key = "toggle.matrix";
    const char* typeKey() const override { return key; }
    void apply() override;
    void transform(float matrix[16]) override;
};

// The connected pixel stage while on; the caller's buffer while off.
class PixelToggleNode
    : public ToggleNodeBase<PixelSource, SinkImpl<StreamType_pixel, PixelSource>> {
public:
    static constexpr const char* key = "toggle.pixel";
    const char* typeKey() const override { return key; }
    std::shared_ptr<PixelBuffer> pixels(std::shared_ptr<PixelBuffer> buffer) override;
};

class PixelSceneToggleNode
    : public ToggleNodeBase<PixelSceneSource, SinkImpl<StreamType_pixel_scene, PixelSceneSource>> {
public:
    static constexpr const char* key = "toggle.pixelscene";
    const char* typeKey() const override { return key; }
    void pixels(void* first, void* second) override;
};

// Registers the older key "toggle" of the draw toggle, then the five toggle classes under their
// keys in the order declared here; they are listed in no category.
void registerToggleNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
