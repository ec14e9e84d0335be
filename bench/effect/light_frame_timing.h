#pragma once
// The frame the light benchmarks time: one colour pass of a light node over its scene as the frame
// renderer draws it (the node's evaluated flag cleared first, so that shadow lights render their
// maps), finished with glFinish; and the set-up the spot benchmarks share.

#include "effect/core/graph/node.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_source.h"
#include "gfx/binding/gl_api.h"

#include <chrono>
#include <cstdint>

// The seconds that one frame of the light takes, finished.
inline double timedLightFrame(Kyed::Effect::Node& light) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    light.setEvaluated(false);
    Kyed::Effect::SceneState state;
    dynamic_cast<Kyed::Effect::SceneSource&>(light).drawScene(state);
    glFinish();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A bounded float dynamic property's value.
inline void setBoundedFloat(Kyed::Effect::Node& node, std::uint32_t index, float value) {
    dynamic_cast<Kyed::Effect::BoundedFloatPropBase&>(*node.dynamicProp(index)).setValue(value);
}

// A spot aimed at the lit quad from beside it: at (0.3, 0, 0.5), looking along (-0.3, 0, -1).
inline void aimSpotAtTheQuad(Kyed::Effect::Node& node, std::uint32_t position,
                             std::uint32_t direction) {
    using Kyed::Effect::VectorPropBase;
    dynamic_cast<VectorPropBase<3>&>(*node.dynamicProp(position)).setValue({0.3f, 0, 0.5f});
    dynamic_cast<VectorPropBase<3>&>(*node.dynamicProp(direction)).setValue({-0.3f, 0, -1});
}
