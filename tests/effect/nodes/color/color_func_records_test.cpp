// The records of the colour-function nodes: every key saved and loaded in both encodings (format
// version 0, the properties in order, no class data), bounded blend weights clamped on read, the
// lerp factor kept unclamped, and cut records.

#include "color_func_test_support.h"

#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/vector_property_interface.h"
#include "tests/effect/core/block_record_support.h"
#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace color_func_records_test {

using namespace ColorFuncTest;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;

namespace {

// Each test below runs its records through both, so a property must read back the same way from
// text and from bytes.
const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

// Every property moved off its initial value: floats and vectors to values of their own (inside
// [0, 1], so bounded ones keep them), bools flipped, ints to 5 + i.
void changeEveryProp(Node& node) {
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i) {
        DynamicProperty* prop = node.dynamicProp(i);
        // Property 0 gets 0.125, property 1 gets 0.25, and property 7 reaches 1. These are
        // multiples of 1/8, which a float holds exactly, so saving as text loses no digits.
        const float f = 0.125f * static_cast<float>(i + 1);
        // Flags are flipped from their current value instead of going through setProp, because a
        // fixed value could equal the initial one and leave the property unchanged.
        if (auto* flag = dynamic_cast<BoolPropBase*>(prop))
            flag->setValue(!flag->value());
        else if (dynamic_cast<IntPropBase*>(prop) != nullptr)
            setProp(node, i, {5.0f + static_cast<float>(i)});
        else if (dynamic_cast<VectorPropInterface*>(prop) != nullptr ||
                 dynamic_cast<AbstractColorProp*>(prop) != nullptr)
            setProp(node, i, {f, 0.5f, 0.25f, 0.75f});
        else
            setProp(node, i, {f});
    }
}

TEST(ColorFuncRecords, EveryKeyLoadsWhatItSaved) {
    const Kyen::Rgba given{0.2f, 0.4f, 0.6f, 0.8f};
    for (Encoding encoding : encodings) {
        for (const std::string& key : colorFunctionKeys()) {
            SCOPED_TRACE(key + " " + encodingName(encoding));
            auto saved = makeFunc(key);
            changeEveryProp(*saved);
            saved->setName("chain link");
            const std::string record = nodeRecord(*saved, encoding);
            // Guards the rest of the test: if the changed node saved the same record as a new one,
            // a load that did nothing would pass. The new name makes the records differ even for
            // keys without properties.
            EXPECT_NE(record, nodeRecord(*makeFunc(key), encoding));

            auto loaded = makeFunc(key);
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_STREQ(loaded->name(), "chain link");
            // Saving the loaded node again must reproduce the record exactly. This catches a
            // property that was read wrongly but has no effect on the one colour tried below.
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
            expectColour(loaded->apply(given), saved->apply(given));
        }
    }
}

// A record of the empty name, format version 0 and then fields.
std::string recordWith(Encoding encoding, const std::function<void(Kyed::DemoWriter&)>& fields) {
    // Builds a record by hand, so that it can hold values a node would not save itself. The
    // callback must write the fields in the order the node reads them.
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        // The cast selects a 16-bit write; a plain 0 would be an int.
        writer.write(std::uint16_t(0));
        fields(writer);
    });
}

