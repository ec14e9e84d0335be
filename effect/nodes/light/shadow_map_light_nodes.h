#pragma once
// The depth-shadow lights (shadow_map_light_node.h gives what they share):
//   "lt.dir.shadow"  a directional light whose shadows come from an orthographic map over a box
//                    (left, right, bottom, top, near, far) in its frame, centred on the node-space
//                    origin; the map's outermost texel ring keeps the clear depth; its light
//                    matrix ends in map space (bias included);
//   "lt.spot.shadow" a spot light whose shadows come from a perspective map over its cone (twice
//                    the cut-off angle, near, far); its light matrix ends in the light's clip
//                    space; each depth pass also records the light's frame in eye space for the
//                    light-ray nodes;
//   "lt.proj.shadow" a point light that throws the picture of its image input through a
//                    perspective frustum (field of view, aspect, near, far, roll about its axis)
//                    and casts shadows from a map of that frustum; lookups outside the map read
//                    depth 0 (in shadow). It takes its image in colour passes only and lets go of
//                    it on release; without an image it lights without a picture.
// Positions and directions are in the space the scene is drawn in; the frames are built around
// the up axis (0, 1, 0) (effect/core/scene/light_frames.h). A zero direction counts as the
// property's default. Colours are the colour properties' shading colours (alpha 1).
//
// Each node reads its older records' layouts and maps their animation blocks to the current
// properties.

#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/plain_light_states.h"
#include "effect/core/scene/shadow_map_light_state.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/nodes/light/shadow_map_light_node.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct ShadowMapDirLightNodeSlots : ShadowMapLightSlots {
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
    };
};

struct ShadowMapSpotLightNodeSlots : ShadowMapLightSlots {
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
    };
};

struct ProjectorPointLightNodeSlots : ShadowMapLightSlots {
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
    };
};

namespace Detail {
template <auto Slot> using ShadowBounded = BoundedFloatPropImpl<SlotTag<Slot>>;
template <auto Slot> using ShadowFloat = FloatPropImpl<SlotTag<Slot>>;
template <auto Slot> using ShadowColor = ColorPropImpl<SlotTag<Slot>>;
template <auto Slot> using ShadowVector = VectorPropImpl<SlotTag<Slot>, 3>;
using SceneInputs = InputTypes<SceneInputSink>;
} // namespace Detail

