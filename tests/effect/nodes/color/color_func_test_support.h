#pragma once
// Test support for the colour-function nodes: every key with its registration function, a graph
// that owns the nodes it makes and connects them, property values set by index whatever the
// property's kind, and colours compared channel by channel with NaN equal to NaN.

#include "effect/core/graph/node.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_vector_property.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/properties/vector_property_interface.h"
#include "effect/core/streams/color_func_source.h"
#include "effect/nodes/color/color_arithmetic_nodes.h"
#include "effect/nodes/color/color_balance_nodes.h"
#include "effect/nodes/color/color_constant_nodes.h"
#include "effect/nodes/color/color_curve_node.h"
#include "effect/nodes/color/color_gradient_nodes.h"
#include "effect/nodes/color/color_invert_node.h"
#include "effect/nodes/color/color_mix_nodes.h"
#include "effect/nodes/color/color_range_nodes.h"
#include "effect/nodes/color/color_select_nodes.h"
#include "effect/nodes/color/color_space_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ColorFuncTest {

using namespace Kyed::Effect;

// The colour-function registration functions, in the order the node registry calls them.
inline void registerColorFunctionNodes(NodeRegistry& registry) {
    for (auto registerNodes : {registerHsvConversionNodes,     registerColorMultiplySingleNode,
                               registerColorMultiplyMultiNode, registerColorAddSingleNode,
                               registerColorAddMultiNode,      registerColorInvertNode,
                               registerColorClampSingleNode,   registerColorClampMultiNode,
                               registerColorExposeNode,        registerColorPowerNode,
                               registerColorSqueezeNodes,      registerColorBlendSingleNode,
                               registerColorBlendMultiNode,    registerColorCurveNodes,
                               registerHslConversionNodes,     registerColorSelectSingleNode,
                               registerColorSelectMultiNode,   registerColorConstantNodes,
                               registerColorMultiplyInputNode, registerColorAddInputNode,
                               registerXyzConversionNodes,     registerLabConversionNodes,
                               registerColorBalanceNodes,      registerColorGradientNodes,
                               registerColorGradientHdrNodes,  registerColorLerpNode})
        registerNodes(registry);
}

// The keys of a family with a node per point count: the plain key, then the key for 2 to 9
// points.
inline std::vector<std::string> pointCountKeys(const std::string& plain) {
    std::vector<std::string> keys = {plain};
    for (int n = 2; n <= 9; ++n)
        keys.push_back(plain + "." + std::to_string(n));
    return keys;
}

// Every key, in registration order.
inline const std::vector<std::string>& colorFunctionKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all = {
            "colorfn.hsv",       "colorfn.hsv.rgb", "colorfn.mul.1",   "colorfn.mul.4",
            "colorfn.add.1",     "colorfn.add.4",   "colorfn.invert",  "colorfn.clamp.1",
            "colorfn.clamp.4",   "colorfn.expose",  "colorfn.pow",     "colorfn.squeeze",
            "colorfn.squeeze.s", "colorfn.blend.1", "colorfn.blend.4",
        };
        const auto append = [&all](const std::vector<std::string>& more) {
            all.insert(all.end(), more.begin(), more.end());
        };
        append(pointCountKeys("colorfn.curve"));
        append({"colorfn.hsl", "colorfn.hsl.rgb", "colorfn.select.1", "colorfn.select.m",
                "colorfn.const", "colorfn.const.4", "colorfn.const.1", "colorfn.mul.in",
                "colorfn.add.in", "colorfn.xyz", "colorfn.xyz.rgb", "colorfn.xyz.lab",
                "colorfn.lab.xyz", "colorfn.rgb.lab", "colorfn.lab.rgb", "colorfn.balance",
                "colorfn.balance.2", "colorfn.balance.3", "colorfn.balance.4"});
        append(pointCountKeys("colorfn.gradient"));
        append(pointCountKeys("colorfn.gradient.hdr"));
        append({"colorfn.lerp"});
        return all;
    }();
    return keys;
}

// A new colour-function node of the key, or null.
inline std::unique_ptr<ColorFuncSource> makeFunc(const std::string& key) {
    NodeRegistry registry;
    registerColorFunctionNodes(registry);
    std::unique_ptr<Node> node = registry.create(key);
    auto* func = dynamic_cast<ColorFuncSource*>(node.get());
    if (func == nullptr)
        return nullptr;
    node.release();
    return std::unique_ptr<ColorFuncSource>(func);
}

// Sets property i of node from values: one value for a float, bool (non-zero is on) or int
// property, one per component for a vector (the first ones, for a vector of fewer) or colour.
inline void setProp(Node& node, std::uint32_t i, const std::vector<float>& values) {
    DynamicProperty* prop = node.dynamicProp(i);
    if (auto* p = dynamic_cast<FloatPropBase*>(prop)) {
        p->setValue(values.at(0));
    } else if (auto* p = dynamic_cast<BoundedFloatPropBase*>(prop)) {
        p->setValue(values.at(0));
    } else if (auto* p = dynamic_cast<BoolPropBase*>(prop)) {
        p->setValue(values.at(0) != 0);
    } else if (auto* p = dynamic_cast<IntPropBase*>(prop)) {
        p->setValue(static_cast<std::int32_t>(values.at(0)));
    } else if (auto* p = dynamic_cast<VectorPropInterface*>(prop)) {
        for (std::uint32_t k = 0; k < p->componentCount(); ++k)
            p->setComponent(k, values.at(k));
    } else if (auto* p = dynamic_cast<ColorAlphaPropBase*>(prop)) {
        p->setColor({values.at(0), values.at(1), values.at(2), values.at(3)});
    } else {
        ADD_FAILURE() << node.typeKey() << ": property " << i << " of an unknown kind";
    }
}

// Nodes made by key and owned until the graph goes; connections by input and sink index.
class Graph {
public:
    ColorFuncSource* make(const std::string& key) {
        nodes_.push_back(makeFunc(key));
        EXPECT_NE(nodes_.back(), nullptr) << key;
        return nodes_.back().get();
    }

    // A "colorfn.const.4" node giving c.
    ColorFuncSource* constant(const Kyen::Rgba& c) {
        ColorFuncSource* node = make("colorfn.const.4");
        setProp(*node, 0, {c.r, c.g, c.b, c.a});
        return node;
    }

    // Connects source to sink `sink` of the parent's input, adding sinks up to it first.
    static void connect(Node* parent, std::uint32_t input, std::uint32_t sink, Node* source) {
        Input* in = parent->input(input);
        while (in->sinkCount() <= sink)
            ASSERT_TRUE(in->addSink()) << parent->typeKey();
        ASSERT_TRUE(source->connect(in->sink(sink))) << parent->typeKey();
    }

private:
    std::vector<std::unique_ptr<ColorFuncSource>> nodes_;
};

// Equal channels, NaN matching NaN; others within tolerance.
inline void expectColour(const Kyen::Rgba& actual, const Kyen::Rgba& expected,
                         float tolerance = 1e-6f) {
    const float a[4] = {actual.r, actual.g, actual.b, actual.a};
    const float e[4] = {expected.r, expected.g, expected.b, expected.a};
    for (int k = 0; k < 4; ++k) {
        if (std::isnan(e[k])) {
            EXPECT_TRUE(std::isnan(a[k])) << "channel " << k << " is " << a[k] << ", not NaN";
        } else if (a[k] != e[k]) { // infinities only match exactly
            EXPECT_NEAR(a[k], e[k], tolerance) << "channel " << k;
        }
    }
}

} // namespace ColorFuncTest
