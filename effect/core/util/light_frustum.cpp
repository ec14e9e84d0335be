/*
 * Applies Pythagoras to the depth, half height and half width of the far plane: far 10, 45 degrees
 * and aspect 1 give about 17.3.
 */
#include "effect/core/util/light_frustum.h"

#include <cmath>

namespace Kyed::Effect::Util {

float frustumCornerDistance(float far, float halfAngleDegrees, float aspect) {
    const float tangent = std::tan(halfAngleDegrees * 0.017453292f);
    return far * std::sqrt(tangent * tangent * (aspect * aspect + 1.0f) + 1.0f);
}

} // namespace Kyed::Effect::Util
