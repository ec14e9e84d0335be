#pragma once
// The internal formats a node may ask of an off-screen target or a texture it renders or uploads:
// RGB and RGBA in linear, sRGB, half and full float, packed float, and the luminance variants. One
// nameless enumeration domain that every such node's format property shares; the format asked for
// passes through chooseTextureFormat before GL sees it.

#include "effect/core/properties/enum_choice.h"

namespace Kyed::Effect::Util {

extern const EnumChoice renderTargetFormats[];

} // namespace Kyed::Effect::Util
