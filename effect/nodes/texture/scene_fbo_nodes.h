#pragma once
// The scene frame-buffer nodes: sources of the scene frame-buffer stream. A consumer hands them
// its scene state and gets back a 2D texture holding their scene drawn with that state, so that a
// scene is rendered off-screen with the lights, matrices and pass of the place that consumes it.
// Both draw their draw input first (a clear or a background) and the scene after it, render only
// in colour passes (the mode has its bit of value 2) and at most once per frame, and can be
// frozen. "fbo.scene" owns its target, the viewport's size times a scale; "fbo.scene.wrap" owns
// none: it renders into the frame buffer of the "fbo" or "fbo.full" node on its first input and
// hands out that node's colour texture.
//
// Both can be made only with OpenGL 1.4 and GL_EXT_framebuffer_object, and OpenGL 2.0 or
// GL_ARB_texture_non_power_of_two.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/streams/scene_fbo_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "effect/nodes/texture/render_target.h"
#include "effect/nodes/texture/target_properties.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct SceneFboNodeSlots {
    enum Inputs : std::uint32_t { scene, draw };
    enum StaticProps : std::uint32_t {
        format,
        samples,
        scale, // of the viewport's size; its absolute value counts
        depthBuffer,
        stencilBuffer,
        minFilter,
        magFilter,
        wrapS,
        wrapT,
    };
    enum DynamicProps : std::uint32_t { freeze };
};

struct SceneFboWrapNodeSlots {
    enum Inputs : std::uint32_t { frameBuffer, scene, draw };
    enum DynamicProps : std::uint32_t { freeze };
};

// The side of a target that is a viewport side times a scale, in single precision truncated
// towards zero: at least 1 (also for a NaN product) and at most 2^30.
std::int32_t scaledTargetSide(std::int32_t viewportSide, float scale);

class SceneFboNode
    : public NodeImpl<
          SceneFboSource, InputTypes<SceneInputSink, DrawSink>,
          StaticPropTypes<
              TargetFormatProp<SceneFboNodeSlots::format>,
              TargetSamplesProp<SceneFboNodeSlots::samples>,
              PropFilter<FloatPropImpl<SlotTag<SceneFboNodeSlots::scale>>, Util::Filter::Abs>,
              TargetSwitchProp<SceneFboNodeSlots::depthBuffer>,
              TargetSwitchProp<SceneFboNodeSlots::stencilBuffer>,
              TargetMinFilterProp<SceneFboNodeSlots::minFilter>,
              TargetMagFilterProp<SceneFboNodeSlots::magFilter>,
              TargetWrapProp<SceneFboNodeSlots::wrapS>, TargetWrapProp<SceneFboNodeSlots::wrapT>>,
          DynamicPropTypes<IntPropImpl<SlotTag<SceneFboNodeSlots::freeze>>>> {
public:
    static constexpr const char* key = "fbo.scene";
    using Requirement = FboAnySizeRequirement;
    static constexpr std::uint16_t currentFormatVersion = 1;

    // Both inputs with one empty sink; GL_SRGB with the window's sample count, scale 1, a depth
    // and stencil buffer, linear filters, edges clamped; freeze 0.
    SceneFboNode();

    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0 records hold no scale (which stays 1).
    void readProps(DemoReader& reader, std::uint16_t version) override;
    const char* label() const override { return "fbo"; }
    const char* typeKey() const override { return key; }
    // Makes the target for the current viewport (may throw "fbo: ...").
    void createResources() override;
    void releaseResources() override;
    // Makes the target again while the node has resources (may throw "fbo: ...").
    void staticPropChanged(StaticProperty* property) override;

    // In a colour pass, once per frame on an active node, when freeze is 0 or a property changed:
    // the target is made again when the scaled viewport's size differs from the size it was last
    // made with (a failure goes to Kyed::logMessage and the request gets an empty texture), then
    // the draw input and the scene, drawn with the state as it is passed, are rendered into it,
    // the evaluated flag set and the changed flag cleared (nothing of it without a scene). The
    // texture is empty while there is no usable target.
    std::shared_ptr<Ky::Texture> fbo(SceneState& state) override;
    // The scene with the state, into whatever target the caller has bound.
    void renderInto(SceneState& state) override;

    const RenderTarget& target() const { return target_; }
    // The target's size for the current viewport and scale.
    std::int32_t targetWidth() const;
    std::int32_t targetHeight() const;

private:
    void createTarget();
    SceneSource* sceneSource();

    RenderTarget target_;
};

class SceneFboWrapNode
    : public NodeImpl<SceneFboSource, InputTypes<Texture2dSink, SceneInputSink, DrawSink>,
                      Detail::EmptyTypes<void>,
                      DynamicPropTypes<IntPropImpl<SlotTag<SceneFboWrapNodeSlots::freeze>>>> {
public:
    static constexpr const char* key = "fbo.scene.wrap";
    using Requirement = FboAnySizeRequirement;

    // Each input with one empty sink; freeze 0.
    SceneFboWrapNode();

    const char* label() const override { return "fbo.wrap"; }
    const char* typeKey() const override { return key; }

    // The texture at colour point 0 of the frame buffer of the node on the frame-buffer input
    // (empty without one, or when a render buffer is there, as in a multisampled target). In a
    // colour pass, once per frame, when freeze is 0 or a property changed and a scene is
    // connected, the draw input and the scene with the state are first rendered into that frame
    // buffer over the whole texture, without resolve or mipmaps.
    std::shared_ptr<Ky::Texture> fbo(SceneState& state) override;
    // The scene with the state, into whatever target the caller has bound.
    void renderInto(SceneState& state) override;

private:
    SceneSource* sceneSource();

    bool rendering_ = false;
};

// Register SceneFboNode and SceneFboWrapNode under their keys, outside the category tree.
void registerSceneFboNode(NodeRegistry& registry);
void registerSceneFboWrapNode(NodeRegistry& registry);

} // namespace Kyed::Effect
