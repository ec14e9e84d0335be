#pragma once
// The variance lights with a 2D map (variance_light_node.h gives what they share):
//   "lt.dir.variance"  a directional light whose map is orthographic over a box (left, right,
//                      bottom, top, near, far) in its frame, centred on the node-space origin;
//                      the map's measure is the device depth plus 1 (0 at the near plane, 2 at
//                      the far plane, the clear value); its eye-to-map matrix is written at every
//                      colour-pass draw, for the model-view of that draw;
//   "lt.spot.variance" a spot light whose map is perspective over its cone (twice the cut-off
//                      angle, near, far) and measures the distance from the light (clear value:
//                      the distance to a corner of the far plane); its eye-to-map matrix and its
//                      frame in eye space (for the light-ray nodes) are written by the map pass;
//   "lt.proj.variance" a point light that throws the picture of its image input through a
//                      perspective frustum (field of view, aspect, near, far, roll about its
//                      axis) and casts shadows from a distance map of that frustum, drawn in node
//                      space whatever the camera; lookups outside the map read (0, 0, 0, 0); its
//                      eye-to-map matrix (in the projector's clip space) is written at every
//                      colour-pass draw. It takes its image in colour passes and lets go of it on
//                      release; without an image it lights without a picture.
// Positions and directions are in the space the scene is drawn in; the frames are built around
// the up axis (0, 1, 0) (effect/core/scene/light_frames.h). A zero direction counts as the
// property's default. Colours are the colour properties' output colours.
//
// Each node reads its older records' layouts and maps their animation blocks to the current
// properties.

#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/plain_light_states.h"
#include "effect/core/scene/variance_light_state.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/nodes/light/variance_light_node.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct VarianceDirLightNodeSlots : VarianceLightSlots {
    enum DynamicProps : std::uint32_t {
        color,
        direction, // from the scene towards the light
        energy,    // 0 to FLT_MAX
        left,
        right,
        bottom,
        top,
        nearPlane,
        farPlane,
        blurRadius,   // taps, 0 to 16
        blurInterval, // texels, 1 to 1023
    };
};

struct VarianceSpotLightNodeSlots : VarianceLightSlots {
    enum DynamicProps : std::uint32_t {
        color,
        position,
        direction,            // the beam's
        spotExponent,         // 0 to 128
        cutoffAngle,          // degrees, 0 to 90
        energy,               // 0 to FLT_MAX
        distance,             // 0.01 to FLT_MAX
        linearAttenuation,    // 0 to FLT_MAX
        quadraticAttenuation, // 0 to FLT_MAX
        nearPlane,
        farPlane,
        blurRadius,
        blurInterval,
    };
};

struct VarianceProjectorPointLightNodeSlots : VarianceLightSlots {
    enum Inputs : std::uint32_t { image, scene };
    enum DynamicProps : std::uint32_t {
        position,
        direction,
        energy,               // 0 to FLT_MAX
        distance,             // 0.01 to FLT_MAX
        linearAttenuation,    // 0 to FLT_MAX
        quadraticAttenuation, // 0 to FLT_MAX
        fieldOfView,          // degrees (vertical), 0.001 to 180
        aspect,               // width over height, 0.001 to 8
        nearPlane,
        farPlane,
        roll, // degrees
        blurRadius,
        blurInterval,
    };
};

namespace Detail {
template <auto Slot> using VarianceBounded = BoundedFloatPropImpl<SlotTag<Slot>>;
template <auto Slot> using VariancePlain = FloatPropImpl<SlotTag<Slot>>;
template <auto Slot> using VarianceColor = ColorPropImpl<SlotTag<Slot>>;
template <auto Slot> using VarianceVector = VectorPropImpl<SlotTag<Slot>, 3>;
using VarianceSceneInputs = InputTypes<SceneInputSink>;
} // namespace Detail

// The bias of the directional map: x and y from -1..1 to 0..1, z (the measure) from -1..1 to
// 0..2; by columns (0.5, 0, 0, 0), (0, 0.5, 0, 0), (0, 0, 1, 0), (0.5, 0.5, 1, 1).
constexpr Matrix4 varianceDirBiasMatrix = {0.5f, 0, 0, 0, 0,    0.5f, 0, 0,
                                           0,    0, 1, 0, 0.5f, 0.5f, 1, 1};

