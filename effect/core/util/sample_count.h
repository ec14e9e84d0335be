#pragma once
// The sample count of a multisampled render target as users request it.

#include <cstdint>

namespace Kyed::Effect::Util {

// requested, or the window's sample count (Ky::glLimits().sampleCount) when requested is negative.
std::int32_t sampleCount(std::int32_t requested);

} // namespace Kyed::Effect::Util
