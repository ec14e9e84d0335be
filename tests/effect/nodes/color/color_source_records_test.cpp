// The records of the colour source nodes: every key saved and loaded in both encodings, the
// version-0 records of "hsv" and "hsva" (hue in degrees, no alpha), and damaged records.

#include "color_test_support.h"

#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace color_source_records_test {

using namespace ColorTest;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;

namespace {

// Saves colour source nodes in the text and binary encodings, loads the records into fresh nodes
// of the same key and compares names, colours and properties. One table of sample values drives
// the round trip, the format version check and part of the cut-record test. Older records are
// built by hand through a writer, because a node now saves "hsv" and "hsva" only as version 1. A
// load that must fail goes through a helper that turns the exception into its text, so success and
// failure can both be compared as strings.
struct Sample {
    const char* key;
    std::vector<float> values;
};

// All values are exact binary fractions, so they can be compared without a tolerance after a round
// trip. Within a row they differ from each other, so two swapped channels would show.
const Sample samples[] = {
    {"color", {0.25f, 0.5f, 0.75f}}, {"color.a", {0.25f, 0.5f, 0.75f, 0.125f}},
    {"rgb", {0.25f, 0.5f, 0.75f}},   {"rgba", {0.25f, 0.5f, 0.75f, 0.125f}},
    {"hsv", {0.5f, 0.25f, 0.75f}},   {"hsva", {0.5f, 0.25f, 0.75f, 0.125f}},
};

TEST(ColorSourceRecords, EveryKeyLoadsWhatItSaved) {
    Ky::GlFeatureOverride pose(driver(true));
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        for (const Sample& sample : samples) {
            SCOPED_TRACE(std::string(sample.key) + " " + encodingName(encoding));
            auto saved = makeSource(sample.key);
            setValues(*saved, sample.values);
            // Only the saved node is given this name; the loaded one can get it from nowhere but
            // the record.
            saved->setName("tint");
            const std::string record = nodeRecord(*saved, encoding);

            auto loaded = makeSource(sample.key);
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_STREQ(loaded->name(), "tint");
            // Tolerance 0 asks for exactly equal channels, in the text encoding as well.
            expectColour(loaded->color(), saved->color(), 0);
            // Saving the loaded node again must give the same record, which also covers what the
            // name and the colour don't show.
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
        }
    }
}

TEST(ColorSourceRecords, OnlyHsvRecordsCarryFormatVersionOne) {
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        for (const Sample& sample : samples) {
            // Of the sample keys only "hsv" and "hsva" begin with 'h': "hsva" expects version 1,
            // "rgba" version 0.
            const bool hsv = sample.key[0] == 'h';
            // The empty name, then the format version.
            const std::string header = recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
                writer.writeString("");
                // The conditional yields an int; the cast makes the writer store the version as 16
                // bits.
                writer.write(std::uint16_t(hsv ? 1 : 0));
            });
            const std::string record = nodeRecord(*makeSource(sample.key), encoding);
            // Only the start of the record is compared, so the values behind the header play no
            // part.
            EXPECT_EQ(record.substr(0, header.size()), header)
                << sample.key << " " << encodingName(encoding);
        }
    }
}

// A version-0 record: the hue in degrees and the saturation and value, each as value, minimum,
// maximum; "hsva" stored no alpha.
std::string degreesRecord(Encoding encoding, float hueDegrees, float saturation, float value) {
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(std::uint16_t(0));
        // Three triples, nine floats: for 180, 1, 1 they are 180, 0, 360, then 1, 0, 1, then 1, 0,
        // 1.
        for (float f : {hueDegrees, 0.0f, 360.0f, saturation, 0.0f, 1.0f, value, 0.0f, 1.0f})
            writer.write(f);
    });
}

// A stored hue in degrees and the hue property expected after loading, as a fraction of a turn.
struct DegreesCase {
    float degrees;
    float hue;
};

// Degrees are divided by 360, so 90 gives 0.25. Hues out of range are clamped, not wrapped: 400
// gives 1 rather than 0.111, and -30 gives 0 rather than 0.917. A full 360 stays 1 and doesn't
// fall back to 0.
const DegreesCase degreesCases[] = {
    {180, 0.5f}, {90, 0.25f}, {400, 1}, {-30, 0}, {360, 1}, {0, 0},
};

