#pragma once
// The map settings of the variance lights with a 2D map (variance_light_node.h): their nine static
// properties, read together as VarianceSettings, and the creators' requirement, which the
// variance point light shares.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_choice.h"
#include "effect/core/properties/enum_property.h"
#include "gfx/binding/gl_features.h"

#include <cstdint>

namespace Kyed::Effect {

struct VarianceLightSlots {
    enum StaticProps : std::uint32_t {
        mapSize,        // 1 to 2048
        samples,        // 0 to 32
        mapFilter,      // mapFilterChoices
        anisotropy,     // 1 to varianceAnisotropyMaximum()
        minVariance,    // 0 to 0.99
        minPMax,        // 0 to 0.99
        blurResolution, // 16 to 2048
        blurKind,       // 0 Gaussian, 1 box
        prepareBoth,
    };
};

using VarianceLightRequirement =
    Support::And<Support::GlVersion<2, 1, 0>,
                 Support::GlExtension<Ky::GlExtension::ExtFramebufferObject>,
                 Support::GlExtension<Ky::GlExtension::ArbTextureFloat>>;

// GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR.
extern const EnumChoice varianceMapFilterChoices[4];
// 0 (Gaussian), 1 (box).
extern const EnumChoice varianceBlurKindChoices[3];
// The driver's maximum anisotropy when above 1, else 16.
float varianceAnisotropyMaximum();

namespace Detail {
template <auto Slot> using VarianceInt = BoundedIntPropImpl<SlotTag<Slot>>;
template <auto Slot> using VarianceFloat = BoundedFloatPropImpl<SlotTag<Slot>>;
template <auto Slot> using VarianceEnum = EnumPropImpl<SlotTag<Slot>>;
using VarianceStaticProps = StaticPropTypes<
    VarianceInt<VarianceLightSlots::mapSize>, VarianceInt<VarianceLightSlots::samples>,
    VarianceEnum<VarianceLightSlots::mapFilter>, VarianceFloat<VarianceLightSlots::anisotropy>,
    VarianceFloat<VarianceLightSlots::minVariance>, VarianceFloat<VarianceLightSlots::minPMax>,
    VarianceInt<VarianceLightSlots::blurResolution>, VarianceEnum<VarianceLightSlots::blurKind>,
    BoolPropImpl<SlotTag<VarianceLightSlots::prepareBoth>>>;
} // namespace Detail

// The values of the settings.
struct VarianceSettings {
    std::int32_t mapSize;
    std::int32_t samples;
    std::uint32_t mapFilter;
    float anisotropy;
    float minVariance;
    float minPMax;
    std::int32_t blurResolution;
    std::int32_t blurKind;
    bool prepareBoth;
};

// The defaults: mapSize 512, samples 0, mapFilter GL_LINEAR_MIPMAP_LINEAR, anisotropy 4,
// minVariance 0.01, minPMax 0.1, blurResolution 256, blurKind 0, prepareBoth false.
constexpr std::uint32_t defaultVarianceMapFilter = 0x2703; // GL_LINEAR_MIPMAP_LINEAR

} // namespace Kyed::Effect
