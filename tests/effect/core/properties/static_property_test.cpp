// The static-only kinds: file names relative to the stream, layer masks, material maps and shader
// options with their records.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/layers_property.h"
#include "effect/core/properties/material_map_property.h"
#include "effect/core/properties/shader_options_property.h"
#include "tests/effect/core/property_record_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace static_property_test {

namespace {

using namespace Kyed::Effect;
using Kyed::DemoWriter;

// Keeps the U<N> types of this file apart from those of other test files that use the same
// numbers.
struct Tag {};
template <int N> using U = Kyen::Unique<N, Tag>;

using File = FilePropImpl<U<1>>;

TEST(FileProperty, RoundTripsThroughStreamsWithOtherBases) {
    struct Case {
        const char* name;
        std::string path;
        std::string stored;
        std::string readBack;
    };
    // The stream's base directory is cut off on writing, along with any extra separators, and the
    // reader's own base is put in front on reading. Paths outside the base and names with a scheme
    // pass through unchanged both ways. An empty path must stay empty and not turn into the
    // reader's directory.
    const Case cases[] = {
        {"inside the writer's directory", "/projects/demo/tex/wall.png", "tex/wall.png",
         "/copies/demo2/tex/wall.png"},
        {"the writer's directory with extra separators", "/projects/demo//a.glsl", "a.glsl",
         "/copies/demo2/a.glsl"},
        {"outside the writer's directory", "/elsewhere/b.png", "/elsewhere/b.png",
         "/elsewhere/b.png"},
        {"a data-bank name", "db://sb/phong", "db://sb/phong", "db://sb/phong"},
        {"another scheme", "http://host/x", "http://host/x", "http://host/x"},
        {"no file", "", "", ""},
    };
    for (const Case& c : cases) {
        for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
            SCOPED_TRACE(std::string(c.name) + ", " + encodingName(encoding));
            File property;
            property.init("", c.path);
            const std::string record = propertyRecord(property, encoding, "/projects/demo");
            const auto stored = [&](DemoWriter& w) { w.writeString(c.stored); };
            // Comparing with a record made of the one stored string also proves that nothing else
            // is written.
            EXPECT_EQ(record, recordFrom(encoding, stored));
            File copy;
            // A path set beforehand shows that reading replaces it, which matters most for the
            // empty record.
            copy.setPath("/stale");
            readProperty(copy, record, encoding, "/copies/demo2");
            EXPECT_EQ(copy.path(), c.readBack);
        }
    }
}

TEST(LayersProperty, MaskAndLayers) {
    LayersPropImpl<U<2>> layers;
    // 2147483649 is 2^31 + 1, so just the lowest and the highest bit are set: layers 0 and 31.
    readProperty(layers, "2147483649\n", Encoding::Text);
    EXPECT_EQ(layers.mask(), 0x80000001u);
    EXPECT_TRUE(layers.hasLayer(0));
    EXPECT_TRUE(layers.hasLayer(31));
    // 63 modulo 32 is 31, a layer that is set. In the same way toggling layer 33 below flips bit 1
    // and turns 0x80000001 into 0x80000003.
    EXPECT_TRUE(layers.hasLayer(63)) << "layer numbers wrap at 32";
    EXPECT_FALSE(layers.hasLayer(1));
    layers.toggleLayer(33);
    EXPECT_EQ(layers.mask(), 0x80000003u);
    layers.toggleLayer(0);
    EXPECT_EQ(layers.mask(), 0x80000002u);
    layers.setMask(0);
    EXPECT_FALSE(layers.hasLayer(31));
}

// The record is an entry count followed by that many pairs of name and signed value. One value is
// above the slot counts commonly asked for and one is negative, so that both directions of
// wrapping can be tried.
std::string materialRecord(Encoding encoding) {
    return recordFrom(encoding, [](DemoWriter& w) {
        w.write(std::uint32_t{2});
        w.writeString("a");
        w.write(std::int32_t{5});
        w.writeString("b");
        w.write(std::int32_t{-1});
    });
}

