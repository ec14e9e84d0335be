#pragma once
// The light part of a bank program's prologue (lit models only): every present light slot is
// named in SB_LIGHTS and sorted into at most one kind list by its type, its own bits (shadow,
// variance, projector, specular), whether it is light-mapped and the options' SPECULAR and
// ALL_LIGHT_MAP switches; the stage files loop over these lists and over aggregates of them.

#include "effect/core/scene/shader_bank_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>

namespace Kyed::Effect::ShaderBank {

// Up to eight light slot indices in the order added (ascending slot order for a kind list).
struct LightIndexList {
    std::array<std::uint32_t, LightSetup::slotCount> indices{};
    std::uint32_t count = 0;

    // Appends index; an index beyond the eighth is dropped.
    void add(std::uint32_t index) {
        if (count < indices.size())
            indices[count++] = index;
    }
    bool empty() const { return count == 0; }
    const std::uint32_t* begin() const { return indices.data(); }
    const std::uint32_t* end() const { return indices.data() + count; }
};

// The kind lists, in the order their defines are written.
enum LightKind : std::uint8_t {
    PlainDir,
    PlainPoint,
    PlainSpot,
    ShadowDir,
    ShadowSpot,
    VarianceDir,
    VariancePoint,
    VarianceSpot,
    ShadowProjectorPoint,
    VarianceProjectorPoint,
    MapDir,
    MapPoint,
    MapSpot,
    MapShadowDir,
    MapShadowSpot,
    SpecDir,
    SpecPoint,
    SpecSpot,
    SpecShadowDir,
    SpecShadowSpot,
    SpecVarianceDir,
    SpecVariancePoint,
    SpecVarianceSpot,
    lightKindCount,
    // A present light that enters no kind list.
    noLightKind = lightKindCount,
};

// The define of each kind list ("SB_PLAIN_DIR_LIGHTS" ...).
extern const char* const lightKindNames[lightKindCount];

using LightKindLists = std::array<LightIndexList, lightKindCount>;

// The kind list of slot, or noLightKind (also for an empty slot).
LightKind lightKindOf(const Options& options, const LightSetup& lights, std::uint32_t slot);

// Sorts every slot into its kind list.
LightKindLists classifyLights(const Options& options, const LightSetup& lights);

// "#define ", name, " SB_LIGHT(l" i ")" for each index i, and a newline; nothing for an empty list.
void writeLightListDefine(std::ostream& out, const LightIndexList& list, const char* name);

// "#define SB_LTl" N "_DEPTH_BLUR depthShade" K and a newline for each index N of the list, K
// being the slot's depth-blur kind.
void writeDepthBlurDefines(std::ostream& out, const LightIndexList& list, const LightSetup& lights);

// SB_LIGHTS, the kind lists and their aggregates, with the depth-blur lines of the shadowed
// lights after SB_SHADOW_LIGHTS.
void writeLightDefines(std::ostream& out, const Options& options, const LightSetup& lights);

} // namespace Kyed::Effect::ShaderBank
