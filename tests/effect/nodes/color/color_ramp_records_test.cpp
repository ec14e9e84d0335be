// The records of the curve and gradient nodes: the point count as class data in both encodings,
// points made from it before the properties are read (whatever key made the node), the sorted
// list valid right after reading, point values clamped on read, and the version-0 gradient
// records of sRGB-encoded colours.

#include "color_func_test_support.h"

#include "effect/core/properties/enum_property.h"
#include "tests/effect/core/block_record_support.h"
#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace color_ramp_records_test {

using namespace ColorFuncTest;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;

namespace {

const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

// The record's fields before the class data: the empty name and the format version.
std::string header(Encoding encoding, std::uint16_t version) {
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(version);
    });
}

// The header, the point count, the mode and then fields.
std::string rampRecord(Encoding encoding, std::uint16_t version, std::uint8_t count,
                       std::int32_t mode, const std::function<void(Kyed::DemoWriter&)>& fields) {
    // The order matters: the count comes ahead of the mode and the other fields because the points
    // have to exist before their values can be read.
    return header(encoding, version) + recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
               writer.write(count);
               writer.write(mode);
               fields(writer);
           });
}

EnumProp& modeOf(Node& node) {
    return dynamic_cast<EnumProp&>(*node.staticProp(ColorRampNodeSlots::mode));
}

TEST(ColorRampRecords, ThePointCountFollowsTheHeaderInBothEncodings) {
    auto curve = makeFunc("colorfn.curve.4");
    const std::string text = nodeRecord(*curve, Encoding::Text);
    EXPECT_EQ(text.substr(0, header(Encoding::Text, 0).size() + 2),
              header(Encoding::Text, 0) + "4\n");
    const std::string binary = nodeRecord(*curve, Encoding::Binary);
    EXPECT_EQ(binary.substr(0, header(Encoding::Binary, 0).size() + 2),
              header(Encoding::Binary, 0) + std::string("\x01\x04", 2));
}

TEST(ColorRampRecords, EveryPlainKeyReadsThePointsItWasSavedWith) {
    for (Encoding encoding : encodings) {
        for (const char* key :
             {"colorfn.curve.4", "colorfn.gradient.6", "colorfn.gradient.hdr.3"}) {
            SCOPED_TRACE(std::string(key) + " " + encodingName(encoding));
            auto saved = makeFunc(key);
            modeOf(*saved).setValue(rampStep);
            for (std::uint32_t i = 0; i < saved->dynamicPropCount(); ++i) {
                // Neighbouring properties get different values, so one read into the wrong place
                // would show. In the 4-point curve the first point is property 4, where f = 0.25
                // makes it (0.25, 0.75).
                const float f = 0.05f * static_cast<float>(i + 1);
                setProp(*saved, i, {f, 1 - f, 0.5f, f});
            }
            const std::string record = nodeRecord(*saved, encoding);
            // typeKey gives the plain key, so this node starts without points; the assertion below
            // makes sure that the record, and not the key, supplies them.
            auto loaded = makeFunc(saved->typeKey());
            ASSERT_LT(loaded->dynamicPropCount(), saved->dynamicPropCount());
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_EQ(loaded->dynamicPropCount(), saved->dynamicPropCount());
            EXPECT_EQ(modeOf(*loaded).value(), rampStep);
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
            // The saved node was set by hand and needs the flag to take its values in; the loaded
            // one has to be ready from the reading alone.
            saved->setPropsChanged(true);
            for (float x : {0.0f, 0.1f, 0.2f, 0.35f, 1.0f})
                expectColour(loaded->apply({x, x, x, x}), saved->apply({x, x, x, x}));
        }
    }
}

