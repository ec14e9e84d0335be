#pragma once
// A scene source for the tests of the scene nodes: each draw calls the test's probe with the state
// it was given, so that a test can look at the state and at GL during the draw, or throw.

#include "effect/core/graph/input.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace FlowTest {

using namespace Kyed::Effect;

class SceneProbe : public NodeImpl<SceneSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                   Detail::EmptyTypes<void>> {
public:
    explicit SceneProbe(std::function<void(SceneState&)> probe = {}) : probe_(std::move(probe)) {}
    const char* label() const override { return "probe"; }
    void drawScene(SceneState& state) override {
        ++draws;
        if (probe_)
            probe_(state);
    }
    int draws = 0;

private:
    std::function<void(SceneState&)> probe_;
};

// Connects source to sink i of the node's input, adding sinks up to i.
inline void connectAt(Node& node, std::uint32_t input, std::uint32_t i, Node& source) {
    Input& in = *node.input(input);
    while (in.sinkCount() <= i)
        ASSERT_TRUE(in.addSink());
    ASSERT_TRUE(source.connect(in.sink(i)));
}

} // namespace FlowTest