class ShadowMapDirLightNode
    : public ShadowMapLightNode<
          ShadowMapLightState<DirLightState>, Detail::SceneInputs, 0,
          DynamicPropTypes<Detail::ShadowColor<ShadowMapDirLightNodeSlots::color>,
                           Detail::ShadowVector<ShadowMapDirLightNodeSlots::direction>,
                           Detail::ShadowBounded<ShadowMapDirLightNodeSlots::energy>,
                           Detail::ShadowFloat<ShadowMapDirLightNodeSlots::left>,
                           Detail::ShadowFloat<ShadowMapDirLightNodeSlots::right>,
                           Detail::ShadowFloat<ShadowMapDirLightNodeSlots::bottom>,
                           Detail::ShadowFloat<ShadowMapDirLightNodeSlots::top>,
                           Detail::ShadowFloat<ShadowMapDirLightNodeSlots::nearPlane>,
                           Detail::ShadowFloat<ShadowMapDirLightNodeSlots::farPlane>>> {
public:
    static constexpr const char* key = "lt.dir.shadow";
    static constexpr const char* olderKeys[] = {"sg-dir.light-sm"};
    static constexpr std::uint16_t currentFormatVersion = 5;

    // White, direction (0, 0, 1), energy 1, box -10..10 across, -100..100 along the light.
    ShadowMapDirLightNode();

    const char* label() const override { return "lt.dir.shd"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Versions 2 to 4: mapSize, polygonOffsetFactor, depthBlur (3 on), colour (4), direction,
    // energy, the box. Versions 0 and 1: two bools and an int that are dropped around mapSize,
    // direction, energy (1), the box, polygonOffsetFactor.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;

    // Bias x projection x view of the last finite depth pass; the identity before.
    const Matrix4& currentLightMatrix() const { return lightMatrix_; }

protected:
    float energy() const override;
    // The state's position is the eye-space direction towards the light, not negated.
    void fill(const SceneState& state) override;
    ShaderBank::LightDesc descriptor() const override;
    bool aimLight(const SceneState& state, Matrix4& projection, Matrix4& view) override;
    Matrix4 lightMatrix() const override { return lightMatrix_; }
    bool keepsBorder() const override { return true; }

private:
    Matrix4 lightMatrix_ = identityMatrix4;
};

class ShadowMapSpotLightNode
    : public ShadowMapLightNode<
          RayLightState<ShadowMapLightState<SpotLightState>>, Detail::SceneInputs, 0,
          DynamicPropTypes<Detail::ShadowColor<ShadowMapSpotLightNodeSlots::color>,
                           Detail::ShadowVector<ShadowMapSpotLightNodeSlots::position>,
                           Detail::ShadowVector<ShadowMapSpotLightNodeSlots::direction>,
                           Detail::ShadowBounded<ShadowMapSpotLightNodeSlots::spotExponent>,
                           Detail::ShadowBounded<ShadowMapSpotLightNodeSlots::cutoffAngle>,
                           Detail::ShadowBounded<ShadowMapSpotLightNodeSlots::energy>,
                           Detail::ShadowBounded<ShadowMapSpotLightNodeSlots::distance>,
                           Detail::ShadowBounded<ShadowMapSpotLightNodeSlots::linearAttenuation>,
                           Detail::ShadowBounded<ShadowMapSpotLightNodeSlots::quadraticAttenuation>,
                           Detail::ShadowFloat<ShadowMapSpotLightNodeSlots::nearPlane>,
                           Detail::ShadowFloat<ShadowMapSpotLightNodeSlots::farPlane>>> {
public:
    static constexpr const char* key = "lt.spot.shadow";
    static constexpr const char* olderKeys[] = {"sg-spotlight-sm"};
    static constexpr std::uint16_t currentFormatVersion = 5;

    // White, position (0, 0, 1), direction (0, 0, -1), exponent 0, cut-off angle 0, energy 1,
    // distance 1, attenuations 0, near 0.5, far 100. The default cut-off gives no depth pass.
    ShadowMapSpotLightNode();

    const char* label() const override { return "lt.spot.shd"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Versions 2 to 4: mapSize, polygonOffsetFactor, depthBlur (3 on), colour (4), then the
    // dynamic properties in order. Versions 0 and 1: two bools and an int that are dropped around
    // mapSize, the dynamic properties without colour (distance from 1 on), polygonOffsetFactor.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;

    // Projection x view of the last finite depth pass; the identity before.
    const Matrix4& currentLightMatrix() const { return lightMatrix_; }

protected:
    float energy() const override;
    void fill(const SceneState& state) override;
    ShaderBank::LightDesc descriptor() const override;
    // Also records the light's frame in eye space (the ray state's matrix).
    bool aimLight(const SceneState& state, Matrix4& projection, Matrix4& view) override;
    Matrix4 lightMatrix() const override { return lightMatrix_; }

private:
    Matrix4 lightMatrix_ = identityMatrix4;
};

class ProjectorPointLightNode
    : public ShadowMapLightNode<
          ShadowMapLightState<ProjectorLightState>, InputTypes<Texture2dSink, SceneInputSink>,
          ProjectorPointLightNodeSlots::scene,
          DynamicPropTypes<
              Detail::ShadowVector<ProjectorPointLightNodeSlots::position>,
              Detail::ShadowVector<ProjectorPointLightNodeSlots::direction>,
              Detail::ShadowBounded<ProjectorPointLightNodeSlots::energy>,
              Detail::ShadowBounded<ProjectorPointLightNodeSlots::distance>,
              Detail::ShadowBounded<ProjectorPointLightNodeSlots::linearAttenuation>,
              Detail::ShadowBounded<ProjectorPointLightNodeSlots::quadraticAttenuation>,
              Detail::ShadowBounded<ProjectorPointLightNodeSlots::fieldOfView>,
              Detail::ShadowBounded<ProjectorPointLightNodeSlots::aspect>,
              Detail::ShadowFloat<ProjectorPointLightNodeSlots::nearPlane>,
              Detail::ShadowFloat<ProjectorPointLightNodeSlots::farPlane>,
              Detail::ShadowFloat<ProjectorPointLightNodeSlots::roll>>> {
public:
    static constexpr const char* key = "lt.proj.shadow";
    static constexpr const char* olderKeys[] = {"sg-ptlight-proj"};
    static constexpr std::uint16_t currentFormatVersion = 4;

    // Position (0, 0, 1), direction (0, 0, -1), energy 1, distance 1, attenuations 0, field of
    // view 70, aspect 1, near 0.5, far 100, roll 0.
    ProjectorPointLightNode();

    const char* label() const override { return "lt.projector"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Versions 2 and 3: mapSize, polygonOffsetFactor, depthBlur (3), then the dynamic properties
    // in order. Versions 0 and 1: two bools and an int that are dropped around mapSize, position,
    // direction, energy, distance (1), the attenuations, field of view, aspect, near, far,
    // polygonOffsetFactor, roll.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;
    // Also lets go of the image.
    void releaseResources() override;

protected:
    float energy() const override;
    void fill(const SceneState& state) override;
    ShaderBank::LightDesc descriptor() const override;
    // Records the view, the projection and the light's frame in eye space in the state.
    bool aimLight(const SceneState& state, Matrix4& projection, Matrix4& view) override;
    // The state's projection x view.
    Matrix4 lightMatrix() const override;
    bool keepsColour() const override { return true; }
    // In colour passes: the image input's current texture, or none.
    void prepareLitTraversal(const SceneState& state) override;
    // Lookups outside the map read depth 0: clamped to a border of (0, 0, 0, 0).
    void mapMade() override;
};

// Each registers its class under its key, then its older key, outside the category tree.
void registerShadowMapDirLightNode(NodeRegistry& registry);
void registerShadowMapSpotLightNode(NodeRegistry& registry);
void registerProjectorPointLightNode(NodeRegistry& registry);

} // namespace Kyed::Effect
