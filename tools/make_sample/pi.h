#pragma once
// Half a turn in radians, for the sample's models, which lay their rings and paths out by angle.

namespace SampleProduction {

constexpr float pi = 3.14159265f;

} // namespace SampleProduction
