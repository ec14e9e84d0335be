#pragma once
// Planar mirrors given by three points: "reflect.test" and "reflect.blur" draw their scene twice
// when a mirror is due, first mirrored across the plane (the state's reflection flag set, the front
// face GL_CW, the model-view times the mirror matrix), then normally. A mirror is due only in
// colour passes, outside other reflections and environment-map passes, and while the eye is on the
// plane's front side, from which the points run counter-clockwise; so mirrors never recurse.
//
// "reflect.test" draws the mirrored scene straight into the frame buffer and clears the depth
// buffer after it. "reflect.blur" renders it through its scene frame-buffer source and draws that
// texture back over the viewport, blurred along one direction; at radius 0 it works like
// "reflect.test".

#include "effect/core/blur/blur_passes.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/scene_fbo_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/sink.h"
#include "gfx/binding/gl_features.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;
struct SceneState;

struct ManualReflectNodeSlots {
    enum Inputs : std::uint32_t { scene };
    // The plane's points, then (blur only) the blur's radius and length in pixels and its
    // direction in degrees.
    enum DynamicProps : std::uint32_t { point0, point1, point2, radius, length, direction };
    enum StaticProps : std::uint32_t { scaleLength };
};

using MirrorPointProps =
    DynamicPropTypes<VectorPropImpl<SlotTag<ManualReflectNodeSlots::point0>, 3>,
                     VectorPropImpl<SlotTag<ManualReflectNodeSlots::point1>, 3>,
                     VectorPropImpl<SlotTag<ManualReflectNodeSlots::point2>, 3>>;

using ManualReflectNodeBase =
    NodeImpl<SceneSource, InputTypes<SinkImpl<StreamType_scene, SceneSource>>,
             Detail::EmptyTypes<void>, MirrorPointProps>;

class ManualReflectNode : public ManualReflectNodeBase {
public:
    static constexpr const char* key = "reflect.test";

    // The plane z = 0 facing +z.
    ManualReflectNode();

    const char* label() const override { return "reflect"; }
    const char* typeKey() const override { return key; }
    void drawScene(SceneState& state) override;

    // The plane's three points.
    std::array<VectorPropBase<3>*, 3> points() {
        return {typedDynamicProp<ManualReflectNodeSlots::point0>(),
                typedDynamicProp<ManualReflectNodeSlots::point1>(),
                typedDynamicProp<ManualReflectNodeSlots::point2>()};
    }
};

using ManualReflectBlurNodeBase =
    NodeImpl<SceneSource, InputTypes<SinkImpl<StreamType_scene_fbo, SceneFboSource>>,
             StaticPropTypes<BoolPropImpl<SlotTag<ManualReflectNodeSlots::scaleLength>>>,
             DynamicPropTypes<VectorPropImpl<SlotTag<ManualReflectNodeSlots::point0>, 3>,
                              VectorPropImpl<SlotTag<ManualReflectNodeSlots::point1>, 3>,
                              VectorPropImpl<SlotTag<ManualReflectNodeSlots::point2>, 3>,
                              PropFilter<FloatPropImpl<SlotTag<ManualReflectNodeSlots::radius>>,
                                         Util::Filter::Clamp<0, 16>>,
                              FloatPropImpl<SlotTag<ManualReflectNodeSlots::length>>,
                              FloatPropImpl<SlotTag<ManualReflectNodeSlots::direction>>>>;

class ManualReflectBlurNode : public ManualReflectBlurNodeBase {
public:
    static constexpr const char* key = "reflect.blur";
    using Requirement = Support::And<Support::GlVersion<2, 1, 0>,
                                     Support::GlExtension<Ky::GlExtension::ExtFramebufferObject>>;

    // The plane z = 0 facing +z, radius 0, length 1 scaled with the viewport height, direction 90
    // degrees (vertical).
    ManualReflectBlurNode();

    const char* label() const override { return "reflect"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return 1; }
    // Version 0 stored the six dynamic properties alone; the length scaling stays on.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Acquires the plain blur shaders.
    void init() override;
    void drawScene(SceneState& state) override;

    // The plane's three points.
    std::array<VectorPropBase<3>*, 3> points() {
        return {typedDynamicProp<ManualReflectNodeSlots::point0>(),
                typedDynamicProp<ManualReflectNodeSlots::point1>(),
                typedDynamicProp<ManualReflectNodeSlots::point2>()};
    }
    BoolPropBase& scaleLength() { return *typedStaticProp<ManualReflectNodeSlots::scaleLength>(); }
    FloatPropBase& radius() { return *typedDynamicProp<ManualReflectNodeSlots::radius>(); }
    FloatPropBase& length() { return *typedDynamicProp<ManualReflectNodeSlots::length>(); }
    FloatPropBase& direction() { return *typedDynamicProp<ManualReflectNodeSlots::direction>(); }

    // The blur's step in pixels at a viewport height: the length (scaled by height / 1080 when
    // scaleLength is on) along the direction.
    std::array<float, 2> blurStep(std::int32_t viewportHeight);

private:
    // The mirrored scene: its texture when the blur needs one, else drawn straight into the frame
    // buffer (the depth buffer cleared after it) and no texture.
    std::shared_ptr<Ky::Texture> drawMirrored(SceneFboSource& scene, SceneState& state,
                                              const float reflection[16]);

    Util::BlurPasses blur_;
};

void registerManualReflectNode(NodeRegistry& registry);
void registerManualReflectBlurNode(NodeRegistry& registry);

} // namespace Kyed::Effect
