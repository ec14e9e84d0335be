#pragma once
// The property classes, enumeration domains and ranges that the texture nodes offer for their sampling properties:
// filters, wrap modes, internal formats and the anisotropy range. Each item stores its GL enum;
// every item's display name is empty.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/enum_choice.h"
#include "effect/core/properties/enum_property.h"

namespace Kyed::Effect {

// The enumeration and flag properties of the texture nodes, one class per slot.
template <auto Slot> using TextureEnum = EnumPropImpl<SlotTag<Slot>>;
template <auto Slot> using TextureFlag = BoolPropImpl<SlotTag<Slot>>;

} // namespace Kyed::Effect

namespace Kyed::Effect::TextureChoices {

// GL_LINEAR, GL_NEAREST and the four mipmap filters.
extern const EnumChoice minFilters[];
// GL_LINEAR, GL_NEAREST.
extern const EnumChoice magFilters[];
// GL_CLAMP, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_MIRRORED_REPEAT.
extern const EnumChoice wrapModes[];
// The same without GL_MIRRORED_REPEAT, for drivers below OpenGL 1.4.
extern const EnumChoice wrapModesBefore14[];
// wrapModes, or wrapModesBefore14 below OpenGL 1.4 (read from the context now).
const EnumChoice* wrapModesOfDriver();

// The largest anisotropy the driver allows, or 2 when it allows no more than 1, so that a range
// from 1 is never empty.
float anisotropyMaximum();

} // namespace Kyed::Effect::TextureChoices