class VarianceDirLightNode
    : public VarianceLightNode<
          VarianceLightState<DirLightState>, Detail::VarianceSceneInputs, 0,
          DynamicPropTypes<Detail::VarianceColor<VarianceDirLightNodeSlots::color>,
                           Detail::VarianceVector<VarianceDirLightNodeSlots::direction>,
                           Detail::VarianceBounded<VarianceDirLightNodeSlots::energy>,
                           Detail::VariancePlain<VarianceDirLightNodeSlots::left>,
                           Detail::VariancePlain<VarianceDirLightNodeSlots::right>,
                           Detail::VariancePlain<VarianceDirLightNodeSlots::bottom>,
                           Detail::VariancePlain<VarianceDirLightNodeSlots::top>,
                           Detail::VariancePlain<VarianceDirLightNodeSlots::nearPlane>,
                           Detail::VariancePlain<VarianceDirLightNodeSlots::farPlane>,
                           Detail::VarianceBounded<VarianceDirLightNodeSlots::blurRadius>,
                           Detail::VarianceBounded<VarianceDirLightNodeSlots::blurInterval>>> {
public:
    static constexpr const char* key = "lt.dir.variance";
    static constexpr const char* olderKeys[] = {"sg-dir.light-v"};
    static constexpr std::uint16_t currentFormatVersion = 2;

    // White, direction (0, 0, 1), energy 1, box -10..10 across, -100..100 along the light, no
    // blur (radius 0, interval 1).
    VarianceDirLightNode();

    const char* label() const override { return "lt.dir.v"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Versions 0 and 1: the static properties without prepareBoth, then the dynamic properties
    // (without colour in version 0).
    void readProps(DemoReader& reader, std::uint16_t version) override;
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;

    // Bias x projection x view of the last finite map pass; the identity before.
    const Matrix4& currentMapMatrix() const { return mapMatrix_; }
    bool aimLight(const SceneState& state, Matrix4& projection, Matrix4& view) override;
    // 2.
    float clearValue() const override { return 2.0f; }

protected:
    float energy() const override;
    float blurRadius() const override;
    float blurInterval() const override;
    // The state's position is the eye-space direction towards the light; in colour passes the
    // eye-to-map matrix follows the draw's model-view.
    void fill(const SceneState& state) override;
    ShaderBank::LightDesc descriptor() const override;
    std::uint32_t mapMode() const override { return SceneState::OrthographicVariancePass; }
    std::shared_ptr<Ky::Program> displayProgram() const override {
        return Util::varianceDisplayOrthoProgram();
    }

private:
    Matrix4 mapMatrix_ = identityMatrix4;
};

class VarianceSpotLightNode
    : public VarianceLightNode<
          RayLightState<VarianceLightState<SpotLightState>>, Detail::VarianceSceneInputs, 0,
          DynamicPropTypes<
              Detail::VarianceColor<VarianceSpotLightNodeSlots::color>,
              Detail::VarianceVector<VarianceSpotLightNodeSlots::position>,
              Detail::VarianceVector<VarianceSpotLightNodeSlots::direction>,
              Detail::VarianceBounded<VarianceSpotLightNodeSlots::spotExponent>,
              Detail::VarianceBounded<VarianceSpotLightNodeSlots::cutoffAngle>,
              Detail::VarianceBounded<VarianceSpotLightNodeSlots::energy>,
              Detail::VarianceBounded<VarianceSpotLightNodeSlots::distance>,
              Detail::VarianceBounded<VarianceSpotLightNodeSlots::linearAttenuation>,
              Detail::VarianceBounded<VarianceSpotLightNodeSlots::quadraticAttenuation>,
              Detail::VariancePlain<VarianceSpotLightNodeSlots::nearPlane>,
              Detail::VariancePlain<VarianceSpotLightNodeSlots::farPlane>,
              Detail::VarianceBounded<VarianceSpotLightNodeSlots::blurRadius>,
              Detail::VarianceBounded<VarianceSpotLightNodeSlots::blurInterval>>> {
public:
    static constexpr const char* key = "lt.spot.variance";
    static constexpr const char* olderKeys[] = {"sg-spotlight-v"};
    static constexpr std::uint16_t currentFormatVersion = 2;

    // White, position (0, 0, 1), direction (0, 0, -1), exponent 0, cut-off angle 0, energy 1,
    // distance 1, attenuations 0, near 0.5, far 100, no blur. The default cut-off gives no map
    // pass.
    VarianceSpotLightNode();

    const char* label() const override { return "lt.spot.v"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // As the directional light's.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;
    // Also writes the eye-to-map matrix (projection x view x the rigid inverse of the pass's
    // model-view) and the light's frame in eye space.
    bool aimLight(const SceneState& state, Matrix4& projection, Matrix4& view) override;
    // Util::frustumCornerDistance(far, cutoffAngle, 1).
    float clearValue() const override;

protected:
    float energy() const override;
    float blurRadius() const override;
    float blurInterval() const override;
    void fill(const SceneState& state) override;
    ShaderBank::LightDesc descriptor() const override;
};

class VarianceProjectorPointLightNode
    : public VarianceLightNode<
          VarianceLightState<ProjectorLightState>, InputTypes<Texture2dSink, SceneInputSink>,
          VarianceProjectorPointLightNodeSlots::scene,
          DynamicPropTypes<
              Detail::VarianceVector<VarianceProjectorPointLightNodeSlots::position>,
              Detail::VarianceVector<VarianceProjectorPointLightNodeSlots::direction>,
              Detail::VarianceBounded<VarianceProjectorPointLightNodeSlots::energy>,
              Detail::VarianceBounded<VarianceProjectorPointLightNodeSlots::distance>,
              Detail::VarianceBounded<VarianceProjectorPointLightNodeSlots::linearAttenuation>,
              Detail::VarianceBounded<VarianceProjectorPointLightNodeSlots::quadraticAttenuation>,
              Detail::VarianceBounded<VarianceProjectorPointLightNodeSlots::fieldOfView>,
              Detail::VarianceBounded<VarianceProjectorPointLightNodeSlots::aspect>,
              Detail::VariancePlain<VarianceProjectorPointLightNodeSlots::nearPlane>,
              Detail::VariancePlain<VarianceProjectorPointLightNodeSlots::farPlane>,
              Detail::VariancePlain<VarianceProjectorPointLightNodeSlots::roll>,
              Detail::VarianceBounded<VarianceProjectorPointLightNodeSlots::blurRadius>,
              Detail::VarianceBounded<VarianceProjectorPointLightNodeSlots::blurInterval>>> {
public:
    static constexpr const char* key = "lt.proj.variance";
    static constexpr const char* olderKeys[] = {"sg-ptlight-proj-v"};
    static constexpr std::uint16_t currentFormatVersion = 1;

    // Position (0, 0, 1), direction (0, 0, -1), energy 1, distance 1, attenuations 0, field of
    // view 70, aspect 1, near 0.5, far 100, roll 0, no blur.
    VarianceProjectorPointLightNode();

    const char* label() const override { return "lt.proj.v"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0: the static properties without prepareBoth, then the dynamic properties.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Also lets go of the image.
    void releaseResources() override;
    // Records the view, the projection and the light's frame in eye space in the state.
    bool aimLight(const SceneState& state, Matrix4& projection, Matrix4& view) override;
    // Util::frustumCornerDistance(far, fieldOfView / 2, aspect).
    float clearValue() const override;

protected:
    float energy() const override;
    float blurRadius() const override;
    float blurInterval() const override;
    void fill(const SceneState& state) override;
    ShaderBank::LightDesc descriptor() const override;
    std::array<float, 4> borderTexel() const override { return {0, 0, 0, 0}; }
    // In colour passes: the image input's current texture, or none.
    void prepareLitTraversal(const SceneState& state) override;
};

// Each registers its class under its key, then its older key (the projector: its older key
// first), outside the category tree.
void registerVarianceDirLightNode(NodeRegistry& registry);
void registerVarianceSpotLightNode(NodeRegistry& registry);
void registerVarianceProjectorPointLightNode(NodeRegistry& registry);

} // namespace Kyed::Effect
