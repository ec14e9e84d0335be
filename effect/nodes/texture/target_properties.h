#pragma once
// The properties that the frame-buffer nodes share: the choices of their format, filter and wrap
// enumerations (each property holds the GL value itself), the sample count and the maximum
// anisotropy, and the format that the alpha and float flags of older records stand for.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_choice.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/properties/read_each_prop.h"

#include <cstdint>

namespace Kyed::Effect {

class Node;
struct RenderTargetSettings;

// GL_LINEAR, GL_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR.
extern const EnumChoice targetMinFilters[];
// GL_LINEAR, GL_NEAREST.
extern const EnumChoice targetMagFilters[];
// GL_CLAMP, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_MIRRORED_REPEAT.
extern const EnumChoice targetWraps[];

// A target's format: GL_SRGB at first.
template <auto Slot> class TargetFormatProp : public EnumPropImpl<SlotTag<Slot>> {
public:
    TargetFormatProp();
};

// A target's minification filter (GL_LINEAR at first), magnification filter (GL_LINEAR) and wraps
// (GL_CLAMP_TO_EDGE).
template <auto Slot> class TargetMinFilterProp : public EnumPropImpl<SlotTag<Slot>> {
public:
    TargetMinFilterProp();
};
template <auto Slot> class TargetMagFilterProp : public EnumPropImpl<SlotTag<Slot>> {
public:
    TargetMagFilterProp();
};
template <auto Slot> class TargetWrapProp : public EnumPropImpl<SlotTag<Slot>> {
public:
    TargetWrapProp();
};

// The sample count: -1 to 32, -1 at first; read through the filter, a negative count is the
// window's (Util::sampleCount).
template <auto Slot>
class TargetSamplesProp
    : public PropFilter<BoundedIntPropImpl<SlotTag<Slot>>, Util::Filter::Samples> {
public:
    TargetSamplesProp();
};

// The maximum anisotropy of a colour texture: 1 at first, from 1 to the driver's maximum as the
// graphics layer read it, 2 when that is not above 1; the bounds are read when a node is made.
template <auto Slot> class TargetAnisotropyProp : public BoundedFloatPropImpl<SlotTag<Slot>> {
public:
    TargetAnisotropyProp();
};

void initTargetFormat(EnumProp& prop);
void initTargetMinFilter(EnumProp& prop);
void initTargetMagFilter(EnumProp& prop);
void initTargetWrap(EnumProp& prop);
void initTargetSamples(BoundedIntPropBase& prop);
void initTargetAnisotropy(BoundedFloatPropBase& prop);

template <auto Slot> TargetFormatProp<Slot>::TargetFormatProp() {
    initTargetFormat(*this);
}
template <auto Slot> TargetMinFilterProp<Slot>::TargetMinFilterProp() {
    initTargetMinFilter(*this);
}
template <auto Slot> TargetMagFilterProp<Slot>::TargetMagFilterProp() {
    initTargetMagFilter(*this);
}
template <auto Slot> TargetWrapProp<Slot>::TargetWrapProp() {
    initTargetWrap(*this);
}
template <auto Slot> TargetSamplesProp<Slot>::TargetSamplesProp() {
    initTargetSamples(*this);
}
template <auto Slot> TargetAnisotropyProp<Slot>::TargetAnisotropyProp() {
    initTargetAnisotropy(*this);
}

// Where a node keeps the properties that every target has, by their static property indices.
struct TargetPropSlots {
    std::uint32_t format;
    std::uint32_t samples;
    std::uint32_t depthBuffer;
    std::uint32_t stencilBuffer;
    std::uint32_t minFilter;
    std::uint32_t magFilter;
    std::uint32_t wrapS;
    std::uint32_t wrapT;
};

// The slots of those names in a node's Slots.
template <class Slots> constexpr TargetPropSlots targetPropSlots() {
    return {Slots::format,    Slots::samples,   Slots::depthBuffer, Slots::stencilBuffer,
            Slots::minFilter, Slots::magFilter, Slots::wrapS,       Slots::wrapT};
}

// A settings with the values of those properties (the sample count through Util::sampleCount), no
// size, no depth texture and anisotropy 1.
RenderTargetSettings targetSettingsOf(Node& node, const TargetPropSlots& slots);

// The format that older records' flags stand for: float ? (alpha ? GL_RGBA16F :
// GL_R11F_G11F_B10F) : (alpha ? GL_SRGB_ALPHA : GL_SRGB).
std::uint32_t legacyTargetFormat(bool alpha, bool isFloat);

} // namespace Kyed::Effect
