#pragma once
// Test support for the frame-buffer nodes on a context: a drawing node that clears whatever target
// is bound and notes what it saw, a scene that does the same with its scene state, texel read-back
// and connection helpers.

#include "effect/core/graph/input.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/texture_source.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace TargetTest {

using namespace Kyed::Effect;

using Rgba = std::array<float, 4>;

// What the GL state cache held when a node drew.
struct Seen {
    std::uint32_t frameBuffer = 0;
    GlStateCache::Box viewport;
    std::uint8_t writeMasks = 0;
    bool polygonOffsetFill = false;
    bool scissorTest = false;
};

inline Seen seenNow() {
    return {glStateCache.drawFramebuffer, glStateCache.viewport, glStateCache.writeMasks,
            glStateCache.isPolygonOffsetFillEnabled(), glStateCache.isScissorTestEnabled()};
}

inline void clearTo(const Rgba& colour) {
    const float saved[4] = {glStateCache.clearColor[0], glStateCache.clearColor[1],
                            glStateCache.clearColor[2], glStateCache.clearColor[3]};
    glStateCache.setClearColor(colour.data());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glStateCache.setClearColor(saved);
}

// Clears the bound target to its colour when drawn; counts and notes each draw; `during` runs
// inside the draw when set.
class ClearDraw : public NodeImpl<DrawSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                  Detail::EmptyTypes<void>> {
public:
    explicit ClearDraw(Rgba colour = {1, 0, 0, 1}) : colour(colour) {}
    const char* label() const override { return "clear draw"; }
    void render() override {
        seen.push_back(seenNow());
        if (log != nullptr)
            log->push_back("background");
        clearTo(colour);
        if (during)
            during();
    }

    Rgba colour;
    std::vector<Seen> seen;
    std::vector<std::string>* log = nullptr;
    std::function<void()> during;
};

// A scene that clears the bound target to its colour and notes each state's mode.
class ClearScene : public NodeImpl<SceneSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                   Detail::EmptyTypes<void>> {
public:
    explicit ClearScene(Rgba colour = {0, 0, 1, 1}) : colour(colour) {}
    const char* label() const override { return "clear scene"; }
    void drawScene(SceneState& state) override {
        modes.push_back(state.mode);
        seen.push_back(seenNow());
        if (log != nullptr)
            log->push_back("scene");
        clearTo(colour);
    }

    Rgba colour;
    std::vector<std::uint32_t> modes;
    std::vector<Seen> seen;
    std::vector<std::string>* log = nullptr;
};

// A 2D texture source with a frame buffer of the test's making.
class FrameBufferSource : public NodeImpl<Texture2dSource, Detail::EmptyTypes<void>,
                                          Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "frame buffer"; }
    std::shared_ptr<Ky::Texture> texture() override { return nullptr; }
    std::shared_ptr<Ky::FrameBuffer> frameBuffer() override { return frameBuffer_; }
    std::shared_ptr<Ky::FrameBuffer> frameBuffer_;
};

// Connects source to sink i of the parent's input, adding sinks as needed.
inline bool connect(Node& parent, std::uint32_t input, Node& source, std::uint32_t sink = 0) {
    Input& in = *parent.input(input);
    while (in.sinkCount() <= sink) {
        if (!in.addSink())
            return false;
    }
    return source.connect(in.sink(sink));
}

// Level 0 of a 2D texture as RGBA floats, row by row from the bottom.
inline std::vector<Rgba> texels(const Ky::Texture& texture) {
    std::vector<Rgba> result(std::size_t(texture.width()) * std::size_t(texture.height()));
    ActiveTextureBindingGuard bound(GL_TEXTURE_2D, texture.id());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, result.data());
    return result;
}

inline Rgba texel(const Ky::Texture& texture, int x, int y) {
    return texels(texture)[std::size_t(y) * std::size_t(texture.width()) + std::size_t(x)];
}

template <class Prop> Prop& staticAs(Node& node, std::uint32_t index) {
    return dynamic_cast<Prop&>(*node.staticProp(index));
}

inline void setEnum(Node& node, std::uint32_t index, std::uint32_t value) {
    staticAs<EnumProp>(node, index).setValue(std::int32_t(value));
}
inline void setSwitch(Node& node, std::uint32_t index, bool value) {
    staticAs<BoolPropBase>(node, index).setValue(value);
}
inline void setBounded(Node& node, std::uint32_t index, std::int32_t value) {
    staticAs<BoundedIntPropBase>(node, index).setValue(value);
}

// A new frame: the renderer clears the evaluated flags before and after each output.
inline void nextFrame(std::initializer_list<Node*> nodes) {
    for (Node* node : nodes)
        node->setEvaluated(false);
}

} // namespace TargetTest
