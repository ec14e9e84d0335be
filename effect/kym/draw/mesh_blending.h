#pragma once
// What the model-drawing nodes share about blending: the choices of their "blending" property
// (0 opaque, 1 and 2 blended) and the shadow passes that leave a blended mesh out.

#include "effect/core/properties/enum_choice.h"
#include "effect/core/scene/scene_state.h"

#include <cstdint>

namespace Kyed::Effect::Kym {

inline const EnumChoice meshBlendModes[] = {{0, ""}, {1, ""}, {2, ""}, {0, nullptr}};

inline constexpr std::uint32_t shadowPasses = SceneState::DepthPass |
                                              SceneState::PerspectiveVariancePass |
                                              SceneState::OrthographicVariancePass;

} // namespace Kyed::Effect::Kym
