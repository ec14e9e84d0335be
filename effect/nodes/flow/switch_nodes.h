#pragma once
// Switch nodes: one per stream type (draw, scene, matrix, pixel, pixel scene, colour function, 2D
// texture). Each passes its stream operations on to exactly one of the sources connected to its
// one input, chosen by an animatable index that counts round the sinks (a growing index cycles
// through them, a negative one counts back from the last). They change no GL state themselves.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/streams/color_func_source.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/pixel_scene_source.h"
#include "effect/core/streams/pixel_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/flow/connected_sources.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct SwitchNodeSlots {
    enum Inputs : std::uint32_t { choices };
    enum DynamicProps : std::uint32_t { index };
};

// What the switch classes share: one unnamed input of the sink class, without sinks at first and
// without a limit on their number; the unnamed index property, 0 at first; the label "switch".
template <class SourceType, class SinkType>
class SwitchNodeBase
    : public NodeImpl<SourceType, InputTypes<SinkType>, Detail::EmptyTypes<void>,
                      DynamicPropTypes<IntPropImpl<SlotTag<SwitchNodeSlots::index>>>> {
public:
    SwitchNodeBase() {
        choices().configure("", 0, 0, 0);
        this->template typedDynamicProp<SwitchNodeSlots::index>()->init("", 0);
    }

    const char* label() const override { return "switch"; }

protected:
    InputImpl<SinkType>& choices() {
        return *this->template typedInput<SwitchNodeSlots::choices>();
    }

    // The source the current index selects; null when there is none (see selectedSource).
    auto selected() {
        return selectedSource(choices(),
                              this->template typedDynamicProp<SwitchNodeSlots::index>()->value());
    }
};

// Renders the selected node, whatever its stream. Its type key is its label.
class DrawSwitchNode : public SwitchNodeBase<DrawSource, DrawSink> {
public:
    static constexpr const char* key = "switch";
    void render() override;
};

// Draws the selected scene; in the initialisation traversal it draws every connected scene in
// sink order instead, so that each branch is initialised whichever one the index will show.
class SceneSwitchNode
    : public SwitchNodeBase<SceneSource, SinkImpl<StreamType_scene, SceneSource>> {
public:
    static constexpr const char* key = "switch.scene";
    const char* typeKey() const override { return key; }
    void drawScene(SceneState& state) override;
};

// The selected matrix, its auxiliary matrices included; the identity without a selection.
class MatrixSwitchNode
    : public SwitchNodeBase<MatrixSource, SinkImpl<StreamType_matrix, MatrixSource>> {
public:
    static constexpr const char* key = "switch.matrix";
    const char* typeKey() const override { return key; }
    void apply() override;
    void transform(float matrix[16]) override;
    void matrixHook(std::uint32_t index, float matrix[16]) override;
};

// The selected pixel stage; the caller's buffer without a selection.
class PixelSwitchNode
    : public SwitchNodeBase<PixelSource, SinkImpl<StreamType_pixel, PixelSource>> {
public:
    static constexpr const char* key = "switch.pixel";
    const char* typeKey() const override { return key; }
    std::shared_ptr<PixelBuffer> pixels(std::shared_ptr<PixelBuffer> buffer) override;
};

class PixelSceneSwitchNode
    : public SwitchNodeBase<PixelSceneSource, SinkImpl<StreamType_pixel_scene, PixelSceneSource>> {
public:
    static constexpr const char* key = "switch.pixelscene";
    const char* typeKey() const override { return key; }
    void pixels(void* first, void* second) override;
};

// The selected colour function; the colour unchanged without a selection.
class ColorFuncSwitchNode
    : public SwitchNodeBase<ColorFuncSource, SinkImpl<StreamType_color_func, ColorFuncSource>> {
public:
    static constexpr const char* key = "switch.colorfn";
    const char* typeKey() const override { return key; }
    Kyen::Rgba apply(const Kyen::Rgba& color) override;
};

// The selected 2D texture with its auxiliary textures, its frame-buffer answer and its content
// drawing. The selected source's frame buffer is not handed on, and render stays the preview of
// the switch's own texture.
class Texture2dSwitchNode : public SwitchNodeBase<Texture2dSource, Texture2dSink> {
public:
    static constexpr const char* key = "switch.tex2d";
    const char* typeKey() const override { return key; }
    std::shared_ptr<Ky::Texture> texture() override;
    std::shared_ptr<Ky::Texture> auxTexture(std::uint32_t index) override;
    bool hasFrameBuffer() override;
    void renderContent() override;
};

// Registers the seven switch classes under their keys, in the order declared here; they are
// listed in no category.
void registerSwitchNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
