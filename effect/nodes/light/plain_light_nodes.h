#pragma once
// The plain lights, scene filters that light the scene of their scene input without shadows:
// "lt.spot", "lt.dir" and "lt.pt" fill their light state from their properties and the scene
// state's model-view (positions and directions are given in the space the scene is drawn in) and
// place it into the first free light slot while the scene draws (light_slot_guard.h); with all
// eight slots taken the light is left out and the scene drawn as it comes. "lt.ambient" sets the
// scene state's ambient colour (and the ambient-map scale) instead. Colours are the colour
// properties' shading colours (outputRgba, alpha 1).
//
// A spot or directional light whose energy is exactly 0 takes no slot. In the preparation
// traversal (mode bit 0) a light with prepareBoth draws its scene both unlit and lit, so that the
// scene's programs for both light setups exist before playing; the variant matching the current
// energy comes last. The point light always takes a slot.
//
// Without a scene nothing is drawn and nothing touched. Drawing allocates nothing. Each node
// reads its older records' layouts and maps their animation blocks to the current properties.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/light_slot_guard.h"
#include "effect/core/scene/plain_light_states.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_filter_node.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

// The static property every switchable light (spot, directional and the shadow lights built on
// them) starts its list with.
struct SwitchableLightSlots {
    enum StaticProps : std::uint32_t { prepareBoth };
};

struct SpotLightNodeSlots : SwitchableLightSlots {
    enum DynamicProps : std::uint32_t {
        color,
        position,
        direction,
        spotExponent,         // 0 to 128
        cutoffAngle,          // degrees, 0 to 90
        energy,               // 0 to FLT_MAX
        distance,             // 0.01 to FLT_MAX
        linearAttenuation,    // 0 to FLT_MAX
        quadraticAttenuation, // 0 to FLT_MAX
    };
};

struct DirectionalLightNodeSlots : SwitchableLightSlots {
    enum DynamicProps : std::uint32_t { color, direction, energy };
};

struct PointLightNodeSlots {
    enum DynamicProps : std::uint32_t {
        color,
        position,
        energy,
        distance,
        linearAttenuation,
        quadraticAttenuation,
    };
};

struct AmbientLightNodeSlots {
    enum StaticProps : std::uint32_t { scaleAmbientMap };
    enum DynamicProps : std::uint32_t { color, intensity };
};

namespace Detail {
template <auto Slot> using LightBounded = BoundedFloatPropImpl<SlotTag<Slot>>;
template <auto Slot> using LightColor = ColorPropImpl<SlotTag<Slot>>;
template <auto Slot> using LightVector = VectorPropImpl<SlotTag<Slot>, 3>;
} // namespace Detail

// The spot and directional lights: the traversal that the shadow and variance lights extend. The
// light takes a slot unless its energy is exactly 0 (a NaN counts as a light); in the
// preparation traversal with prepareBoth (SwitchableLightSlots) the scene is drawn unlit and lit,
// the variant matching the energy last.
template <class State, class StaticProps, class DynamicProps>
class SwitchableLightNode : public SceneFilterNode<StaticProps, DynamicProps> {
public:
    void drawScene(SceneState& state) override;

    // The scene with the light filled and placed into a free slot (lit) or without it.
    void drawLit(SceneState& state, bool lit);

    const State& lightState() const { return light_; }

protected:
    virtual float energy() const = 0;
    // Fills the state from the properties and the state's model-view.
    virtual void fill(const SceneState& state) = 0;
    virtual ShaderBank::LightDesc descriptor() const = 0;

    State light_;
};

template <class State, class StaticProps, class DynamicProps>
void SwitchableLightNode<State, StaticProps, DynamicProps>::drawScene(SceneState& state) {
    const float value = energy();
    const bool lit = value != 0.0f;
    const bool prepareBoth =
        this->template typedStaticProp<SwitchableLightSlots::prepareBoth>()->value();
    if ((state.mode & SceneState::InitPass) != 0 && prepareBoth)
        drawLit(state, !lit);
    drawLit(state, lit);
}

template <class State, class StaticProps, class DynamicProps>
void SwitchableLightNode<State, StaticProps, DynamicProps>::drawLit(SceneState& state, bool lit) {
    SceneSource* input = this->scene();
    if (input == nullptr)
        return;
    if (!lit) {
        input->drawScene(state);
        return;
    }
    drawWithLight(*input, state, light_, descriptor(), [&] { fill(state); });
}

