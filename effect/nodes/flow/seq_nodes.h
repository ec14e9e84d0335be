#pragma once
// Sequence nodes: one per stream type (draw, scene, matrix, pixel, pixel scene). Each passes its
// stream operation on to every source connected to its one input, one after the other in sink
// order, so that any number of drawing passes, scene parts, matrix operations or pixel stages sit
// behind one connection. They have no properties and change no GL state themselves.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/pixel_scene_source.h"
#include "effect/core/streams/pixel_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/sink.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct SeqNodeSlots {
    enum Inputs : std::uint32_t { sequence };
};

// What the sequence classes share: one unnamed input of the sink class, without sinks at first
// and without a limit on their number; no properties; the label "seq".
template <class SourceType, class SinkType>
class SeqNodeBase : public NodeImpl<SourceType, InputTypes<SinkType>, Detail::EmptyTypes<void>,
                                    Detail::EmptyTypes<void>> {
public:
    SeqNodeBase() { sequence().configure("", 0, 0, 0); }

    const char* label() const override { return "seq"; }

protected:
    InputImpl<SinkType>& sequence() { return *this->template typedInput<SeqNodeSlots::sequence>(); }
};

// Renders every connected node, whatever its stream.
class DrawSeqNode : public SeqNodeBase<DrawSource, DrawSink> {
public:
    static constexpr const char* key = "draw-seq";
    const char* typeKey() const override { return key; }
    void render() override;
};

// Draws every connected scene with the caller's state object, so that what one input changes in
// the state is seen by the inputs after it.
class SgSeqNode : public SeqNodeBase<SceneSource, SinkImpl<StreamType_scene, SceneSource>> {
public:
    static constexpr const char* key = "sg-seq";
    const char* typeKey() const override { return key; }
    void drawScene(SceneState& state) override;
};

// The product of the connected matrices in sink order: m x M1 x ... x Mn, so the last input's
// matrix reaches a vertex first. The matrix hook is not passed on.
class MatrixSeqNode : public SeqNodeBase<MatrixSource, SinkImpl<StreamType_matrix, MatrixSource>> {
public:
    static constexpr const char* key = "matrix-op-seq";
    const char* typeKey() const override { return key; }
    void apply() override;
    void transform(float matrix[16]) override;
};

// A pixel pipeline: the first input gets the caller's buffer, every later one the buffer the
// previous one returned, and the caller gets the last result (its own buffer without inputs).
class PixelSeqNode : public SeqNodeBase<PixelSource, SinkImpl<StreamType_pixel, PixelSource>> {
public:
    static constexpr const char* key = "seq.pixel";
    const char* typeKey() const override { return key; }
    std::shared_ptr<PixelBuffer> pixels(std::shared_ptr<PixelBuffer> buffer) override;
};

// Passes the caller's two arguments unchanged to every connected source.
class PixelSceneSeqNode
    : public SeqNodeBase<PixelSceneSource, SinkImpl<StreamType_pixel_scene, PixelSceneSource>> {
public:
    static constexpr const char* key = "seq.pixelscene";
    const char* typeKey() const override { return key; }
    void pixels(void* first, void* second) override;
};

// Registers the five sequence classes under their keys, in the order declared here; they are
// listed in no category.
void registerSeqNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