TEST(ColorRampRecords, PointsOutOfOrderAreSortedRightAfterReading) {
    for (Encoding encoding : encodings) {
        SCOPED_TRACE(encodingName(encoding));
        auto saved = makeFunc("colorfn.curve.3");
        modeOf(*saved).setValue(rampLinear);
        setProp(*saved, ColorCurveNodeSlots::firstPoint + 0, {0.9f, 1});
        setProp(*saved, ColorCurveNodeSlots::firstPoint + 2, {0, 0});
        auto loaded = makeFunc("colorfn.curve");
        readNodeRecord(*loaded, nodeRecord(*saved, encoding), encoding, 1);
        // A clear flag means that reading has left nothing for apply to take in. The place 0.7 is
        // half way between the two points, so the level is (0.5 + 1) / 2 = 0.75.
        EXPECT_FALSE(loaded->propsChanged());
        // Between (0.5, 0.5) and (0.9, 1), without activation.
        EXPECT_FLOAT_EQ(loaded->apply({0.7f, 0, 0, 0}).r, 0.75f);
    }
}

TEST(ColorRampRecords, CountsKeepTheirLowByteAndBelowTwoMakeNoPoints) {
    // 260 in the text encoding is 4; 0 and 1 leave the curve with its switches alone.
    const auto switches = [](Kyed::DemoWriter& writer) {
        for (int k = 0; k < 4; ++k)
            writer.write(true);
    };
    // Makes a function that writes n points. It copies n and switches, since the parameter n is
    // gone by the time the record is written.
    const auto points = [&](int n) {
        return [=](Kyed::DemoWriter& writer) {
            switches(writer);
            // Two components per point, each stored as value, minimum and maximum: n = 4 makes
            // eight triples.
            for (int i = 0; i < 2 * n; ++i) {
                writer.write(0.5f);
                writer.write(0.0f);
                writer.write(1.0f);
            }
        };
    };
    auto wide = makeFunc("colorfn.curve");
    // The helper's count is 8 bits wide and cannot hold 260, so a record with 4 is made first and
    // its "4\n" swapped for "260\n". As 260 - 256 = 4, the four points that follow still match the
    // count, and four switches with four points make 8 properties.
    std::string record = rampRecord(Encoding::Text, 0, 4, rampSmooth, points(4));
    record.replace(header(Encoding::Text, 0).size(), 2, "260\n");
    readNodeRecord(*wide, record, Encoding::Text, 1);
    EXPECT_EQ(wide->dynamicPropCount(), 8u);

    for (Encoding encoding : encodings) {
        for (std::uint8_t count : {0, 1}) {
            SCOPED_TRACE(std::to_string(count) + " " + encodingName(encoding));
            // The node starts with five points, so reading a count of 0 or 1 has to take them away
            // and bring 9 properties down to 4.
            auto curve = makeFunc("colorfn.curve.5");
            readNodeRecord(*curve, rampRecord(encoding, 0, count, rampLinear, switches), encoding,
                           1);
            EXPECT_EQ(curve->dynamicPropCount(), 4u);
            // Without points the input comes back as it is: even the 2, beyond the end of a ramp,
            // is not held to 1.
            expectColour(curve->apply({0.3f, 0.6f, 2, 0.1f}), {0.3f, 0.6f, 2, 0.1f});
        }
    }
}

TEST(ColorRampRecords, CurvePointsReadOutsideTheSquareAreClampedIntoIt) {
    for (Encoding encoding : encodings) {
        SCOPED_TRACE(encodingName(encoding));
        auto curve = makeFunc("colorfn.curve");
        readNodeRecord(*curve,
                       rampRecord(encoding, 0, 2, rampLinear,
                                  [](Kyed::DemoWriter& writer) {
                                      for (int k = 0; k < 4; ++k)
                                          writer.write(true);
                                      // These are x and y of point 0, then of point 1: (1.5, -0.2)
                                      // is clamped to (1, 0) and (-1, 2) to (0, 1).
                                      for (float v : {1.5f, -0.2f, -1.0f, 2.0f}) {
                                          writer.write(v);
                                          writer.write(-5.0f); // bounds that are not kept
                                          writer.write(5.0f);
                                      }
                                  }),
                       encoding, 1);
        const auto& first = dynamic_cast<BoundedVectorPropBase<2>&>(
            *curve->dynamicProp(ColorCurveNodeSlots::firstPoint));
        EXPECT_EQ(first.value(), (std::array<float, 2>{1, 0}));
        EXPECT_EQ(first.maximum(0), 1.0f);
        const auto& second = dynamic_cast<BoundedVectorPropBase<2>&>(
            *curve->dynamicProp(ColorCurveNodeSlots::firstPoint + 1));
        // The properties stay in the record's order, with place 1 before place 0: sorting orders
        // the node's list and leaves the properties where they are.
        EXPECT_EQ(second.value(), (std::array<float, 2>{0, 1}));
    }
}

