#pragma once
// The reach of a light's frustum, which scales the previews of its variance maps.

namespace Kyed::Effect::Util {

// The distance from the apex of a frustum to a corner of its far plane: far x
// sqrt(tan(halfAngle x 0.017453292)^2 x (aspect^2 + 1) + 1), the angle in degrees.
float frustumCornerDistance(float far, float halfAngleDegrees, float aspect);

} // namespace Kyed::Effect::Util
