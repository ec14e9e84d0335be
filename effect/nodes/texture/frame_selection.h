#pragma once
// The frame that a position selects in an animation of count frames, and how far the position
// lies past it: x = count * position, the frame floor(x) wrapped into [0, count), the blend factor
// x - floor(x). One unit of position is one pass over all frames; any position loops.
//
// Positions come from float properties, so a position meant as k / count (frame k exactly) is
// often stored a little below it, and x falls just short of k. x within a few float steps of a
// whole number is therefore taken as that number: such positions show frame k with factor 0
// instead of frame k - 1 with a factor just below 1.

#include <cstdint>

namespace Kyed::Effect {

struct FrameSelection {
    std::int32_t index;
    double blend;
};

// Index 0 and factor 0 without frames or for a position that is not finite.
FrameSelection selectFrame(std::int32_t count, double position);

} // namespace Kyed::Effect
