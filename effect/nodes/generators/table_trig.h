#pragma once
// Sine and cosine read from the base's 33-entry sine table with linear interpolation between
// entries, for the generators that rebuild geometry every frame. The angle, in radians, is
// reduced in double before anything is converted to an integer, so that huge angles (windings or
// phases near FLT_MAX) still land on a table entry; NaN reads as 0.

namespace Kyed::Effect {

float tableSine(double radians);
float tableCosine(double radians);

} // namespace Kyed::Effect
