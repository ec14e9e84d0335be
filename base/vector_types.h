#pragma once
// Plain float vectors shared by the colour math and the layers above it.

namespace Kyen {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// A colour of four floats; the same layout also carries HSVA, HSLA, XYZA and L*a*b*A values.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

} // namespace Kyen
