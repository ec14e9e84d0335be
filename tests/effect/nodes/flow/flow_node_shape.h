#pragma once
// The kinds of a flow node family and the shape that a new node of one input shows: its class,
// keys and label, its stream, its record version, its one unnamed input and its unnamed dynamic
// properties.

#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/static_property.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/stream_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace FlowTest {

using namespace Kyed::Effect;

// A key of a family: the class it makes and the key that class is saved under.
struct FlowKind {
    const char* key;
    const char* typeKey;
    const std::type_info& type;
    StreamType stream;
    std::uint16_t formatVersion = 0;
};

// What every kind of a family shares.
struct FlowNodeShape {
    const char* label;
    std::uint32_t dynamicProps;
    std::uint8_t minSinks;
    std::uint8_t maxSinks; // 0: no limit
    std::uint32_t sinks;   // held when new
};

// The first kind of the stream, or null.
inline const FlowKind* kindOf(const std::vector<FlowKind>& kinds, StreamType stream) {
    for (const FlowKind& kind : kinds) {
        if (kind.stream == stream)
            return &kind;
    }
    return nullptr;
}

// A node made by a kind's key: of its class, saved under its type key, of its stream, shaped as
// shape says.
inline void expectFlowNode(Node& node, const FlowKind& kind, const FlowNodeShape& shape) {
    EXPECT_EQ(std::type_index(typeid(node)), std::type_index(kind.type));
    EXPECT_STREQ(node.typeKey(), kind.typeKey);
    EXPECT_STREQ(node.label(), shape.label);
    EXPECT_STREQ(node.name(), shape.label);
    EXPECT_EQ(node.streamType(), kind.stream);
    EXPECT_EQ(node.formatVersion(), kind.formatVersion);
    EXPECT_EQ(node.staticPropCount(), 0u);
    ASSERT_EQ(node.dynamicPropCount(), shape.dynamicProps);
    for (std::uint32_t i = 0; i < shape.dynamicProps; ++i)
        EXPECT_STREQ(node.dynamicProp(i)->name(), "");
    ASSERT_EQ(node.inputCount(), 1u);
    const Input& input = *node.input(0);
    EXPECT_STREQ(input.name(), "");
    EXPECT_EQ(input.streamType(), kind.stream);
    EXPECT_EQ(input.minSinks(), shape.minSinks);
    EXPECT_EQ(input.maxSinks(), shape.maxSinks);
    ASSERT_EQ(input.sinkCount(), shape.sinks);
    for (std::uint32_t i = 0; i < shape.sinks; ++i)
        EXPECT_EQ(input.sink(i)->source(), nullptr);
}

// registerNodes registers the kinds' keys alone, in their order, listed in no category; each key
// makes a node as expectFlowNode says, which check (when given) then looks at further.
inline void expectRegisteredKinds(void (*registerNodes)(NodeRegistry&),
                                  const std::vector<FlowKind>& kinds, const FlowNodeShape& shape,
                                  const std::function<void(Node&)>& check = {}) {
    NodeRegistry registry;
    registerNodes(registry);
    std::vector<std::string> keys;
    for (const FlowKind& kind : kinds)
        keys.push_back(kind.key);
    EXPECT_EQ(registry.keys(), keys);
    EXPECT_TRUE(registry.categories().empty());
    for (const FlowKind& kind : kinds) {
        SCOPED_TRACE(kind.key);
        const auto node = registry.create(kind.key);
        ASSERT_NE(node, nullptr);
        expectFlowNode(*node, kind, shape);
        if (check)
            check(*node);
    }
}

} // namespace FlowTest
