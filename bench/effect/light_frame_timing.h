#pragma once
// The frame the light benchmarks time: one colour pass of a light node over its scene as the frame
// renderer draws it (the node's evaluated flag cleared first, so that shadow lights render their
// maps), finished with glFinish.

#include "effect/core/graph/node.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_source.h"
#include "gfx/gl_api.h"

#include <chrono>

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
