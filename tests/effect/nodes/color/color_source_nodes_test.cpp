// The colour source nodes: what each key makes, the colours of new nodes, the conversion into the
// working colour space with and without sRGB textures, and the hue's full turn.

#include "color_test_support.h"

#include "effect/core/properties/abstract_color_property.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace color_source_nodes_test {

using namespace ColorTest;

namespace {

struct Shape {
    const char* key;
    const char* label;
    std::uint32_t propCount;
    std::uint16_t formatVersion;
    // Compared without tolerance in both colour spaces, which works because sRGB encoding leaves 0
    // and 1 as they are.
    Kyen::Rgba initialColour;
};

// "rgba" and "hsva", whose alpha is a property of its own, start transparent; the rest start
// opaque, "color.a" among them.
const Shape shapes[] = {
    {"color", "color", 1, 0, {0, 0, 0, 1}}, {"color.a", "color", 1, 0, {0, 0, 0, 1}},
    {"rgb", "rgb", 3, 0, {0, 0, 0, 1}},     {"rgba", "rgba", 4, 0, {0, 0, 0, 0}},
    {"hsv", "hsv", 3, 1, {0, 0, 0, 1}},     {"hsva", "hsva", 4, 1, {0, 0, 0, 0}},
};

TEST(ColorSourceNodes, RegistersTheSixKeysOutsideTheCategoryTree) {
    NodeRegistry registry;
    registerColorSourceNodes(registry);
    // The size together with the lookups below shows that exactly these keys are registered.
    EXPECT_EQ(registry.size(), std::size(shapes));
    EXPECT_TRUE(registry.categories().empty());
    for (const Shape& shape : shapes)
        EXPECT_TRUE(registry.contains(shape.key)) << shape.key;
}

TEST(ColorSourceNodes, EachKeyMakesItsClassWithItsInitialColour) {
    for (bool srgbTextures : {true, false}) {
        // A named local, so that the override stands while the node is made and its colour is
        // read, and a fresh one is set up for the other setting.
        Ky::GlFeatureOverride pose(driver(srgbTextures));
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(shape.key) + (srgbTextures ? " linear" : " sRGB"));
            auto node = makeSource(shape.key);
            ASSERT_NE(node, nullptr);
            EXPECT_STREQ(node->typeKey(), shape.key);
            EXPECT_STREQ(node->label(), shape.label);
            // A node without a name of its own is named by its label: "color.a" too.
            EXPECT_STREQ(node->name(), shape.label);
            EXPECT_EQ(node->streamType(), streamTypeOf<StreamType_color>());
            EXPECT_EQ(node->inputCount(), 0u);
            EXPECT_EQ(node->staticPropCount(), 0u);
            EXPECT_EQ(node->input(0), nullptr);
            EXPECT_EQ(node->staticProp(0), nullptr);
            EXPECT_EQ(node->dynamicPropCount(), shape.propCount);
            for (std::uint32_t i = 0; i < shape.propCount; ++i)
                EXPECT_STREQ(node->dynamicProp(i)->name(), "") << i;
            EXPECT_EQ(node->formatVersion(), shape.formatVersion);
            expectColour(node->color(), shape.initialColour, 0);
        }
    }
}

TEST(ColorSourceNodes, TheColourPropertiesAreHeldAsHsv) {
    for (const char* key : {"color", "color.a"}) {
        auto node = makeSource(key);
        auto* colour = dynamic_cast<AbstractColorProp*>(node->dynamicProp(0));
        ASSERT_NE(colour, nullptr) << key;
        EXPECT_EQ(colour->colorModel(), 1) << key;
        // The two keys share their label and their colour model; the alpha is what sets them
        // apart.
        EXPECT_EQ(colour->hasAlpha(), std::strcmp(key, "color.a") == 0) << key;
    }
}

struct Conversion {
    const char* key;
    // One value per dynamic property, except for "color" and "color.a", where the values are the
    // channels of their single property.
    std::vector<float> values;
    bool srgbTextures;
    Kyen::Rgba expected;
};

// linearToSrgb (0.5) = 1.055 × 0.5^0.41666 − 0.055.
constexpr float encodedHalf = 0.7354f;

