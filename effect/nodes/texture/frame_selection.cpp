#include "effect/nodes/texture/frame_selection.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

// How far from a whole number, relative to it, x may lie and still count as that number: a few
// steps of a float's precision (2^-24).
constexpr double snapTolerance = 0x1p-21;

} // namespace

FrameSelection selectFrame(std::int32_t count, double position) {
    if (count <= 0 || !std::isfinite(position))
        return {0, 0};
    double x = double(count) * position;
    const double whole = std::round(x);
    if (std::fabs(x - whole) <= std::fabs(whole) * snapTolerance)
        x = whole;
    const double below = std::floor(x);
    double index = std::fmod(below, double(count));
    if (index < 0)
        index += double(count);
    const auto wrapped = std::int32_t(index);
    return {wrapped < count ? wrapped : 0, x - below};
}

} // namespace Kyed::Effect