class SpotLightNode
    : public SwitchableLightNode<
          SpotLightState, StaticPropTypes<BoolPropImpl<SlotTag<SpotLightNodeSlots::prepareBoth>>>,
          DynamicPropTypes<Detail::LightColor<SpotLightNodeSlots::color>,
                           Detail::LightVector<SpotLightNodeSlots::position>,
                           Detail::LightVector<SpotLightNodeSlots::direction>,
                           Detail::LightBounded<SpotLightNodeSlots::spotExponent>,
                           Detail::LightBounded<SpotLightNodeSlots::cutoffAngle>,
                           Detail::LightBounded<SpotLightNodeSlots::energy>,
                           Detail::LightBounded<SpotLightNodeSlots::distance>,
                           Detail::LightBounded<SpotLightNodeSlots::linearAttenuation>,
                           Detail::LightBounded<SpotLightNodeSlots::quadraticAttenuation>>> {
public:
    static constexpr const char* key = "lt.spot";
    static constexpr const char* olderKeys[] = {"sg-spotlight"};
    static constexpr std::uint16_t currentFormatVersion = 3;

    // prepareBoth false; white, position (0, 0, 1), direction (0, 0, -1), exponent 0, cut-off
    // angle 0, energy 1, distance 1, attenuations 0.
    SpotLightNode();

    const char* label() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0: position, direction, exponent, cut-off, energy, the attenuations; version 1 adds
    // distance after energy; version 2 colour first; prepareBoth stays false before version 3.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;

protected:
    float energy() const override;
    void fill(const SceneState& state) override;
    ShaderBank::LightDesc descriptor() const override;
};

class DirectionalLightNode
    : public SwitchableLightNode<
          DirLightState,
          StaticPropTypes<BoolPropImpl<SlotTag<DirectionalLightNodeSlots::prepareBoth>>>,
          DynamicPropTypes<Detail::LightColor<DirectionalLightNodeSlots::color>,
                           Detail::LightVector<DirectionalLightNodeSlots::direction>,
                           Detail::LightBounded<DirectionalLightNodeSlots::energy>>> {
public:
    static constexpr const char* key = "lt.dir";
    static constexpr const char* olderKeys[] = {"sg-dir.light"};
    static constexpr std::uint16_t currentFormatVersion = 3;

    // prepareBoth false; white, direction (0, 0, 1), energy 1.
    DirectionalLightNode();

    const char* label() const override { return key; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0: direction; version 1: direction, energy; version 2: colour, direction, energy.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;

protected:
    float energy() const override;
    // The state's position is the normalised eye-space direction, not negated.
    void fill(const SceneState& state) override;
    ShaderBank::LightDesc descriptor() const override;
};

class PointLightNode
    : public SceneFilterNode<
          Detail::EmptyTypes<void>,
          DynamicPropTypes<Detail::LightColor<PointLightNodeSlots::color>,
                           Detail::LightVector<PointLightNodeSlots::position>,
                           Detail::LightBounded<PointLightNodeSlots::energy>,
                           Detail::LightBounded<PointLightNodeSlots::distance>,
                           Detail::LightBounded<PointLightNodeSlots::linearAttenuation>,
                           Detail::LightBounded<PointLightNodeSlots::quadraticAttenuation>>> {
public:
    static constexpr const char* key = "lt.pt";
    static constexpr const char* olderKeys[] = {"sg-pt.light"};
    static constexpr std::uint16_t currentFormatVersion = 2;

    // White, position (0, 0, 0), energy 1, distance 1, attenuations 0.
    PointLightNode();

    const char* label() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0: position, energy, the attenuations; version 1 adds distance after energy.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;
    void drawScene(SceneState& state) override;

    const PointLightState& lightState() const { return light_; }

private:
    PointLightState light_;
};

class AmbientLightNode
    : public SceneFilterNode<
          StaticPropTypes<BoolPropImpl<SlotTag<AmbientLightNodeSlots::scaleAmbientMap>>>,
          DynamicPropTypes<
              Detail::LightColor<AmbientLightNodeSlots::color>,
              PropFilter<FloatPropImpl<SlotTag<AmbientLightNodeSlots::intensity>>,
                         Util::Filter::Abs>>> {
public:
    static constexpr const char* key = "lt.ambient";
    static constexpr const char* olderKeys[] = {"sg.lt.amb"};
    static constexpr std::uint16_t currentFormatVersion = 3;

    // scaleAmbientMap true; black, intensity 1.
    AmbientLightNode();

    const char* label() const override { return "lt.amb"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0: nothing; version 1: colour; version 2: colour, intensity. Records before
    // version 3 do not scale the ambient map.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // The scene with the ambient colour |intensity| x colour (alpha |intensity|), and the
    // ambient-map scale the same when scaleAmbientMap is on.
    void drawScene(SceneState& state) override;
};

// Each registers its class under its key, then its older key, outside the category tree.
void registerPointLightNode(NodeRegistry& registry);
void registerDirectionalLightNode(NodeRegistry& registry);
void registerSpotLightNode(NodeRegistry& registry);
void registerAmbientLightNode(NodeRegistry& registry);

} // namespace Kyed::Effect
