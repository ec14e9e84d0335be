#pragma once
// Scene filters that change one thing of the scene state, or the colour mask, while their scene
// input draws and put it back afterwards, also when the scene throws:
//   "amb-map-scale"    the ambient-map scale: |intensity| x colour (all four components);
//   "bar.envmap"       draws nothing in the colour passes of an environment map's faces (the
//                      environment-pass flag with mode bit 1), its scene in every other pass;
//   "bar.refl"         draws nothing while a mirror draws its reflection (the reflection-pass
//                      flag), whatever the pass;
//   "color-mask.scene" the colour write mask of its four switches, through glStateCache;
//   "lt.off"           no lights: every slot empty and every descriptor's type 0 (flags and blur
//                      bytes kept), so lights inside start again from slot 0;
//   "fog"              fog on, colour |colorScale| x colour, density |density|, offset as given.
// Colours are the colour properties' shading colours (outputRgba, alpha 1). Without a scene
// nothing is drawn and nothing touched. None owns GL objects; drawing allocates nothing.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/streams/scene_filter_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct AmbientMapScaleNodeSlots {
    enum DynamicProps : std::uint32_t { color, intensity };
};

struct SceneColorMaskNodeSlots {
    enum DynamicProps : std::uint32_t { red, green, blue, alpha };
};

struct FogNodeSlots {
    enum DynamicProps : std::uint32_t { color, colorScale, density, offset };
};

template <auto Slot>
using AbsFloatProp = PropFilter<FloatPropImpl<SlotTag<Slot>>, Util::Filter::Abs>;

using PlainSceneFilter = SceneFilterNode<Detail::EmptyTypes<void>, Detail::EmptyTypes<void>>;

class AmbientMapScaleNode
    : public SceneFilterNode<Detail::EmptyTypes<void>,
                             DynamicPropTypes<ColorPropImpl<SlotTag<AmbientMapScaleNodeSlots::color>>,
                                              AbsFloatProp<AmbientMapScaleNodeSlots::intensity>>> {
public:
    static constexpr const char* key = "amb-map-scale";
    // Registered beside the key; files name the class by the key.
    static constexpr const char* olderKeys[] = {"amb.map.scale"};

    // White, intensity 1.
    AmbientMapScaleNode();

    const char* label() const override { return key; }
    void drawScene(SceneState& state) override;
};

class CubeMapBarrierNode : public PlainSceneFilter {
public:
    static constexpr const char* key = "bar.envmap";

    const char* label() const override { return key; }
    void drawScene(SceneState& state) override;
};

class ReflectionBarrierNode : public PlainSceneFilter {
public:
    static constexpr const char* key = "bar.refl";

    const char* label() const override { return key; }
    void drawScene(SceneState& state) override;
};

class SceneColorMaskNode
    : public SceneFilterNode<Detail::EmptyTypes<void>,
                             DynamicPropTypes<BoolPropImpl<SlotTag<SceneColorMaskNodeSlots::red>>,
                                              BoolPropImpl<SlotTag<SceneColorMaskNodeSlots::green>>,
                                              BoolPropImpl<SlotTag<SceneColorMaskNodeSlots::blue>>,
                                              BoolPropImpl<SlotTag<SceneColorMaskNodeSlots::alpha>>>> {
public:
    static constexpr const char* key = "color-mask.scene";

    // Every channel written.
    SceneColorMaskNode();

    const char* label() const override { return "color-mask"; }
    const char* typeKey() const override { return key; }
    void drawScene(SceneState& state) override;
};

class DisableLightsNode : public PlainSceneFilter {
public:
    static constexpr const char* key = "lt.off";

    const char* label() const override { return key; }
    void drawScene(SceneState& state) override;
};

class FogNode
    : public SceneFilterNode<Detail::EmptyTypes<void>,
                             DynamicPropTypes<ColorPropImpl<SlotTag<FogNodeSlots::color>>,
                                              AbsFloatProp<FogNodeSlots::colorScale>,
                                              AbsFloatProp<FogNodeSlots::density>,
                                              FloatPropImpl<SlotTag<FogNodeSlots::offset>>>> {
public:
    static constexpr const char* key = "fog";
    static constexpr std::uint16_t currentFormatVersion = 1;

    // White, colour scale 1, density 1, offset 0.
    FogNode();

    const char* label() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0 records hold no offset (which stays 0).
    void readProps(DemoReader& reader, std::uint16_t version) override;
    void drawScene(SceneState& state) override;
};

// Each registers its class under its key (the ambient-map scale then under its dotted key),
// outside the category tree.
void registerFogNode(NodeRegistry& registry);
void registerAmbientMapScaleNode(NodeRegistry& registry);
void registerReflectionBarrierNode(NodeRegistry& registry);
void registerCubeMapBarrierNode(NodeRegistry& registry);
void registerDisableLightsNode(NodeRegistry& registry);
void registerSceneColorMaskNode(NodeRegistry& registry);

} // namespace Kyed::Effect
