#include "base/colour_space.h"

#include <algorithm>
#include <cmath>

// The constants below are the exact single-precision values the colour math is defined with; results
// are meant to be bit-identical on every platform, so the expressions keep their order of operations
// (the build disables fused multiply-add contraction).

namespace {

// Hue in [0, 1) of a colour whose largest component is max and whose spread is delta > 0. The
// components are tested in the order r, g, b, so (1, 1, 0) lies in the red sector with hue 1/6.
float hueOf(float r, float g, float b, float max, float delta) {
    float h6;
    if (r == max) {
        h6 = (g - b) / delta;
    } else if (g == max) {
        h6 = (b - r) / delta + 2.0f;
    } else {
        h6 = (r - g) / delta + 4.0f;
    }
    float h = h6 / 6.0f;
    if (h < 0.0f) {
        h = h + 1.0f;
    }
    return h;
}

// Position of a hue on the six-sector circle: the sector (0 to 5; 6 stands for "none", which a
// non-finite hue gives) and the fraction within it. The factor 5.9999 keeps a hue just below 1 in
// sector 5; the fractional part is cut toward zero and its magnitude taken, so a negative hue is
// mirrored.
struct HueSector {
    int sector;
    float fraction;
};

HueSector hueSector(float h) {
    float position = std::fabs((h - std::trunc(h)) * 5.9999f);
    float sector = std::trunc(position);
    // Compared as a float first: converting NaN to int would be undefined.
    int index = (sector >= 0.0f && sector < 6.0f) ? static_cast<int>(sector) : 6;
    return {index, position - sector};
}

// Distributes the three levels of a hue sector over r, g and b.
void fromSector(int sector, float top, float rising, float falling, float bottom, float& r,
                float& g, float& b) {
    switch (sector) {
    case 0:
        r = top, g = rising, b = bottom;
        break;
    case 1:
        r = falling, g = top, b = bottom;
        break;
    case 2:
        r = bottom, g = top, b = rising;
        break;
    case 3:
        r = bottom, g = falling, b = top;
        break;
    case 4:
        r = rising, g = bottom, b = top;
        break;
    default:
        r = top, g = bottom, b = falling;
        break;
    }
}

void rgbToXyzScalar(float r, float g, float b, float& x, float& y, float& z) {
    x = (0.4124564f * r + 0.3575761f * g) + 0.1804375f * b;
    y = (0.2126729f * r + 0.7151522f * g) + 0.072175f * b;
    z = (0.0193339f * r + 0.119192f * g) + 0.9503041f * b;
}

void xyzToRgbScalar(float x, float y, float z, float& r, float& g, float& b) {
    r = (3.2404542f * x - 1.5371385f * y) - 0.4985314f * z;
    g = (-0.969266f * x + 1.8760108f * y) + 0.041556f * z;
    b = (0.0556434f * x - 0.2040259f * y) + 1.0572252f * z;
}

constexpr float kWhiteX = 0.95047f;
constexpr float kWhiteZ = 1.08883f;

// The L*a*b* companding function (cube root above the linear toe).
float labForward(float t) {
    if (t > 0.008856452f) {
        return std::pow(t, 0.33333334f);
    }
    return 7.787037f * t + 0.13793103f;
}

// The inverse of labForward.
float labInverse(float t) {
    if (t > 0.2068966f) {
        return t * t * t;
    }
    return (t - 0.13793103f) * 0.12841855f;
}

void xyzToLabScalar(float x, float y, float z, float& l, float& a, float& b) {
    float fy = labForward(y);
    float fx = labForward(x / kWhiteX);
    float fz = labForward(z / kWhiteZ);
    l = 1.16f * fy - 0.16f;
    a = 5.0f * (fx - fy);
    b = 2.0f * (fy - fz);
}

void labToXyzScalar(float l, float a, float b, float& x, float& y, float& z) {
    float fy = (l + 0.16f) * 0.862069f;
    float fx = fy + 0.2f * a;
    float fz = fy - 0.5f * b;
    x = labInverse(fx) * kWhiteX;
    y = labInverse(fy);
    z = labInverse(fz) * kWhiteZ;
}

} // namespace

// --- HSV ---

void rgbToHsv(float r, float g, float b, float& h, float& s, float& v) {
    float max = std::max(std::max(r, g), b);
    if (max <= 0.0f) {
        h = s = v = 0.0f;
        return;
    }
    v = max;
    float delta = max - std::min(std::min(r, g), b);
    if (delta <= 0.0f) {
        h = s = 0.0f;
        return;
    }
    s = delta / max;
    h = hueOf(r, g, b, max, delta);
}

Kyen::Vec3 rgbToHsv(Kyen::Vec3 rgb) {
    Kyen::Vec3 hsv;
    rgbToHsv(rgb.x, rgb.y, rgb.z, hsv.x, hsv.y, hsv.z);
    return hsv;
}

Kyen::Rgba rgbToHsv(Kyen::Rgba rgba) {
    Kyen::Rgba hsva;
    rgbToHsv(rgba.r, rgba.g, rgba.b, hsva.r, hsva.g, hsva.b);
    hsva.a = rgba.a;
    return hsva;
}

void hsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
    HueSector position = hueSector(h);
    float chroma = s * v;
    float bottom = v - chroma;
    float rising = position.fraction * chroma + bottom;
    float falling = (1.0f - position.fraction) * chroma + bottom;
    float top = chroma + bottom;
    fromSector(position.sector, top, rising, falling, bottom, r, g, b);
}

Kyen::Vec3 hsvToRgb(Kyen::Vec3 hsv) {
    Kyen::Vec3 rgb;
    hsvToRgb(hsv.x, hsv.y, hsv.z, rgb.x, rgb.y, rgb.z);
    return rgb;
}

Kyen::Rgba hsvToRgb(Kyen::Rgba hsva) {
    return hsvToRgb(hsva.r, hsva.g, hsva.b, hsva.a);
}

void hsvToRgb(const float hsv[3], float rgb[3]) {
    hsvToRgb(hsv[0], hsv[1], hsv[2], rgb[0], rgb[1], rgb[2]);
}

Kyen::Rgba hsvToRgb(float h, float s, float v) {
    return hsvToRgb(h, s, v, 1.0f);
}

Kyen::Rgba hsvToRgb(float h, float s, float v, float alpha) {
    Kyen::Rgba rgba;
    hsvToRgb(h, s, v, rgba.r, rgba.g, rgba.b);
    rgba.a = alpha;
    return rgba;
}

// --- HSL ---

void rgbToHsl(float r, float g, float b, float& h, float& s, float& l) {
    float max = std::max(std::max(r, g), b);
    if (max <= 0.0f) {
        h = s = l = 0.0f;
        return;
    }
    float min = std::min(std::min(r, g), b);
    l = (max + min) * 0.5f;
    float delta = max - min;
    if (delta <= 0.0f) {
        h = s = 0.0f;
        return;
    }
    s = delta / (1.0f - std::fabs(2.0f * l - 1.0f));
    h = hueOf(r, g, b, max, delta);
}

Kyen::Rgba rgbToHsl(Kyen::Rgba rgba) {
    Kyen::Rgba hsla;
    rgbToHsl(rgba.r, rgba.g, rgba.b, hsla.r, hsla.g, hsla.b);
    hsla.a = rgba.a;
    return hsla;
}

void hslToRgb(float h, float s, float l, float& r, float& g, float& b) {
    HueSector position = hueSector(h);
    float chroma = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
    float bottom = l - 0.5f * chroma;
    float top = chroma + bottom;
    float rising = position.fraction * chroma + bottom;
    float falling = (1.0f - position.fraction) * chroma + bottom;
    fromSector(position.sector, top, rising, falling, bottom, r, g, b);
}

Kyen::Rgba hslToRgb(Kyen::Rgba hsla) {
    Kyen::Rgba rgba;
    hslToRgb(hsla.r, hsla.g, hsla.b, rgba.r, rgba.g, rgba.b);
    rgba.a = hsla.a;
    return rgba;
}

// --- sRGB transfer ---

float srgbToLinear(float x) {
    if (x <= 0.04045f) {
        return x * 0.07739938f; // 1 / 12.92
    }
    return std::pow((x + 0.055f) * 0.94786733f, 2.4f); // 0.94786733: 1 / 1.055, one ulp high
}

Kyen::Vec3 srgbToLinear(Kyen::Vec3 rgb) {
    return {srgbToLinear(rgb.x), srgbToLinear(rgb.y), srgbToLinear(rgb.z)};
}

Kyen::Rgba srgbToLinear(Kyen::Rgba rgba) {
    return {srgbToLinear(rgba.r), srgbToLinear(rgba.g), srgbToLinear(rgba.b), rgba.a};
}

float linearToSrgb(float x) {
    if (x <= 0.0031308f) {
        return 12.92f * x;
    }
    return std::pow(x, 0.41666f) * 1.055f - 0.055f;
}

Kyen::Vec3 linearToSrgb(Kyen::Vec3 rgb) {
    return {linearToSrgb(rgb.x), linearToSrgb(rgb.y), linearToSrgb(rgb.z)};
}

Kyen::Rgba linearToSrgb(Kyen::Rgba rgba) {
    return {linearToSrgb(rgba.r), linearToSrgb(rgba.g), linearToSrgb(rgba.b), rgba.a};
}

// --- XYZ and L*a*b* ---

Kyen::Rgba rgbToXyz(Kyen::Rgba rgba) {
    Kyen::Rgba xyza;
    rgbToXyzScalar(rgba.r, rgba.g, rgba.b, xyza.r, xyza.g, xyza.b);
    xyza.a = rgba.a;
    return xyza;
}

Kyen::Rgba xyzToRgb(Kyen::Rgba xyza) {
    Kyen::Rgba rgba;
    xyzToRgbScalar(xyza.r, xyza.g, xyza.b, rgba.r, rgba.g, rgba.b);
    rgba.a = xyza.a;
    return rgba;
}

Kyen::Rgba xyzToLab(Kyen::Rgba xyza) {
    Kyen::Rgba laba;
    xyzToLabScalar(xyza.r, xyza.g, xyza.b, laba.r, laba.g, laba.b);
    laba.a = xyza.a;
    return laba;
}

Kyen::Rgba labToXyz(Kyen::Rgba laba) {
    Kyen::Rgba xyza;
    labToXyzScalar(laba.r, laba.g, laba.b, xyza.r, xyza.g, xyza.b);
    xyza.a = laba.a;
    return xyza;
}
