#pragma once
// Test support for the load and store nodes without a context: stand-in textures compared by
// identity, texture and scene frame-buffer sources that count what they are asked, and
// connection helpers.

#include "effect/core/graph/input.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/scene_fbo_source.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/texture_source.h"

#include <functional>
#include <memory>
#include <vector>

namespace LoadStoreTest {

using namespace Kyed::Effect;

// A texture that owns a byte, never a GL object, and is never dereferenced.
inline std::shared_ptr<Ky::Texture> token() {
    auto owner = std::make_shared<char>();
    return std::shared_ptr<Ky::Texture>(owner, reinterpret_cast<Ky::Texture*>(owner.get()));
}

// A texture source of Kind that hands out `given` and counts the requests; `during` runs inside
// each request when set.
template <class Kind>
class CountingTexture : public NodeImpl<Kind, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                        Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "counting texture"; }
    std::shared_ptr<Ky::Texture> texture() override {
        ++asked;
        if (during)
            during();
        return given;
    }

    std::shared_ptr<Ky::Texture> given = token();
    int asked = 0;
    std::function<void()> during;
};

// A scene frame-buffer source that hands out `given` and notes the state of each request.
class RecordingSceneFbo : public NodeImpl<SceneFboSource, Detail::EmptyTypes<void>,
                                          Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "recording scene fbo"; }
    std::shared_ptr<Ky::Texture> fbo(SceneState& state) override {
        states.push_back(&state);
        return given;
    }
    void renderInto(SceneState&) override {}

    std::shared_ptr<Ky::Texture> given = token();
    std::vector<const SceneState*> states;
};

// Connects source to the node's first input.
inline bool feed(Node& node, Node& source) {
    return source.connect(node.input(0)->sink(0));
}

} // namespace LoadStoreTest
