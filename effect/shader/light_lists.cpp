/*
 * Turns the lights of a setup into preprocessor defines. Each slot's type, flags and options are
 * reduced to a few booleans, from which a decision function picks one kind or none. The slots are
 * gathered into one list per kind, and the aggregates are then joined from those lists without
 * looking at the lights again. A new kind therefore needs an enum value, a name at the same
 * position, a branch that chooses it and a place in the aggregates that should contain it.
 */
#include "effect/shader/light_lists.h"

#include <initializer_list>

namespace Kyed::Effect::ShaderBank {

// Indexed by LightKind, so the order must match the enum. A missing entry would compile and leave
// a null name at the end.
const char* const lightKindNames[lightKindCount] = {
    "SB_PLAIN_DIR_LIGHTS",
    "SB_PLAIN_POINT_LIGHTS",
    "SB_PLAIN_SPOT_LIGHTS",
    "SB_SHADOW_DIR_LIGHTS",
    "SB_SHADOW_SPOT_LIGHTS",
    "SB_VARIANCE_DIR_LIGHTS",
    "SB_VARIANCE_POINT_LIGHTS",
    "SB_VARIANCE_SPOT_LIGHTS",
    "SB_SHADOW_PROJECTOR_POINT_LIGHTS",
    "SB_VARIANCE_PROJECTOR_POINT_LIGHTS",
    "SB_MAP_DIR_LIGHTS",
    "SB_MAP_POINT_LIGHTS",
    "SB_MAP_SPOT_LIGHTS",
    "SB_MAP_SHADOW_DIR_LIGHTS",
    "SB_MAP_SHADOW_SPOT_LIGHTS",
    "SB_SPEC_DIR_LIGHTS",
    "SB_SPEC_POINT_LIGHTS",
    "SB_SPEC_SPOT_LIGHTS",
    "SB_SPEC_SHADOW_DIR_LIGHTS",
    "SB_SPEC_SHADOW_SPOT_LIGHTS",
    "SB_SPEC_VARIANCE_DIR_LIGHTS",
    "SB_SPEC_VARIANCE_POINT_LIGHTS",
    "SB_SPEC_VARIANCE_SPOT_LIGHTS",
};

namespace {

// What decides the kind of one light.
struct LightFacts {
    bool mapped;         // its slot's bit in the light-map mask
    bool allLightMap;    // the options' ALL_LIGHT_MAP
    bool specularOption; // the options' SPECULAR
    bool shadow;         // the light's own bits from here on
    bool variance;
    bool projector;
    bool specularLight;
};

// The kinds of a directional or a spot light, which follow the same rules.
struct DirectedKinds {
    // The tables below fill these fields by position, and all have the same type, so a swapped
    // pair would compile unnoticed.
    LightKind specular;
    LightKind map;
    LightKind mapShadow;
    LightKind specularVariance;
    LightKind specularShadow;
    LightKind variance;
    LightKind shadow;
    LightKind plain;
};

constexpr DirectedKinds directionalKinds{SpecDir,       MapDir,      MapShadowDir, SpecVarianceDir,
                                         SpecShadowDir, VarianceDir, ShadowDir,    PlainDir};
constexpr DirectedKinds spotKinds{SpecSpot,       MapSpot,      MapShadowSpot, SpecVarianceSpot,
                                  SpecShadowSpot, VarianceSpot, ShadowSpot,    PlainSpot};

// A mapped light tests only its shadow bit, and none with ALL_LIGHT_MAP.
LightKind directedKind(const DirectedKinds& kinds, const LightFacts& light) {
    if (light.mapped) {
        // With ALL_LIGHT_MAP the map lists stay empty: a mapped light goes to the plain specular
        // kind even when its shadow or variance bit is set, or to no list without SPECULAR.
        if (light.allLightMap)
            return light.specularOption ? kinds.specular : noLightKind;
        return light.shadow ? kinds.mapShadow : kinds.map;
    }
    if (light.specularLight) {
        if (!light.specularOption)
            return noLightKind;
        // Variance is tested before shadow, so a light with both bits enters the variance list
        // alone.
        if (light.variance)
            return kinds.specularVariance;
        return light.shadow ? kinds.specularShadow : kinds.specular;
    }
    if (light.variance)
        return kinds.variance;
    return light.shadow ? kinds.shadow : kinds.plain;
}

// A mapped point light tests none of its bits; a projector without a shadow map enters no list,
// and the shadow bit alone casts nothing from a point light.
LightKind pointKind(const LightFacts& light) {
    if (light.mapped) {
        if (light.allLightMap)
            return light.specularOption ? SpecPoint : noLightKind;
        return MapPoint;
    }
    // Tested before the projector bit, so a specular projector light counts as an ordinary
    // specular point light.
    if (light.specularLight) {
        if (!light.specularOption)
            return noLightKind;
        return light.variance ? SpecVariancePoint : SpecPoint;
    }
    if (light.projector) {
        if (light.variance)
            return VarianceProjectorPoint;
        return light.shadow ? ShadowProjectorPoint : noLightKind;
    }
    return light.variance ? VariancePoint : PlainPoint;
}

// An aggregate define: the items of its component lists in the order given; the components of
// withSpecular join only when the options' SPECULAR is set. depthBlur: the depth-blur lines of
// its lights follow its define.
struct Aggregate {
    const char* name;
    std::initializer_list<LightKind> components;
    std::initializer_list<LightKind> withSpecular;
    bool depthBlur;
};

// Items follow component order, not slot order: with a shadowed spot light in slot 0 and a
// shadowed directional one in slot 3, both unmapped and not specular, SB_SHADOW_LIGHTS names l3
// before l0. No row repeats a kind and a slot has at most one kind, so a row cannot name a slot
// twice or exceed the list's eight places.
const Aggregate aggregates[] = {
    {"SB_PLAIN_LIGHTS", {PlainDir, PlainPoint, PlainSpot}, {}, false},
    {"SB_PLAIN_MAP_LIGHTS", {MapDir, MapPoint, MapSpot}, {}, false},
    {"SB_PLAIN_SPEC_LIGHTS", {SpecDir, SpecPoint, SpecSpot}, {}, false},
    {"SB_SHADOW_LIGHTS",
     {ShadowDir, ShadowSpot, ShadowProjectorPoint, MapShadowDir, MapShadowSpot, SpecShadowDir,
      SpecShadowSpot},
     {},
     true},
    {"SB_VARIANCE_LIGHTS",
     {VarianceDir, VarianceSpot, VarianceProjectorPoint, SpecVarianceDir, SpecVarianceSpot},
     {},
     false},
    {"SB_VARIANCE_CUBE_LIGHTS", {VariancePoint, SpecVariancePoint}, {}, false},
    {"SB_PROJECTOR_LIGHTS", {ShadowProjectorPoint, VarianceProjectorPoint}, {}, false},
    {"SB_MAP_LIGHTS", {MapDir, MapPoint, MapSpot, MapShadowDir, MapShadowSpot}, {}, false},
    {"SB_SPEC_LIGHTS",
     {SpecDir, SpecPoint, SpecSpot, SpecShadowDir, SpecShadowSpot, SpecVarianceDir,
      SpecVariancePoint, SpecVarianceSpot},
     {},
     false},
    {"SB_DIR_LIGHTS",
     {PlainDir, ShadowDir, VarianceDir},
     {MapDir, MapShadowDir, SpecDir, SpecShadowDir, SpecVarianceDir},
     false},
    {"SB_POINT_LIGHTS",
     {PlainPoint, VariancePoint, ShadowProjectorPoint, VarianceProjectorPoint},
     {MapPoint, SpecPoint, SpecVariancePoint},
     false},
    {"SB_SPOT_LIGHTS",
     {PlainSpot, ShadowSpot, VarianceSpot},
     {MapSpot, MapShadowSpot, SpecSpot, SpecShadowSpot, SpecVarianceSpot},
     false},
    {"SB_ORTHO_SHADOW_LIGHTS",
     {ShadowDir, VarianceDir, MapShadowDir, SpecVarianceDir, SpecShadowDir},
     {},
     false},
    {"SB_PERSPEX_SHADOW_LIGHTS",
     {ShadowProjectorPoint, VarianceProjectorPoint, ShadowSpot, VarianceSpot, MapShadowSpot,
      SpecShadowSpot, SpecVarianceSpot},
     {},
     false},
};

void appendLists(LightIndexList& out, const LightKindLists& lists,
                 std::initializer_list<LightKind> kinds) {
    for (const LightKind kind : kinds) {
        for (const std::uint32_t index : lists[kind])
            out.add(index);
    }
}

} // namespace

// The slot must be below LightSetup::slotCount. The facts are filled by position, in the order of
// the LightFacts fields.
LightKind lightKindOf(const Options& options, const LightSetup& lights, std::uint32_t slot) {
    const LightDesc& desc = lights[slot];
    const LightFacts light{
        options.lightMapped(slot),
        options.hasFlag(Options::AllLightMap),
        options.hasFlag(Options::Specular),
        (desc.flags & LightDesc::Shadow) != 0,
        (desc.flags & LightDesc::Variance) != 0,
        (desc.flags & LightDesc::Projector) != 0,
        (desc.flags & LightDesc::SpecularLight) != 0,
    };
    switch (desc.type) {
    case LightDesc::Directional:
        return directedKind(directionalKinds, light);
    case LightDesc::Point:
        return pointKind(light);
    case LightDesc::Spot:
        return directedKind(spotKinds, light);
    // Covers an empty slot as well as a type value with no case above.
    default:
        return noLightKind;
    }
}

LightKindLists classifyLights(const Options& options, const LightSetup& lights) {
    LightKindLists lists;
    for (std::uint32_t slot = 0; slot < LightSetup::slotCount; ++slot) {
        const LightKind kind = lightKindOf(options, lights, slot);
        // noLightKind equals lightKindCount, so using it as an index would reach one past the last
        // list.
        if (kind != noLightKind)
            lists[kind].add(slot);
    }
    return lists;
}

// Slots 0 and 3 under SB_SPOT_LIGHTS give "#define SB_SPOT_LIGHTS SB_LIGHT(l0) SB_LIGHT(l3)". An
// empty list leaves the name undefined, not defined as empty.
void writeLightListDefine(std::ostream& out, const LightIndexList& list, const char* name) {
    if (list.empty())
        return;
    out << "#define " << name;
    for (const std::uint32_t index : list)
        out << " SB_LIGHT(l" << index << ')';
    out << '\n';
}

void writeDepthBlurDefines(std::ostream& out, const LightIndexList& list,
                           const LightSetup& lights) {
    for (const std::uint32_t index : list) {
        // The cast makes the stream print a number even if the field is a character-sized type.
        // Slot 2 with kind 1 gives "#define SB_LTl2_DEPTH_BLUR depthShade1".
        out << "#define SB_LTl" << index << "_DEPTH_BLUR depthShade"
            << static_cast<unsigned>(lights[index].depthBlur) << '\n';
    }
}

void writeLightDefines(std::ostream& out, const Options& options, const LightSetup& lights) {
    LightIndexList present;
    for (std::uint32_t slot = 0; slot < LightSetup::slotCount; ++slot) {
        // Tests only the type, so a light that falls into no kind list, such as a specular light
        // without SPECULAR, is still named in SB_LIGHTS.
        if (lights[slot].type != LightDesc::None)
            present.add(slot);
    }
    writeLightListDefine(out, present, "SB_LIGHTS");

    const LightKindLists lists = classifyLights(options, lights);
    for (std::uint32_t kind = 0; kind < lightKindCount; ++kind)
        writeLightListDefine(out, lists[kind], lightKindNames[kind]);

    const bool specular = options.hasFlag(Options::Specular);
    for (const Aggregate& aggregate : aggregates) {
        LightIndexList items;
        appendLists(items, lists, aggregate.components);
        // Without SPECULAR the specular lists are empty anyway, so the switch matters for the map
        // kinds: a mapped spot light is then in SB_MAP_LIGHTS but not in SB_SPOT_LIGHTS.
        if (specular)
            appendLists(items, lists, aggregate.withSpecular);
        writeLightListDefine(out, items, aggregate.name);
        // Set for one row only, so each slot's depth-blur macro is defined at most once. A second
        // row sharing a light with it would define the macro again.
        if (aggregate.depthBlur)
            writeDepthBlurDefines(out, items, lights);
    }
}

} // namespace Kyed::Effect::ShaderBank
