#pragma once
// Test support for the colour nodes: a posed driver with or without sRGB textures, nodes made
// through the registration function, and access to their properties by index.

#include "effect/core/graph/node.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/streams/color_source.h"
#include "effect/nodes/color/color_source_nodes.h"
#include "gfx/binding/gl_features.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ColorTest {

using namespace Kyed::Effect;

// An OpenGL 2.1 driver that offers sRGB textures (through GL_EXT_framebuffer_object) or not.
inline Ky::GlStrings driver(bool srgbTextures) {
    Ky::GlStrings strings;
    strings.version = "2.1";
    strings.vendor = "Vendor";
    strings.extensions = srgbTextures ? "GL_EXT_texture_sRGB GL_EXT_framebuffer_object" : "";
    return strings;
}

// A new colour source node of the key.
inline std::unique_ptr<ColorSource> makeSource(const std::string& key) {
    NodeRegistry registry;
    registerColorSourceNodes(registry);
    std::unique_ptr<Node> node = registry.create(key);
    auto* source = dynamic_cast<ColorSource*>(node.get());
    if (source == nullptr)
        return nullptr;
    node.release();
    return std::unique_ptr<ColorSource>(source);
}

// Sets a node's values: the channels of a node of float properties in property order, or the
// RGBA of a node with one colour property (a missing alpha is 1).
inline void setValues(Node& node, const std::vector<float>& values) {
    if (auto* colour = dynamic_cast<AbstractColorProp*>(node.dynamicProp(0))) {
        colour->setRgba(
            {values.at(0), values.at(1), values.at(2), values.size() > 3 ? values[3] : 1.0f});
        return;
    }
    ASSERT_EQ(values.size(), node.dynamicPropCount());
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto* channel = dynamic_cast<BoundedFloatPropBase*>(node.dynamicProp(std::uint32_t(i)));
        ASSERT_NE(channel, nullptr) << i;
        channel->setValue(values[i]);
    }
}

inline float floatProp(Node& node, std::uint32_t i) {
    return dynamic_cast<BoundedFloatPropBase&>(*node.dynamicProp(i)).value();
}

inline void expectColour(const Kyen::Rgba& actual, const Kyen::Rgba& expected,
                         float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

} // namespace ColorTest