TEST(ColorFuncRecords, BlendWeightsAreClampedOnRead) {
    for (Encoding encoding : encodings) {
        SCOPED_TRACE(encodingName(encoding));
        // Stored weights 1.5, -0.2, 0.5, 1 with stored bounds that are not kept.
        auto multi = makeFunc("colorfn.blend.4");
        readNodeRecord(*multi,
                       recordWith(encoding,
                                  [](Kyed::DemoWriter& writer) {
                                      // Each component is stored as value, minimum and maximum, so
                                      // the four weights take twelve floats.
                                      for (float w : {1.5f, -0.2f, 0.5f, 1.0f}) {
                                          writer.write(w);
                                          writer.write(-5.0f);
                                          writer.write(5.0f);
                                      }
                                  }),
                       encoding, 1);
        // Casting to a reference throws if the property is of another type, so the test fails here
        // instead of going on with a null pointer.
        const auto& weight = dynamic_cast<BoundedVectorPropBase<4>&>(*multi->dynamicProp(0));
        EXPECT_EQ(weight.value(), (std::array<float, 4>{1, 0, 0.5f, 1}));
        // The record gave -5 and 5 as bounds. Had they been taken over, 1.5 and -0.2 would have
        // passed unclamped.
        EXPECT_EQ(weight.minimum(0), 0.0f);
        EXPECT_EQ(weight.maximum(3), 1.0f);

        for (float stored : {1.5f, -0.2f}) {
            auto single = makeFunc("colorfn.blend.1");
            readNodeRecord(*single,
                           recordWith(encoding,
                                      [&](Kyed::DemoWriter& writer) {
                                          writer.write(stored);
                                          writer.write(-5.0f);
                                          writer.write(5.0f);
                                          // The four channel switches follow the weight, one byte
                                          // each, completing the five properties of this key.
                                          for (int k = 0; k < 4; ++k)
                                              writer.write(std::uint8_t(1));
                                      }),
                           encoding, 1);
            EXPECT_EQ(dynamic_cast<BoundedFloatPropBase&>(*single->dynamicProp(0)).value(),
                      stored > 1 ? 1.0f : 0.0f);
        }
    }
}

TEST(ColorFuncRecords, TheLerpFactorIsStoredUnclampedAndUsedClamped) {
    for (Encoding encoding : encodings) {
        SCOPED_TRACE(encodingName(encoding));
        auto lerp = makeFunc("colorfn.lerp");
        readNodeRecord(*lerp,
                       recordWith(encoding,
                                  [](Kyed::DemoWriter& writer) {
                                      writer.write(2.0f);
                                      writer.write(-100.0f);
                                      writer.write(100.0f);
                                  }),
                       encoding, 1);
        // The property itself keeps 2, so saving the node again would not lose the stored factor.
        EXPECT_EQ(dynamic_cast<FloatPropBase&>(*lerp->dynamicProp(0)).value(), 2.0f);
        Graph graph;
        Graph::connect(lerp.get(), 0, 0, graph.constant({0, 0, 0, 0}));
        Graph::connect(lerp.get(), 0, 1, graph.constant({1, 1, 1, 1}));
        // With the factor limited to 1 the result is the second constant. An unlimited factor
        // would give 0 + 2 * (1 - 0) = 2 in each channel.
        expectColour(lerp->apply({0.5f, 0.5f, 0.5f, 0.5f}), {1, 1, 1, 1});
    }
}

TEST(ColorFuncRecords, ACutRecordIsAStreamError) {
    for (Encoding encoding : encodings) {
        for (const std::string& key : colorFunctionKeys()) {
            SCOPED_TRACE(key + " " + encodingName(encoding));
            auto node = makeFunc(key);
            // A record without properties has no property field at its end to cut, so keys such as
            // "colorfn.add.in" are passed over.
            if (node->dynamicPropCount() == 0)
                continue;
            const std::string record = nodeRecord(*node, encoding);
            // Without its last field: a text field ends in a line break, a binary one is cut by a
            // byte.
            const std::size_t keep = encoding == Encoding::Text
                                         ? record.rfind('\n', record.size() - 2) + 1
                                         : record.size() - 1;
            auto loaded = makeFunc(key);
            try {
                readNodeRecord(*loaded, record.substr(0, keep), encoding, 1);
                // Reached only when the read returns normally, which would mean the missing field
                // went unnoticed.
                ADD_FAILURE() << "the cut record read";
            } catch (const std::runtime_error& error) {
                // The exact message is checked, so a runtime_error raised for some other reason
                // does not count as the expected failure.
                EXPECT_STREQ(error.what(), "stream error");
            }
        }
    }
}

} // namespace

} // namespace color_func_records_test
