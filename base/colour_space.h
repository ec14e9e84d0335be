#pragma once
// Conversions between RGB, HSV, HSL, CIE XYZ and CIE L*a*b*, and the sRGB transfer curve.
//
// Scales: r, g, b, s, v, l in [0, 1]; hue in [0, 1) (a full turn is 1); X, Y, Z relative to a white
// of Y = 1 (D65); L*, a*, b* divided by 100. Values are never clamped: inputs outside these ranges
// go through the same formulas. Everything is single precision, pure and allocation-free, and every
// overload computes through the same per-component formula, so all forms give identical bits.
// The fourth value of an RGBA form (alpha) is copied unchanged, whatever it holds.

#include "base/vector_types.h"

// RGB -> (hue, saturation, value). Black gives (0, 0, 0); a grey gives (0, 0, v).
void rgbToHsv(float r, float g, float b, float& h, float& s, float& v);
Kyen::Vec3 rgbToHsv(Kyen::Vec3 rgb);
Kyen::Rgba rgbToHsv(Kyen::Rgba rgba);

// (hue, saturation, value) -> RGB. Only the fractional part of the hue counts, so hue 1 equals hue 0;
// a negative hue is mirrored (-0.25 equals 0.25), not wrapped.
void hsvToRgb(float h, float s, float v, float& r, float& g, float& b);
Kyen::Vec3 hsvToRgb(Kyen::Vec3 hsv);
Kyen::Rgba hsvToRgb(Kyen::Rgba hsva);
void hsvToRgb(const float hsv[3], float rgb[3]);
Kyen::Rgba hsvToRgb(float h, float s, float v); // alpha 1
Kyen::Rgba hsvToRgb(float h, float s, float v, float alpha);

// RGB -> (hue, saturation, lightness); the hue is the same as that of rgbToHsv.
void rgbToHsl(float r, float g, float b, float& h, float& s, float& l);
Kyen::Rgba rgbToHsl(Kyen::Rgba rgba);

// (hue, saturation, lightness) -> RGB, with the hue rules of hsvToRgb.
void hslToRgb(float h, float s, float l, float& r, float& g, float& b);
Kyen::Rgba hslToRgb(Kyen::Rgba hsla);

// sRGB-encoded value -> linear light (r, g and b of the vector and RGBA forms).
float srgbToLinear(float x);
Kyen::Vec3 srgbToLinear(Kyen::Vec3 rgb);
Kyen::Rgba srgbToLinear(Kyen::Rgba rgba);

// Linear light -> sRGB-encoded value (r, g and b of the vector and RGBA forms).
float linearToSrgb(float x);
Kyen::Vec3 linearToSrgb(Kyen::Vec3 rgb);
Kyen::Rgba linearToSrgb(Kyen::Rgba rgba);

// Linear RGB with the sRGB primaries <-> CIE XYZ (D65 white).
Kyen::Rgba rgbToXyz(Kyen::Rgba rgba);
Kyen::Rgba xyzToRgb(Kyen::Rgba xyza);

// CIE XYZ <-> CIE L*a*b* / 100 against the white (0.95047, 1, 1.08883).
Kyen::Rgba xyzToLab(Kyen::Rgba xyza);
Kyen::Rgba labToXyz(Kyen::Rgba laba);
