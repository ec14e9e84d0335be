#pragma once
// Auxiliary-output nodes: each exposes, as a stream of its own, one auxiliary output of the node
// connected to its input, chosen by an animatable index: the auxiliary drawing of a draw node, the
// auxiliary texture of a 2D-texture node (the depth texture of a frame-buffer node, for one), the
// auxiliary matrix of a matrix node (the projection of a camera node, for one). What an index means
// is the source's business: it is handed on unchecked. They change no GL state themselves.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/flow/first_source.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct AuxNodeSlots {
    enum Inputs : std::uint32_t { source };
    enum DynamicProps : std::uint32_t { index };
};

// What the auxiliary-output classes share: one unnamed input holding exactly one sink (empty
// until a source is connected); the unnamed index property, 0 at first; the label "aux".
template <class SourceType, class SinkType>
class AuxNodeBase : public NodeImpl<SourceType, InputTypes<SinkType>, Detail::EmptyTypes<void>,
                                    DynamicPropTypes<IntPropImpl<SlotTag<AuxNodeSlots::index>>>> {
public:
    AuxNodeBase() {
        this->template typedInput<AuxNodeSlots::source>()->configure("", 1, 1, 1);
        this->template typedDynamicProp<AuxNodeSlots::index>()->init("", 0);
    }

    const char* label() const override { return "aux"; }

protected:
    // The connected source, or null.
    auto connected() const {
        return firstSource(*this->template typedInput<AuxNodeSlots::source>());
    }

    // The index as the source receives it: the same 32 bits, unsigned (-1 arrives as 2^32 - 1).
    std::uint32_t auxIndex() const {
        return static_cast<std::uint32_t>(
            this->template typedDynamicProp<AuxNodeSlots::index>()->value());
    }
};

// Renders the connected node's auxiliary drawing of the index.
class DrawAuxNode : public AuxNodeBase<DrawSource, DrawSink> {
public:
    static constexpr const char* key = "aux.draw";
    const char* typeKey() const override { return key; }
    void render() override;
};

// Offers the connected node's auxiliary texture of the index as its texture. Its own auxiliary
// textures, frame buffer and content drawing stay the defaults. Files of older versions name it
// "extract.depth"; records of version 0 store no index (which is then 0).
class Texture2dAuxNode : public AuxNodeBase<Texture2dSource, Texture2dSink> {
public:
    static constexpr const char* key = "aux.tex.2d";
    static constexpr const char* olderKeys[] = {"extract.depth"};
    // The first version that stores the index.
    static constexpr std::uint16_t indexStoredVersion = 1;

    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override;
    void readProps(DemoReader& reader, std::uint16_t version) override;
    std::shared_ptr<Ky::Texture> texture() override;
};

// Multiplies the connected node's auxiliary matrix of the index into the matrix; apply is the
// default (this transform of the identity onto the current GL matrix), and the node's own matrix
// hook stays the default.
class MatrixAuxNode : public AuxNodeBase<MatrixSource, SinkImpl<StreamType_matrix, MatrixSource>> {
public:
    static constexpr const char* key = "aux.matrix";
    const char* typeKey() const override { return key; }
    void transform(float matrix[16]) override;
};

// Registers the older key "extract.depth", then "aux.tex.2d", "aux.matrix" and "aux.draw" in that
// order; they are listed in no category.
void registerAuxNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