// HSV is turned into RGB first and encoded after that: hue 0, saturation 1 and value 0.5 make red
// 0.5, which becomes 0.7354 without sRGB textures, while green and blue stay 0. Hue counts in
// turns, so 1/3 is green.
const Conversion conversions[] = {
    {"rgb", {0.5f, 0.5f, 0.5f}, true, {0.5f, 0.5f, 0.5f, 1}},
    {"rgb", {0.5f, 0.5f, 0.5f}, false, {encodedHalf, encodedHalf, encodedHalf, 1}},
    {"rgb", {1, 0, 0.5f}, false, {1, 0, encodedHalf, 1}},
    {"rgba", {0.5f, 0.25f, 1, 0.5f}, true, {0.5f, 0.25f, 1, 0.5f}},
    // The alpha is never encoded.
    {"rgba", {0.5f, 0.5f, 0.5f, 0.5f}, false, {encodedHalf, encodedHalf, encodedHalf, 0.5f}},
    {"hsv", {0, 0, 0.5f}, false, {encodedHalf, encodedHalf, encodedHalf, 1}},
    {"hsv", {1.0f / 3.0f, 1, 1}, true, {0, 1, 0, 1}},
    {"hsva", {0, 1, 0.5f, 0.25f}, true, {0.5f, 0, 0, 0.25f}},
    {"hsva", {0, 1, 0.5f, 0.25f}, false, {encodedHalf, 0, 0, 0.25f}},
    {"color", {0.5f, 0.5f, 0.5f}, true, {0.5f, 0.5f, 0.5f, 1}},
    {"color", {0.5f, 0.5f, 0.5f}, false, {encodedHalf, encodedHalf, encodedHalf, 1}},
    // "color" has no alpha of its own: an alpha given to it is dropped.
    {"color", {0, 1, 0, 0.25f}, true, {0, 1, 0, 1}},
    {"color.a", {0.5f, 0.5f, 0.5f, 0.25f}, false, {encodedHalf, encodedHalf, encodedHalf, 0.25f}},
    {"color.a", {1, 0, 0, 0.75f}, true, {1, 0, 0, 0.75f}},
};

TEST(ColorSourceNodes, ColoursAreHandedOutInTheWorkingColourSpace) {
    for (const Conversion& c : conversions) {
        SCOPED_TRACE(std::string(c.key) + (c.srgbTextures ? " linear" : " sRGB"));
        Ky::GlFeatureOverride pose(driver(c.srgbTextures));
        auto node = makeSource(c.key);
        setValues(*node, c.values);
        expectColour(node->color(), c.expected);
    }
}

TEST(ColorSourceNodes, TheChannelsAreKeptWithinZeroAndOne) {
    Ky::GlFeatureOverride pose(driver(true));
    auto node = makeSource("rgba");
    // -1 becomes 0, 2 and 7 become 1, and 0.5 stays. With sRGB textures on, no encoding follows,
    // so the result can be compared exactly.
    setValues(*node, {-1, 2, 0.5f, 7});
    expectColour(node->color(), {0, 1, 0.5f, 1}, 0);
}

TEST(ColorSourceNodes, AHueOfOneIsAFullTurn) {
    Ky::GlFeatureOverride pose(driver(true));
    for (const char* key : {"hsv", "hsva"}) {
        SCOPED_TRACE(key);
        auto node = makeSource(key);
        std::vector<float> values{1, 1, 1};
        // A new "hsva" node has alpha 0, so its fourth value has to be set for both keys to share
        // the expected opaque red.
        if (node->dynamicPropCount() == 4)
            values.push_back(1); // opaque
        setValues(*node, values);
        expectColour(node->color(), {1, 0, 0, 1});
        // Only the hue changes, from the end of the turn to its start, and the red must stay the
        // same. A hue of 1 that fell outside the range of sectors would show in the first
        // comparison.
        values[0] = 0;
        setValues(*node, values);
        expectColour(node->color(), {1, 0, 0, 1});
    }
}

TEST(ColorSourceNodes, AStoredNameReplacesTheLabel) {
    auto node = makeSource("color.a");
    node->setName("");
    EXPECT_STREQ(node->name(), "color");
    node->setName("sky");
    EXPECT_STREQ(node->name(), "sky");
    // A null name changes nothing: the name stored before it stays.
    node->setName(nullptr);
    EXPECT_STREQ(node->name(), "sky");
}

} // namespace

} // namespace color_source_nodes_test