// A gradient record of the version with two points held as HSV: grey 0.5 at 0.5 and white at 1.
std::string greyRamp(Encoding encoding, std::uint16_t version, bool hdr) {
    return rampRecord(encoding, version, 2, rampLinear, [&](Kyed::DemoWriter& writer) {
        for (float v : {0.5f, 1.0f}) {
            // The leading 1 is the colour model, as colorModel() returns it. Hue, saturation,
            // value and alpha follow, so v serves both as the grey and as the place.
            writer.write(std::uint8_t(1));
            for (float component : {0.0f, 0.0f, v, v})
                writer.write(component);
        }
        // Energies follow after both colours, each as value, minimum and maximum; the condition
        // leaves them out for plain gradients.
        for (int i = 0; hdr && i < 2; ++i) {
            writer.write(1.0f);
            writer.write(-100.0f);
            writer.write(100.0f);
        }
    });
}

TEST(ColorRampRecords, VersionZeroGradientsHeldSrgbColours) {
    struct Case {
        const char* key;
        bool hdr;
        std::uint16_t version;
        // Decoding 0.5 from sRGB gives ((0.5 + 0.055) / 1.055)^2.4, about 0.2140. Version 0 alone
        // does not call for it: the HDR gradient of that version keeps its 0.5.
        float grey;
    };
    const Case cases[] = {{"colorfn.gradient", false, 0, 0.2140f},
                          {"colorfn.gradient", false, 1, 0.5f},
                          {"colorfn.gradient.hdr", true, 0, 0.5f}};
    for (Encoding encoding : encodings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key) + " version " + std::to_string(c.version) + " " +
                         encodingName(encoding));
            auto gradient = makeFunc(c.key);
            readNodeRecord(*gradient, greyRamp(encoding, c.version, c.hdr), encoding, 1);
            const auto& point = dynamic_cast<ColorAlphaPropBase&>(*gradient->dynamicProp(0));
            EXPECT_EQ(point.colorModel(), 1);
            // The alpha is a place and not a colour, so it has to stay 0.5. Decoded along with the
            // colour it would move the point to 0.214, and the apply below, at red 0.5, would no
            // longer land on it.
            expectColour(point.rgba(), {c.grey, c.grey, c.grey, 0.5f}, 1e-4f);
            expectColour(gradient->apply({0.5f, 0, 0, 0}), {c.grey, c.grey, c.grey, 1}, 1e-4f);
        }
    }
}

TEST(ColorRampRecords, AMissingCountIsAStreamError) {
    for (Encoding encoding : encodings) {
        for (const char* key : {"colorfn.curve", "colorfn.gradient", "colorfn.gradient.hdr"}) {
            SCOPED_TRACE(std::string(key) + " " + encodingName(encoding));
            auto node = makeFunc(key);
            try {
                readNodeRecord(*node, header(encoding, 0), encoding, 1);
                // Reached only if reading did not throw. An exception outside std::runtime_error
                // passes the handler by and fails the test through the framework.
                ADD_FAILURE() << "a record without its count read";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "stream error");
            }
        }
    }
}

} // namespace

} // namespace color_ramp_records_test
