#pragma once
// ShadowMapLightNode: what the depth-shadow lights ("lt.dir.shadow", "lt.spot.shadow",
// "lt.proj.shadow") share. Like the plain lights, each places its light state into a free light
// slot while its scene input draws (light_slot_guard.h); on top of that it renders, once per
// frame, a depth map of its scene as its light sees it, and hands the scene programs that map and
// a shadow matrix from the eye space of the pass being drawn into the light's shadow space.
//
// The traversal (drawScene):
//   - preparation traversal (mode bit 0) with prepareBoth: the scene lit and unlit, the variant
//     matching the energy last; nothing else;
//   - energy exactly 0 (a NaN counts as a light): the scene alone, no slot, no depth pass;
//   - otherwise: the node's own preparation of a lit traversal (the projector takes its image),
//     then, in a colour pass (mode exactly 2) when the node has not done its frame's work yet
//     (Node::isEvaluated, which the frame renderer clears before each frame), the depth pass; then
//     the scene with the light.
// The depth pass (renderDepthMap) draws the scene with the light in its slot under a DepthMapPass
// (effect/core/scene/depth_map_pass.h) with the light's projection and view. When those are not
// finite (a zero cut-off angle, equal planes) the pass is skipped and the light keeps the matrices
// of its last finite pass. The shadow matrix is written in colour passes only (mode bit 1):
// the node's light matrix times the rigid inverse of the pass's model-view.
//
// A node draws its scene without the light, in every pass but the preparation traversal, while it
// has no map or frame buffer (before activation, or after making them threw). A new map holds the
// far depth until its first pass. Map edges are mapSize taken down to a power of two within the
// driver's texture and render-buffer sizes.
//
// Static properties, alike in the three nodes: mapSize (1 to 2^31 - 1, 512), polygonOffsetFactor
// (2.5), depthBlur (0 to 3, 0: the scene shader bank's blur kind, also in the light's
// descriptor), prepareBoth (false). Creation needs OpenGL 2.1 and GL_EXT_framebuffer_object.
// Drawing allocates nothing. Main thread only.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/scene/depth_map_pass.h"
#include "effect/core/scene/light_frames.h"
#include "effect/core/scene/light_slot_guard.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/util/depth_target.h"
#include "effect/core/util/map_previews.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

struct ShadowMapLightSlots {
    enum StaticProps : std::uint32_t {
        mapSize,             // 1 to 2147483647
        polygonOffsetFactor, // unbounded
        depthBlur,           // 0 to 3
        prepareBoth,
    };
};

using ShadowMapLightRequirement =
    Support::And<Support::GlVersion<2, 1, 0>,
                 Support::GlExtension<Ky::GlExtension::ExtFramebufferObject>>;

namespace Detail {
using ShadowMapStaticProps =
    StaticPropTypes<BoundedIntPropImpl<SlotTag<ShadowMapLightSlots::mapSize>>,
                    FloatPropImpl<SlotTag<ShadowMapLightSlots::polygonOffsetFactor>>,
                    BoundedIntPropImpl<SlotTag<ShadowMapLightSlots::depthBlur>>,
                    BoolPropImpl<SlotTag<ShadowMapLightSlots::prepareBoth>>>;
} // namespace Detail