TEST(ColorSourceRecords, VersionZeroStoresTheHueInDegrees) {
    Ky::GlFeatureOverride pose(driver(true));
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        for (const char* key : {"hsv", "hsva"}) {
            for (const DegreesCase& c : degreesCases) {
                SCOPED_TRACE(std::string(key) + " " + encodingName(encoding) + " " +
                             std::to_string(c.degrees));
                auto node = makeSource(key);
                readNodeRecord(*node, degreesRecord(encoding, c.degrees, 0.25f, 0.75f), encoding,
                               1);
                EXPECT_FLOAT_EQ(floatProp(*node, 0), c.hue);
                // Saturation and value come through as stored; only the hue is scaled.
                EXPECT_FLOAT_EQ(floatProp(*node, 1), 0.25f);
                EXPECT_FLOAT_EQ(floatProp(*node, 2), 0.75f);
            }
        }
    }
}

TEST(ColorSourceRecords, VersionZeroHsvaReadsThreeValuesAndKeepsItsAlpha) {
    Ky::GlFeatureOverride pose(driver(true));
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        SCOPED_TRACE(encodingName(encoding));
        // A fourth float record follows; a reader that took it for the alpha would read 0.5.
        const std::string record =
            degreesRecord(encoding, 0, 1, 1) + recordFrom(encoding, [](Kyed::DemoWriter& writer) {
                // The extra floats have the value, minimum, maximum layout of a stored property,
                // so a wrong read would succeed quietly instead of failing.
                for (float f : {0.5f, 0.0f, 1.0f})
                    writer.write(f);
            });
        auto node = makeSource("hsva");
        readNodeRecord(*node, record, encoding, 1);
        EXPECT_EQ(floatProp(*node, 3), 0.0f);
        // Hue 0 at full saturation and value is red, and the alpha stays at the 0 of a fresh node.
        expectColour(node->color(), {1, 0, 0, 0});
    }
}

TEST(ColorSourceRecords, AVersionOneHueIsATurn) {
    Ky::GlFeatureOverride pose(driver(true));
    const std::string record = recordFrom(Encoding::Binary, [](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(std::uint16_t(1));
        // The same nine-float layout as version 0, but with a hue range of 0 to 1. Dividing by 360
        // here too would turn 0.5 into about 0.0014, nearly red instead of cyan.
        for (float f : {0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f})
            writer.write(f);
    });
    auto node = makeSource("hsv");
    readNodeRecord(*node, record, Encoding::Binary, 1);
    EXPECT_FLOAT_EQ(floatProp(*node, 0), 0.5f);
    expectColour(node->color(), {0, 1, 1, 1});
}

// Gives the message of the runtime error that loading throws, or an empty string when the load
// succeeds, so a damaged record that loads fails the caller's comparison. An exception of another
// type passes through to the test.
std::string readError(const char* key, const std::string& record, Encoding encoding) {
    auto node = makeSource(key);
    try {
        readNodeRecord(*node, record, encoding, 1);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(ColorSourceRecords, ACutRecordIsAStreamError) {
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        const std::string degrees = degreesRecord(encoding, 180, 1, 1);
        for (const char* key : {"hsv", "hsva"}) {
            SCOPED_TRACE(std::string(key) + " " + encodingName(encoding));
            // Cut inside the hue, inside the saturation and inside the value.
            for (std::size_t keep : {degrees.size() / 4, degrees.size() / 2, degrees.size() - 3})
                EXPECT_EQ(readError(key, degrees.substr(0, keep), encoding), "stream error")
                    << keep;
        }
        // The loop above cuts version-0 records; this one cuts what each key saves today, three
        // bytes before its end.
        for (const Sample& sample : samples) {
            SCOPED_TRACE(std::string(sample.key) + " " + encodingName(encoding));
            Ky::GlFeatureOverride pose(driver(true));
            const std::string record = nodeRecord(*makeSource(sample.key), encoding);
            EXPECT_EQ(readError(sample.key, record.substr(0, record.size() - 3), encoding),
                      "stream error");
        }
    }
}

} // namespace

} // namespace color_source_records_test
