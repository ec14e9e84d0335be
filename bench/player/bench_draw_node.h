#pragma once
// The node of the player's benchmarks: it draws its sources and nothing of its own, and has one
// animatable float. Registered as "bench.draw" where a benchmark loads projects.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/streams/draw_source.h"

#include <cstdint>

namespace Bench {

struct DrawNodeTag {};

using DrawNodeBase = Kyed::Effect::NodeImpl<
    Kyed::Effect::DrawSource, Kyed::Effect::InputTypes<Kyed::Effect::DrawSink>,
    Kyed::Effect::Detail::EmptyTypes<void>,
    Kyed::Effect::DynamicPropTypes<Kyed::Effect::FloatPropImpl<Kyen::Unique<0, DrawNodeTag>>>>;

class DrawNode : public DrawNodeBase {
public:
    DrawNode() {
        typedInput<0>()->configure("in", 0, 0, 0);
        typedDynamicProp<0>()->init("value", 0.5f);
    }
    const char* label() const override { return "bench.draw"; }
    void render() override {
        auto& in = *typedInput<0>();
        for (std::uint32_t i = 0; i < in.sinkCount(); ++i) {
            if (Node* source = in.sink(i)->source())
                source->render();
        }
    }
    // Appends a drawing sink holding source.
    void feedFrom(Node* source) {
        auto& in = *typedInput<0>();
        in.addSink();
        in.typedSink(in.sinkCount() - 1).attach(source);
    }
};

} // namespace Bench
