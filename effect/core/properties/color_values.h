#pragma once
// Colour values handed to and from colour properties. RGBA values use Kyen::Rgba; the HSV forms
// have types of their own, so that an RGB and an HSV argument choose different operations.
// All components are in [0, 1]; a hue of 1 is a full turn.

namespace Kyed::Effect {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

struct Hsv {
    float h = 0, s = 0, v = 0;
};

// White: the default colour of the lights.
inline constexpr Hsv white{0, 0, 1};

struct Hsva {
    float h = 0, s = 0, v = 0, a = 0;
};

} // namespace Kyed::Effect
