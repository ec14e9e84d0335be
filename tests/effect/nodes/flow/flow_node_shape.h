#pragma once
// The shape that a new flow node of one input shows: its class, keys and label, its stream, its
// record version, its one unnamed input and its unnamed dynamic properties.

#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"
#include "effect/core/properties/static_property.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/stream_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <typeindex>
#include <typeinfo>

namespace FlowTest {

using namespace Kyed::Effect;

struct FlowNodeShape {
    const char* label;
    std::uint16_t formatVersion;
    std::uint32_t dynamicProps;
    std::uint8_t minSinks;
    std::uint8_t maxSinks; // 0: no limit
    std::uint32_t sinks;   // held when new
};

// A node made by key: of the class, saved under typeKey, of the stream, shaped as shape says.
inline void expectFlowNode(Node& node, const std::type_info& type, const char* typeKey,
                           StreamType stream, const FlowNodeShape& shape) {
    EXPECT_EQ(std::type_index(typeid(node)), std::type_index(type));
    EXPECT_STREQ(node.typeKey(), typeKey);
    EXPECT_STREQ(node.label(), shape.label);
    EXPECT_STREQ(node.name(), shape.label);
    EXPECT_EQ(node.streamType(), stream);
    EXPECT_EQ(node.formatVersion(), shape.formatVersion);
    EXPECT_EQ(node.staticPropCount(), 0u);
    ASSERT_EQ(node.dynamicPropCount(), shape.dynamicProps);
    for (std::uint32_t i = 0; i < shape.dynamicProps; ++i)
        EXPECT_STREQ(node.dynamicProp(i)->name(), "");
    ASSERT_EQ(node.inputCount(), 1u);
    const Input& input = *node.input(0);
    EXPECT_STREQ(input.name(), "");
    EXPECT_EQ(input.streamType(), stream);
    EXPECT_EQ(input.minSinks(), shape.minSinks);
    EXPECT_EQ(input.maxSinks(), shape.maxSinks);
    ASSERT_EQ(input.sinkCount(), shape.sinks);
    for (std::uint32_t i = 0; i < shape.sinks; ++i)
        EXPECT_EQ(input.sink(i)->source(), nullptr);
}

} // namespace FlowTest
