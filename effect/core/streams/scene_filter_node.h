#pragma once
// SceneFilterNode: the base of the scene filters, scene sources that draw the scene of their one
// scene input with something of the scene state or the GL state changed, and put it back
// afterwards. The input is unnamed and holds exactly one sink.
//
//     class FogNode : public SceneFilterNode<Detail::EmptyTypes<void>, DynamicPropTypes<...>>

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/sink.h"

#include <cstdint>

namespace Kyed::Effect {

struct SceneFilterNodeSlots {
    enum Inputs : std::uint32_t { scene };
};

template <class StaticProps, class DynamicProps>
class SceneFilterNode
    : public NodeImpl<SceneSource, InputTypes<SceneInputSink>, StaticProps, DynamicProps> {
public:
    SceneFilterNode() {
        this->template typedInput<SceneFilterNodeSlots::scene>()->configure("", 1, 1, 1);
    }

protected:
    // The scene connected to the input, or null.
    SceneSource* scene() const {
        auto& input = *this->template typedInput<SceneFilterNodeSlots::scene>();
        return input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
    }
};

} // namespace Kyed::Effect
