#pragma once
// The enumeration domains of a custom blend: the GL blend factors and blend equations that the
// post-processing nodes offer, as GL enumerants with empty display names.

#include "effect/core/properties/enum_choice.h"

namespace Kyed::Effect {

// GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
// GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
// GL_SRC_ALPHA_SATURATE, in this order.
extern const EnumChoice blendFactorChoices[];
// GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX, in this order.
extern const EnumChoice blendEquationChoices[];

} // namespace Kyed::Effect