TEST(MaterialMapProperty, LookupTakesValuesIntoTheSlots) {
    Kym::MaterialMapPropImpl<U<3>> map;
    map.init("");
    readProperty(map, materialRecord(Encoding::Binary), Encoding::Binary);
    struct Case {
        const char* name;
        std::int32_t count;
        std::int32_t expected;
    };
    // The slot is the value modulo the count, and never negative for a known name: 5 with 4 slots
    // gives 1, and -1 with 4 slots gives 3. The C++ remainder of -1 would be -1, which is the
    // answer for an unknown name. A count of zero or less also gives -1, which keeps it from being
    // used as a divisor.
    const Case cases[] = {{"a", 4, 1},   {"b", 4, 3}, {"c", 4, -1}, {"a", 0, -1},
                          {"a", -3, -1}, {"a", 5, 0}, {"b", 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(map.lookup(c.name, c.count), c.expected) << c.name << " " << c.count;
    }
}

TEST(MaterialMapProperty, LookupOfExtremeValues) {
    Kym::MaterialMapPropImpl<U<3>> map;
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    map.set("lowest", lowest);
    map.set("highest", highest);
    EXPECT_EQ(map.lookup("lowest", 3), 1); // -2^31 = -715827883 * 3 + 1
    // -2^31 = -2 * (2^31 - 1) + (2^31 - 2), so the slot is the last one, highest - 1. The C++
    // remainder is -1, and adding the count to it stays within 32 bits.
    EXPECT_EQ(map.lookup("lowest", highest), highest - 1);
    EXPECT_EQ(map.lookup("highest", highest), 0);
    EXPECT_EQ(map.lookup("lowest", 1), 0);
}

TEST(MaterialMapProperty, ReadingAddsToTheMap) {
    Kym::MaterialMapPropImpl<U<4>> map;
    map.set("kept", 9);
    map.set("a", 1);
    readProperty(map, materialRecord(Encoding::Text), Encoding::Text);
    // Reading merges: "kept" survives, "a" goes from 1 to 5 and "b" is added. The second read of
    // the same record finds its names present and only sets them again, so three entries remain.
    readProperty(map, materialRecord(Encoding::Text), Encoding::Text);
    EXPECT_EQ(map.entries().size(), 3u);
    EXPECT_EQ(map.entries().at("kept"), 9);
    EXPECT_EQ(map.entries().at("a"), 5);
    EXPECT_EQ(map.erase("kept"), 1u);
    EXPECT_EQ(map.erase("kept"), 0u);
    map.clear();
    EXPECT_TRUE(map.entries().empty());
}

TEST(MaterialMapProperty, AnEntryThatFailsIsNotSet) {
    Kym::MaterialMapPropImpl<U<5>> map;
    // The count promises a million entries, but the data ends after the name "b". Reading stops at
    // the missing value; "a" was complete and stays in the map, while "b" must not appear with a
    // made-up value.
    const std::string record = recordFrom(Encoding::Binary, [](DemoWriter& w) {
        w.write(std::uint32_t{1000000});
        w.writeString("a");
        w.write(std::int32_t{5});
        w.writeString("b");
    });
    EXPECT_EQ(propertyReadError(map, record, Encoding::Binary), "stream error");
    EXPECT_EQ(map.entries().size(), 1u);
    EXPECT_EQ(map.entries().count("b"), 0u);
}

TEST(ShaderOptionsProperty, RecordVersions) {
    struct Case {
        std::uint8_t version;
        std::uint32_t flags;
        std::uint32_t expected;
    };
    // Version 0 records gain the bit 0x01000000; other versions, even unknown ones such as 7 and
    // 255, keep their flags as stored. The bit is combined by OR: 0x0d becomes 0x0100000d, and a
    // record that already has it stays at 0x01000000, where adding would give 0x02000000.
    const Case cases[] = {{0, 0, 0x01000000}, {1, 0, 0},       {0, 0x0d, 0x0100000d},
                          {7, 0, 0},          {255, 0x5, 0x5}, {0, 0x01000000, 0x01000000}};
    for (const Case& c : cases) {
        for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
            SCOPED_TRACE(std::to_string(c.version) + ", " + encodingName(encoding));
            ShaderOptionsPropImpl<U<6>> property;
            // All flag bits start set, so any that reading failed to replace would show up in the
            // result.
            ShaderBank::Options options(ShaderBank::Depth, 0xffffffff);
            options.lightMapMask = 0x81;
            options.bones = 4;
            property.init("", options);
            readProperty(property,
                         recordFrom(encoding,
                                    [&](DemoWriter& w) {
                                        // The order of the record is version, model, flags. The
                                        // version has to come first because it decides how the
                                        // flags are treated.
                                        w.write(c.version);
                                        w.write(std::int32_t{2});
                                        w.write(c.flags);
                                    }),
                         encoding);
            EXPECT_EQ(property.options().model, 2);
            EXPECT_EQ(property.options().flags, c.expected);
            EXPECT_EQ(property.options().lightMapMask, 0x81) << "not in the record";
            EXPECT_EQ(property.options().bones, 4) << "not in the record";
        }
    }
}

TEST(ShaderOptionsProperty, WritesVersionOneAndOnlyModelAndFlags) {
    ShaderOptionsPropImpl<U<7>> property;
    ShaderBank::Options options(ShaderBank::OrthographicVariance, ShaderBank::neutralOptionFlags);
    options.bones = 2;
    property.init("", options);
    // The lines are version 1, model 5 and flags 20971533, which is 0x0140000d. The flags already
    // contain the 0x01000000 that reading adds for version 0, and the bone count 2 is not written.
    EXPECT_EQ(propertyRecord(property, Encoding::Text), "1\n5\n20971533\n");
    ShaderBank::Options other(ShaderBank::Phong, 0);
    // setOptions replaces the whole structure and does not merge, so the earlier bone count 2
    // gives way to the 0 in the new options.
    property.setOptions(other);
    EXPECT_EQ(property.options().model, ShaderBank::Phong);
    EXPECT_EQ(property.options().bones, 0);
}

} // namespace

} // namespace static_property_test