// State: a ShadowMapLightState; Inputs: the node's inputs, the scene input at index SceneInput.
template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
class ShadowMapLightNode
    : public NodeImpl<SceneSource, Inputs, Detail::ShadowMapStaticProps, DynamicProps> {
public:
    using Requirement = ShadowMapLightRequirement;

    // The map and its frame buffer, cleared to the far depth. Passes on what making them throws
    // ("failed to create depth texture", a frame buffer's status text), holding neither then.
    void createResources() override;
    // Lets go of the frame buffer, then of the map.
    void releaseResources() override;
    // A new mapSize while the node holds its map makes both again at once.
    void staticPropChanged(StaticProperty* property) override;
    // A preview of the depth map, letterboxed into the viewport; nothing without a map.
    void render() override;
    void drawScene(SceneState& state) override;

    // The scene with the light filled and placed into a free slot (lit), or the scene alone.
    void drawLit(SceneState& state, bool lit);
    // The depth pass into the node's map.
    void renderDepthMap(SceneState& state);

    const State& lightState() const { return light_; }
    // Whether the map and its frame buffer exist.
    bool hasMap() const;

protected:
    // mapSize 512, polygonOffsetFactor 2.5, depthBlur 0, prepareBoth false; the scene input
    // unnamed, with one sink.
    ShadowMapLightNode();

    // The scene connected to the scene input, or null.
    SceneSource* scene() const;

    virtual float energy() const = 0;
    // Fills the state's light values from the properties and the state's model-view.
    virtual void fill(const SceneState& state) = 0;
    // The light's type and flags; the base adds the depth-blur kind.
    virtual ShaderBank::LightDesc descriptor() const = 0;
    // The depth pass's projection and view from the current properties, the state's model-view
    // being the one the pass starts from; records what the node keeps of them (its light matrix,
    // its frame in eye space) only when they are finite, and answers whether they are.
    virtual bool aimLight(const SceneState& state, Matrix4& projection, Matrix4& view) = 0;
    // The matrix from node space to the light's shadow space, of the last finite depth pass.
    virtual Matrix4 lightMatrix() const = 0;
    // Whether the depth pass keeps the map's outermost texel ring at the clear depth.
    virtual bool keepsBorder() const { return false; }
    // Whether the depth pass leaves the colour writes on.
    virtual bool keepsColour() const { return false; }
    // Runs at the start of every lit traversal that is not a doubled preparation draw.
    virtual void prepareLitTraversal(const SceneState&) {}
    // Runs when a new map has been made.
    virtual void mapMade() {}

    State light_;

private:
    void makeMap();

    std::shared_ptr<Ky::FrameBuffer> frameBuffer_;
};

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
ShadowMapLightNode<State, Inputs, SceneInput, DynamicProps>::ShadowMapLightNode() {
    using Slots = ShadowMapLightSlots;
    this->template typedInput<SceneInput>()->configure("", 1, 1, 1);
    this->template typedStaticProp<Slots::mapSize>()->init("", 1, 2147483647, 512);
    this->template typedStaticProp<Slots::polygonOffsetFactor>()->init("", 2.5f);
    this->template typedStaticProp<Slots::depthBlur>()->init("", 0, 3, 0);
    this->template typedStaticProp<Slots::prepareBoth>()->init("", false);
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
SceneSource* ShadowMapLightNode<State, Inputs, SceneInput, DynamicProps>::scene() const {
    auto& input = *this->template typedInput<SceneInput>();
    return input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
bool ShadowMapLightNode<State, Inputs, SceneInput, DynamicProps>::hasMap() const {
    return light_.map() && light_.map()->id() != 0 && frameBuffer_ && frameBuffer_->id() != 0;
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void ShadowMapLightNode<State, Inputs, SceneInput, DynamicProps>::makeMap() {
    const std::int32_t size =
        this->template typedStaticProp<ShadowMapLightSlots::mapSize>()->value();
    try {
        Util::createDepthTexture(size, light_.mapSlot(), frameBuffer_);
    } catch (...) {
        frameBuffer_.reset();
        light_.mapSlot().reset();
        throw;
    }
    clearDepthMap(frameBuffer_->id());
    mapMade();
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void ShadowMapLightNode<State, Inputs, SceneInput, DynamicProps>::createResources() {
    makeMap();
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void ShadowMapLightNode<State, Inputs, SceneInput, DynamicProps>::releaseResources() {
    frameBuffer_.reset();
    light_.mapSlot().reset();
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void ShadowMapLightNode<State, Inputs, SceneInput, DynamicProps>::staticPropChanged(
    StaticProperty* property) {
    if (this->hasResources() &&
        property == this->template typedStaticProp<ShadowMapLightSlots::mapSize>())
        makeMap();
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void ShadowMapLightNode<State, Inputs, SceneInput, DynamicProps>::render() {
    Util::drawDepthTexture(light_.map());
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void ShadowMapLightNode<State, Inputs, SceneInput, DynamicProps>::drawScene(SceneState& state) {
    const bool lit = energy() != 0.0f;
    if ((state.mode & SceneState::InitPass) != 0 &&
        this->template typedStaticProp<ShadowMapLightSlots::prepareBoth>()->value()) {
        drawLit(state, !lit);
        drawLit(state, lit);
        return;
    }
    if (!lit) {
        drawLit(state, false);
        return;
    }
    prepareLitTraversal(state);
    if (state.mode == SceneState::NormalPass && !this->isEvaluated()) {
        renderDepthMap(state);
        this->setEvaluated(true);
    }
    drawLit(state, true);
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void ShadowMapLightNode<State, Inputs, SceneInput, DynamicProps>::drawLit(SceneState& state,
                                                                          bool lit) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    if (!lit || !(hasMap() || (state.mode & SceneState::InitPass) != 0)) {
        input->drawScene(state);
        return;
    }
    const auto blur = static_cast<std::uint8_t>(
        this->template typedStaticProp<ShadowMapLightSlots::depthBlur>()->value());
    ShaderBank::LightDesc placed = descriptor();
    placed.depthBlur = blur;
    drawWithLight(*input, state, light_, placed, [&] {
        fill(state);
        light_.setDepthBlur(blur);
        if ((state.mode & SceneState::NormalPass) != 0)
            light_.setShadowMatrix(eyeToLight(lightMatrix(), state.modelview));
    });
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void ShadowMapLightNode<State, Inputs, SceneInput, DynamicProps>::renderDepthMap(
    SceneState& state) {
    if (!hasMap())
        return;
    Matrix4 projection;
    Matrix4 view;
    if (!aimLight(state, projection, view))
        return;
    const DepthMapPassSettings settings{
        frameBuffer_->id(),
        light_.map()->width(),
        light_.map()->height(),
        this->template typedStaticProp<ShadowMapLightSlots::polygonOffsetFactor>()->value(),
        keepsBorder(),
        keepsColour()};
    const DepthMapPass pass(state, settings, projection, view);
    drawLit(state, true);
}

} // namespace Kyed::Effect
