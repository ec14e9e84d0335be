#pragma once
// Property indices of blocks read from a project file. The node's property accessors do not test
// their index, so an index from a file is tested before it reaches them.

#include <cstdint>

namespace Kyed::Effect {

// index when it is below dynamicPropCount; otherwise the load fails with
// std::runtime_error ("stream error"), as for any other damaged record.
std::uint32_t checkedBlockPropertyIndex(std::uint32_t index, std::uint32_t dynamicPropCount);

} // namespace Kyed::Effect
