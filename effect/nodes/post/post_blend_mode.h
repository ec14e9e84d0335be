#pragma once
// The blend mode of the HDR and colour-map post nodes: 0 leaves blending as the caller set it, 1
// blends with (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), 2 adds (GL_ONE, GL_ONE). Any other stored
// value acts as 0.

#include "effect/core/properties/enum_choice.h"

#include <cstdint>

namespace Kyed::Effect {

// The values 0, 1 and 2, each nameless.
extern const EnumChoice postBlendModes[];

// Modes 1 and 2 set their blend function and switch blending on; any other does nothing.
void applyPostBlendMode(std::int32_t mode);

} // namespace Kyed::Effect
