/*
 * Checks the conversions between RGB, HSV, HSL, linear and sRGB-encoded colour, XYZ and Lab. Small
 * adapters turn the scalar functions, which write through output arguments, into functions from
 * Triple to Triple, so that tables of inputs and expected results can drive them. Most
 * expectations compare bit patterns, so a reordered sum or a slightly different constant fails;
 * tolerances are kept for values reached through pow or through a round trip. The scalar forms are
 * pinned by the tables first, and the vector, colour and array overloads are then required to give
 * the same bits.
 */
#include "base/colour_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// Expected bit patterns below were worked out by hand (step by step in single precision, with the
// exact float constants); the colour math promises identical bits on every platform.

namespace colour_space_test {

namespace {

// Copies the representation with memcpy, since reading a float through an integer pointer would be
// undefined behaviour.
uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// The inverse of bitsOf, used to write expected values exactly: 0x3F6AAAAB, for example, is the
// float nearest 11/12.
float fromBits(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

struct Triple {
    float x, y, z;
};

// Stricter than comparing floats: 0.0 and -0.0 differ here, and a NaN matches one with the same
// payload. The decimal values in the message may print alike when only the last bits differ.
void expectSameBits(const Triple& expected, const Triple& actual) {
    const float e[3] = {expected.x, expected.y, expected.z};
    const float a[3] = {actual.x, actual.y, actual.z};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bitsOf(e[i]), bitsOf(a[i]))
            << "component " << i << ": expected " << e[i] << ", got " << a[i];
    }
}

void expectNear(const Triple& expected, const Triple& actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

Triple rgbOf(const Kyen::Rgba& c) {
    return {c.r, c.g, c.b};
}

// The members start uninitialised; the call fills them through its last three arguments. Hue is a
// fraction of a full turn, so green is 1/3 and not 120.
Triple hsvFrom(Triple rgb) {
    Triple hsv;
    rgbToHsv(rgb.x, rgb.y, rgb.z, hsv.x, hsv.y, hsv.z);
    return hsv;
}

Triple rgbFromHsv(Triple hsv) {
    Triple rgb;
    hsvToRgb(hsv.x, hsv.y, hsv.z, rgb.x, rgb.y, rgb.z);
    return rgb;
}

Triple hslFrom(Triple rgb) {
    Triple hsl;
    rgbToHsl(rgb.x, rgb.y, rgb.z, hsl.x, hsl.y, hsl.z);
    return hsl;
}

Triple rgbFromHsl(Triple hsl) {
    Triple rgb;
    hslToRgb(hsl.x, hsl.y, hsl.z, rgb.x, rgb.y, rgb.z);
    return rgb;
}

// The colour space of in and expected depends on the table: RGB to HSV in one, HSL to RGB in
// another.
struct ConversionCase {
    const char* name;
    Triple in;
    Triple expected;
};

// Units in the last place between two finite floats of the same sign.
int64_t ulpDistance(float a, float b) {
    // Widened to 64 bits before subtracting, because an unsigned difference would wrap when a is
    // the smaller. 0x3F800000 (1.0) and 0x3F7FFFFF give 1. Across signs the result means nothing:
    // 0.0 and -0.0 would be 2^31 apart.
    return std::llabs(static_cast<int64_t>(bitsOf(a)) - static_cast<int64_t>(bitsOf(b)));
}

} // namespace

// The wrapping case, worked through: for (1, 0, 0.5) red is the maximum, so the hue is (0 - 0.5) /
// 1 / 6 = -1/12, and adding a whole turn gives 11/12. In the green sector, (0.2, 0.7, 0.4) gives
// (2 + (0.4 - 0.2) / 0.5) / 6 = 0.4.
TEST(ColourSpace, RgbToHsvCases) {
    const float third = 1.0f / 3.0f;
    const ConversionCase cases[] = {
        {"black", {0, 0, 0}, {0, 0, 0}},
        {"grey", {0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {"red", {1, 0, 0}, {0, 1, 1}},
        {"green", {0, 1, 0}, {third, 1, 1}},
        {"blue", {0, 0, 1}, {2.0f * third, 1, 1}},
        {"negative sector wraps", {1, 0, 0.5f}, {fromBits(0x3F6AAAAB), 1, 1}},
        {"red tested before green", {1, 1, 0}, {1.0f / 6.0f, 1, 1}},
        {"green sector",
         {0.2f, 0.7f, 0.4f},
         {fromBits(0x3ECCCCCD), fromBits(0x3F36DB6E), fromBits(0x3F333333)}},
        {"blue sector",
         {0.3f, 0.2f, 0.9f},
         {fromBits(0x3F30C30C), fromBits(0x3F471C72), fromBits(0x3F666666)}},
        {"all negative is black", {-1, -0.5f, -2}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameBits(c.expected, hsvFrom(c.in));
    }
}

// Hue 0.5 scales to 0.5 * 5.9999 = 2.99995, which is sector 2 with fraction 0.99995; blue is that
// fraction, hence 0x3F7FFCB8 rather than 1. In the sector 1 case 0.3 scales to 1.79997, so red is
// 0.6 * (1 - 0.8 * 0.79997), about 0.216.
TEST(ColourSpace, HsvToRgbCases) {
    const ConversionCase cases[] = {
        {"red", {0, 1, 1}, {1, 0, 0}},
        {"no saturation is grey", {0.7f, 0, 0.5f}, {0.5f, 0.5f, 0.5f}},
        // 5.9999 instead of 6 puts hue 0.5 at the end of sector 2, not the start of sector 3.
        {"hue one half", {0.5f, 1, 1}, {0, 1, fromBits(0x3F7FFCB8)}},
        {"sector 1",
         {0.3f, 0.8f, 0.6f},
         {fromBits(0x3E5D32E0), fromBits(0x3F19999A), fromBits(0x3DF5C290)}},
        {"sector 5",
         {0.95f, 0.5f, 0.8f},
         {fromBits(0x3F4CCCCD), fromBits(0x3ECCCCCD), fromBits(0x3F052136)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameBits(c.expected, rgbFromHsv(c.in));
    }
}

// A whole turn lands on hue 0, and a negative hue is mirrored rather than wrapped: -0.25 gives the
// colour of 0.25, not that of 0.75.
TEST(ColourSpace, HueUsesOnlyTheMirroredFraction) {
    // x is the saturation and y the value, or the lightness in the HSL checks; z is unused.
    const Triple saturationValue[] = {{1, 1, 0}, {0.8f, 0.6f, 0}, {0.3f, 0.9f, 0}};
    for (const auto& sv : saturationValue) {
        SCOPED_TRACE(testing::Message() << "s " << sv.x << " v " << sv.y);
        expectSameBits(rgbFromHsv({0, sv.x, sv.y}), rgbFromHsv({1, sv.x, sv.y}));
        expectSameBits(rgbFromHsv({0.25f, sv.x, sv.y}), rgbFromHsv({-0.25f, sv.x, sv.y}));
        expectSameBits(rgbFromHsl({0, sv.x, sv.y}), rgbFromHsl({1, sv.x, sv.y}));
        expectSameBits(rgbFromHsl({0.25f, sv.x, sv.y}), rgbFromHsl({-0.25f, sv.x, sv.y}));
    }
}

// With saturation and value 1, the last sector's red is the value and its green is 0, neither
// depending on the hue's fraction. Blue does depend on it and becomes NaN; only isnan is asked of
// it, so the NaN's sign and payload are left open.
TEST(ColourSpace, NonFiniteHueFallsIntoTheLastSector) {
    const float hues[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
    for (float h : hues) {
        Triple rgb = rgbFromHsv({h, 1, 1});
        EXPECT_EQ(1.0f, rgb.x) << h;
        EXPECT_EQ(0.0f, rgb.y) << h;
        EXPECT_TRUE(std::isnan(rgb.z)) << h;
    }
}

// The wrapped case has lightness (0.9 + 0.3) / 2 = 0.6 and saturation 0.6 / (2 - 1.2) = 0.75; its
// hue is 11/12 again, but one last bit below the HSV case's.
TEST(ColourSpace, HslCases) {
    const ConversionCase toHsl[] = {
        {"black", {0, 0, 0}, {0, 0, 0}},
        {"grey", {0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {"red", {1, 0, 0}, {0, 1, 0.5f}},
        {"light, red sector wrapped",
         {0.9f, 0.3f, 0.6f},
         {fromBits(0x3F6AAAAA), 0.75f, fromBits(0x3F19999A)}},
    };
    for (const auto& c : toHsl) {
        SCOPED_TRACE(c.name);
        expectSameBits(c.expected, hslFrom(c.in));
    }
    // In the sector 4 case the components run between 0.4 * (1 - 0.5) = 0.2 and 0.4 * (1 + 0.5) =
    // 0.6. Hue 0.7 scales to 4.19993, so red has risen 0.19993 of the way, to about 0.28. White
    // ignores its hue because the lightness is 1.
    const ConversionCase fromHsl[] = {
        {"red", {0, 1, 0.5f}, {1, 0, 0}},
        {"white", {0.4f, 1, 1}, {1, 1, 1}},
        {"sector 4",
         {0.7f, 0.5f, 0.4f},
         {fromBits(0x3E8F587A), fromBits(0x3E4CCCCD), fromBits(0x3F19999A)}},
    };
    for (const auto& c : fromHsl) {
        SCOPED_TRACE(c.name);
        expectSameBits(c.expected, rgbFromHsl(c.in));
    }
}

// Both thresholds belong to the linear branch: 0.04045 * 0.07739938 is about 0.0031308, and the
// way back multiplies by 12.92.
TEST(ColourSpace, SrgbTransferCases) {
    struct Case {
        const char* name;
        float in;
        float expected;
    };
    const Case toLinear[] = {
        {"zero", 0, 0},
        {"threshold takes the linear branch", 0.04045f, fromBits(0x3B4D2E31)},
        {"one stays one", 1, 1},
        // Tells the factor 0.94786733 apart from a division by 1.055 (two ulps lower).
        {"curve", fromBits(0x3F744BB2), fromBits(0x3F662D54)},
        {"negative is not clamped", -0.5f, -0.5f * 0.07739938f},
    };
    for (const auto& c : toLinear) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bitsOf(c.expected), bitsOf(srgbToLinear(c.in))) << srgbToLinear(c.in);
    }
    const Case toSrgb[] = {
        {"zero", 0, 0},
        {"threshold takes the linear branch", 0.0031308f, fromBits(0x3D25AED5)},
        // The exponent is 0.41666, not 1/2.4.
        {"curve", fromBits(0x3C3BECAB), fromBits(0x3DDF28D7)},
    };
    for (const auto& c : toSrgb) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bitsOf(c.expected), bitsOf(linearToSrgb(c.in))) << linearToSrgb(c.in);
    }
    // Unlike srgbToLinear(1), which must be exactly 1, the encoded 1 may be one ulp off. Inputs
    // above 1 are not clamped: 2 encodes to about 1.353.
    EXPECT_LE(ulpDistance(1.0f, linearToSrgb(1.0f)), 1);
    EXPECT_NEAR(1.0550 * std::pow(2.0, 0.41666) - 0.055, linearToSrgb(2.0f), 1e-6);
    EXPECT_NEAR(std::pow((0.5 + 0.055) / 1.055, 2.4), srgbToLinear(0.5f), 1e-6);
}

TEST(ColourSpace, XyzMatricesAddTheFirstTwoProductsFirst) {
    // Inputs chosen so that adding in any other order changes the last bit of every component.
    expectSameBits({fromBits(0x3F38882A), fromBits(0x3F65304F), fromBits(0x3E613D86)},
                   rgbOf(rgbToXyz({0.85f, 0.99f, 0.09f, 1})));
    expectSameBits({fromBits(0x3E8B52AB), fromBits(0x3ECCF4AC), fromBits(0x3F6990E0)},
                   rgbOf(xyzToRgb({0.42f, 0.41f, 0.92f, 1})));
    // White must map to the white point that LabCases uses, within rounding.
    expectNear({0.95047f, 1, 1.08883f}, rgbOf(rgbToXyz({1, 1, 1, 1})), 1e-6f);
}

// Lightness runs from 0 to 1 here, not to 100. White gives equal terms for X, Y and Z, so both
// colour differences cancel to exactly 0, while the lightness may be off by rounding.
TEST(ColourSpace, LabCases) {
    const Kyen::Rgba white = {0.95047f, 1, 1.08883f, 1};
    Kyen::Rgba lab = xyzToLab(white);
    EXPECT_LE(ulpDistance(1.0f, lab.r), 2);
    EXPECT_EQ(0.0f, lab.g);
    EXPECT_EQ(0.0f, lab.b);
    Kyen::Rgba back = labToXyz(lab);
    EXPECT_LE(ulpDistance(white.r, back.r), 4);
    EXPECT_LE(ulpDistance(white.g, back.g), 4);
    EXPECT_LE(ulpDistance(white.b, back.b), 4);

    // Dark colours stay on the linear toe in both directions; (0.5, 0.1, -0.2) uses the cube. The
    // second colour tells a division by the white point apart from a multiplication by its inverse.
    expectSameBits({fromBits(0x3D13FF00), fromBits(0x3D490810), fromBits(0xBCC0B6D0)},
                   rgbOf(xyzToLab({0.005f, 0.004f, 0.006f, 1})));
    expectSameBits({fromBits(0x3D1F1884), fromBits(0x3E1FF1AA), fromBits(0x3D3A6C28)},
                   rgbOf(xyzToLab({0.0079f, 0.0043f, 0.0015f, 1})));
    // For lightness 0.5, Y is ((0.5 + 0.16) / 1.16) cubed, about 0.184.
    expectSameBits({fromBits(0x3E46D786), fromBits(0x3E3C9B63), fromBits(0x3EA6E4EA)},
                   rgbOf(labToXyz({0.5f, 0.1f, -0.2f, 1})));
    // Z comes out negative, about -0.008: the toe carries on below zero without a clamp.
    expectSameBits({fromBits(0x3BFC6367), fromBits(0x3BB56153), fromBits(0xBC025844)},
                   rgbOf(labToXyz({0.05f, 0.1f, 0.2f, 1})));
}

// The same numbers are read as RGB, HSV, HSL and channel values in turn. The last input lies
// outside 0 to 1, so an overload that clamped where the scalar form does not would show.
TEST(ColourSpace, EveryOverloadGivesTheScalarResult) {
    const Triple inputs[] = {
        {0.2f, 0.7f, 0.4f}, {0.95f, 0.5f, 0.8f}, {1, 0, 0.5f}, {-0.3f, 1.5f, 0.03f}};
    for (const auto& in : inputs) {
        SCOPED_TRACE(testing::Message() << in.x << ", " << in.y << ", " << in.z);
        const Kyen::Vec3 vec = {in.x, in.y, in.z};
        const Kyen::Rgba rgba = {in.x, in.y, in.z, 0.25f};

        const Triple hsv = hsvFrom(in);
        Kyen::Vec3 hsvVec = rgbToHsv(vec);
        expectSameBits(hsv, {hsvVec.x, hsvVec.y, hsvVec.z});
        expectSameBits(hsv, rgbOf(rgbToHsv(rgba)));

        const Triple rgb = rgbFromHsv(in);
        Kyen::Vec3 rgbVec = hsvToRgb(vec);
        expectSameBits(rgb, {rgbVec.x, rgbVec.y, rgbVec.z});
        expectSameBits(rgb, rgbOf(hsvToRgb(rgba)));
        expectSameBits(rgb, rgbOf(hsvToRgb(in.x, in.y, in.z)));
        expectSameBits(rgb, rgbOf(hsvToRgb(in.x, in.y, in.z, 0.25f)));
        const float hsvArray[3] = {in.x, in.y, in.z};
        float rgbArray[3];
        hsvToRgb(hsvArray, rgbArray);
        expectSameBits(rgb, {rgbArray[0], rgbArray[1], rgbArray[2]});

        expectSameBits(hslFrom(in), rgbOf(rgbToHsl(rgba)));
        expectSameBits(rgbFromHsl(in), rgbOf(hslToRgb(rgba)));

        const Triple linear = {srgbToLinear(in.x), srgbToLinear(in.y), srgbToLinear(in.z)};
        Kyen::Vec3 linearVec = srgbToLinear(vec);
        expectSameBits(linear, {linearVec.x, linearVec.y, linearVec.z});
        expectSameBits(linear, rgbOf(srgbToLinear(rgba)));

        const Triple encoded = {linearToSrgb(in.x), linearToSrgb(in.y), linearToSrgb(in.z)};
        Kyen::Vec3 encodedVec = linearToSrgb(vec);
        expectSameBits(encoded, {encodedVec.x, encodedVec.y, encodedVec.z});
        expectSameBits(encoded, rgbOf(linearToSrgb(rgba)));
    }
}

// Alpha is compared by bits because the list holds a NaN with a payload, which never equals itself
// as a float, and -0.0, which equals 0.0. The values outside 0 to 1 would expose a clamp.
TEST(ColourSpace, AlphaIsCopiedUnchanged) {
    using Convert = std::function<Kyen::Rgba(Kyen::Rgba)>;
    // Lambdas are needed because the functions are overloaded, and a bare name would not tell
    // std::function which one to take.
    const std::vector<std::pair<const char*, Convert>> conversions = {
        {"rgbToHsv", [](Kyen::Rgba c) { return rgbToHsv(c); }},
        {"hsvToRgb", [](Kyen::Rgba c) { return hsvToRgb(c); }},
        {"hsvToRgb with alpha", [](Kyen::Rgba c) { return hsvToRgb(c.r, c.g, c.b, c.a); }},
        {"rgbToHsl", [](Kyen::Rgba c) { return rgbToHsl(c); }},
        {"hslToRgb", [](Kyen::Rgba c) { return hslToRgb(c); }},
        {"srgbToLinear", [](Kyen::Rgba c) { return srgbToLinear(c); }},
        {"linearToSrgb", [](Kyen::Rgba c) { return linearToSrgb(c); }},
        {"rgbToXyz", [](Kyen::Rgba c) { return rgbToXyz(c); }},
        {"xyzToRgb", [](Kyen::Rgba c) { return xyzToRgb(c); }},
        {"xyzToLab", [](Kyen::Rgba c) { return xyzToLab(c); }},
        {"labToXyz", [](Kyen::Rgba c) { return labToXyz(c); }},
    };
    const float alphas[] = {fromBits(0x7FC12345), -3.0f, 7.5f, -0.0f,
                            std::numeric_limits<float>::infinity()};
    for (const auto& [name, convert] : conversions) {
        for (float alpha : alphas) {
            EXPECT_EQ(bitsOf(alpha), bitsOf(convert({0.6f, 0.2f, 0.9f, alpha}).a)) << name;
        }
    }
    // Without an alpha argument the result is opaque.
    EXPECT_EQ(1.0f, hsvToRgb(0.3f, 0.5f, 0.5f).a);
}

TEST(ColourSpace, RoundTripsOverAGrid) {
    // The sector factor 5.9999 shifts hues by up to 1e-4, so HSV and HSL come back within 2e-4.
    for (int ri = 0; ri <= 8; ++ri) {
        for (int gi = 0; gi <= 8; ++gi) {
            for (int bi = 0; bi <= 8; ++bi) {
                // Eighths are exact in binary, so the 729 starting colours carry no rounding error
                // of their own.
                const Triple rgb = {ri / 8.0f, gi / 8.0f, bi / 8.0f};
                SCOPED_TRACE(testing::Message() << rgb.x << ", " << rgb.y << ", " << rgb.z);
                expectNear(rgb, rgbFromHsv(hsvFrom(rgb)), 2e-4f);
                expectNear(rgb, rgbFromHsl(hslFrom(rgb)), 2e-4f);

                const Kyen::Rgba xyz = rgbToXyz({rgb.x, rgb.y, rgb.z, 1});
                expectNear(rgb, rgbOf(xyzToRgb(xyz)), 1e-5f);
                // The Lab trip is compared with the XYZ colour it started from, so errors of the
                // RGB matrices stay out of its tolerance.
                expectNear(rgbOf(xyz), rgbOf(labToXyz(xyzToLab(xyz))), 1e-5f);
            }
        }
    }
}

} // namespace colour_space_test
