// Property records: the field layout of every kind in the text and the binary encoding, round
// trips, the clamping and dropping that reading does, and where reading checks the stream itself.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/bounded_vector_property.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/layers_property.h"
#include "effect/core/properties/material_map_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/properties/shader_options_property.h"
#include "effect/core/properties/string_property.h"
#include "effect/core/properties/vector_property.h"
#include "tests/effect/core/property_record_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace property_records_test {

namespace {

using namespace Kyed::Effect;
using Kyed::DemoWriter;

// The same number with the same template names the same class again, as FloatPropImpl<U<4>> does
// in several tests. Each object still has its own value.
struct Tag {};
template <int N> using U = Kyen::Unique<N, Tag>;

// The values are not in ascending order, so they cannot be taken for positions. The last entry
// repeats the value 0 but has a null name, which marks the end of the list rather than another
// choice.
const EnumChoice domain[] = {{0, ""}, {2, ""}, {1, ""}, {3, ""}, {0, nullptr}};

using Make = std::function<std::unique_ptr<StaticProperty>()>;
using Fields = std::function<void(DemoWriter&)>;

// Returns the concrete type so that a case can call the init of that class. The pointer turns into
// one to StaticProperty only when the lambda's result is stored in a Make.
template <class P> std::unique_ptr<P> fresh() {
    return std::make_unique<P>();
}

// One row serves three tests: the text is compared literally, the fields are compared in both
// encodings, and empty is the target of the round trip.
struct LayoutCase {
    const char* name;
    Make make;  // the property holding the record's values
    Make empty; // the same class with other values, to read into
    // One field per line, each ended by a line break. A string takes two lines, its length and
    // then its characters.
    const char* text;
    Fields fields; // the same record built field by field
};

// The order shared by the float kinds: value, minimum, maximum. Vectors repeat the whole triple
// for each component instead of grouping the values.
void floatFields(DemoWriter& w, float value, float minimum, float maximum) {
    w.write(value);
    w.write(minimum);
    w.write(maximum);
}

// The rows hold factories, not properties, so each test and each encoding works on new objects and
// nothing read in one case reaches another.
std::vector<LayoutCase> layoutCases() {
    return {
        {"bool",
         [] {
             auto p = fresh<BoolPropImpl<U<1>>>();
             // The default-made counterpart must not be true as well, or the round trip would have
             // nothing to show.
             p->init("", true);
             return p;
         },
         [] { return fresh<BoolPropImpl<U<1>>>(); }, "1\n",
         [](DemoWriter& w) { w.write(std::uint8_t{1}); }},
        {"int",
         [] {
             auto p = fresh<IntPropImpl<U<2>>>();
             // A negative number shows that the sign survives in both encodings.
             p->init("", -7);
             return p;
         },
         [] { return fresh<IntPropImpl<U<2>>>(); }, "-7\n",
         [](DemoWriter& w) { w.write(std::int32_t{-7}); }},
        {"bounded int",
         [] {
             auto p = fresh<BoundedIntPropImpl<U<3>>>();
             // The arguments are minimum, maximum and value. Only the 5 goes into the record,
             // unlike the float kinds, which write their range too.
             p->init("", 1, 8, 5);
             return p;
         },
         [] {
             auto p = fresh<BoundedIntPropImpl<U<3>>>();
             // The range is not in the record, so the property that reads it must be given 1 to 8
             // beforehand. The value is left out so that it starts with something other than 5.
             p->init("", 1, 8);
             return p;
         },
         "5\n", [](DemoWriter& w) { w.write(std::int32_t{5}); }},
        {"float",
         [] {
             auto p = fresh<FloatPropImpl<U<4>>>();
             // No range is given, yet the record carries -100 and 100, the range a plain float
             // property writes.
             p->init("", 0.5f);
             return p;
         },
         [] { return fresh<FloatPropImpl<U<4>>>(); }, "0.5\n-100\n100\n",
         [](DemoWriter& w) { floatFields(w, 0.5f, -100, 100); }},
        {"bounded float",
         [] {
             auto p = fresh<BoundedFloatPropImpl<U<5>>>();
             // Here the range fields are the property's own 0 and 1.
             p->init("", 0, 1, 0.25f);
             return p;
         },
         [] {
             auto p = fresh<BoundedFloatPropImpl<U<5>>>();
             // The reading side gets the same range, because the range in the record is not taken
             // over. Without it the copy could not write the same record back.
             p->init("", 0, 1);
             return p;
         },
         "0.25\n0\n1\n", [](DemoWriter& w) { floatFields(w, 0.25f, 0, 1); }},
        {"enumeration",
         [] {
             auto p = fresh<EnumPropImpl<U<6>>>();
             // The record holds the chosen value alone, so the domain has to come from init on the
             // reading side as well.
             p->init("", domain, 3);
             return p;
         },
         [] {
             auto p = fresh<EnumPropImpl<U<6>>>();
             p->init("", domain);
             return p;
         },
         "3\n", [](DemoWriter& w) { w.write(std::int32_t{3}); }},
        {"string",
         [] {
             auto p = fresh<StringPropImpl<U<7>>>();
             // The leading space counts: 1 + 3 + 1 + 5 = 10 characters. With the length written
             // first, a reader can keep spaces that would otherwise separate fields.
             p->init("", " two words");
             return p;
         },
         [] { return fresh<StringPropImpl<U<7>>>(); }, "10\n two words\n",
         [](DemoWriter& w) { w.writeString(" two words"); }},
        {"colour",
         [] {
             auto p = fresh<ColorPropImpl<U<8>>>();
             // An Hsv argument selects model 1, which comes first in the record so that the
             // components after it can be understood. They are written as stored, not converted to
             // RGB.
             p->init("", Hsv{0.25f, 0.5f, 1});
             return p;
         },
         [] { return fresh<ColorPropImpl<U<8>>>(); }, "1\n0.25\n0.5\n1\n",
         [](DemoWriter& w) {
             // The model takes a single byte in the binary encoding. In the text it looks like any
             // other number.
             w.write(std::uint8_t{1});
             w.write(0.25f);
             w.write(0.5f);
             w.write(1.0f);
         }},
        {"colour with alpha",
         [] {
             auto p = fresh<ColorAlphaPropImpl<U<9>>>();
             // An Rgba argument selects model 0. The alpha follows the three colour components as
             // a fourth plain float.
             p->init("", Kyen::Rgba{0.125f, 0.5f, 0.75f, 0.25f});
             return p;
         },
         [] {
             auto p = fresh<ColorAlphaPropImpl<U<9>>>();
             // The copy starts in model 1, so reading has to replace the model as well as the
             // components to reproduce the record.
             p->init("", Hsv{});
             return p;
         },
         "0\n0.125\n0.5\n0.75\n0.25\n",
         [](DemoWriter& w) {
             w.write(std::uint8_t{0});
             for (float x : {0.125f, 0.5f, 0.75f, 0.25f}) {
                 w.write(x);
             }
         }},
        {"vector of 2",
         [] {
             auto p = fresh<VectorPropImpl<U<10>, 2>>();
             // Two components give two full triples, six fields in all.
             p->init("", {1.5f, -2});
             return p;
         },
         [] { return fresh<VectorPropImpl<U<10>, 2>>(); }, "1.5\n-100\n100\n-2\n-100\n100\n",
         [](DemoWriter& w) {
             floatFields(w, 1.5f, -100, 100);
             floatFields(w, -2, -100, 100);
         }},
        {"vector of 3 named per object",
         [] {
             auto p = fresh<VectorProp<3>>();
             // The name is not written. The copy read from this record has none, and its record
             // still matches.
             p->init("Ball 1", {1, 2, 3});
             return p;
         },
         [] { return fresh<VectorProp<3>>(); }, "1\n-100\n100\n2\n-100\n100\n3\n-100\n100\n",
         [](DemoWriter& w) {
             for (float x : {1.0f, 2.0f, 3.0f}) {
                 floatFields(w, x, -100, 100);
             }
         }},
        {"vector of 4",
         [] {
             auto p = fresh<VectorPropImpl<U<11>, 4>>();
             // A single number fills all four components. It prints as 0.00100000005, nine
             // significant digits, which is enough to restore any 32-bit float exactly.
             p->init("", 1e-3f);
             return p;
         },
         [] { return fresh<VectorPropImpl<U<11>, 4>>(); },
         "0.00100000005\n-100\n100\n0.00100000005\n-100\n100\n0.00100000005\n-100\n100\n"
         "0.00100000005\n-100\n100\n",
         [](DemoWriter& w) {
             for (int i = 0; i < 4; ++i) {
                 floatFields(w, 1e-3f, -100, 100);
             }
         }},
        {"bounded vector of 2 named per object",
         [] {
             auto p = fresh<BoundedVectorProp<2>>();
             // The bounds are given per component as a list of minimums and a list of maximums.
             // The second component may therefore be negative, and each triple carries its own
             // range.
             p->init("", {0, -1}, {1, 1}, {0.25f, -0.5f});
             return p;
         },
         [] {
             auto p = fresh<BoundedVectorProp<2>>();
             // The bounds must match those of the writing side, since they show up again when the
             // copy is written. Only the values differ.
             p->init("", {0, -1}, {1, 1}, {0, 0});
             return p;
         },
         "0.25\n0\n1\n-0.5\n-1\n1\n",
         [](DemoWriter& w) {
             floatFields(w, 0.25f, 0, 1);
             floatFields(w, -0.5f, -1, 1);
         }},
        {"bounded vector of 3",
         [] {
             auto p = fresh<BoundedVectorPropImpl<U<12>, 3>>();
             // The form with single numbers gives all components the same range, 0 to 2, and the
             // same value.
             p->init("", 0, 2, 1.5f);
             return p;
         },
         [] {
             auto p = fresh<BoundedVectorPropImpl<U<12>, 3>>();
             p->init("", 0, 2, 0);
             return p;
         },
         "1.5\n0\n2\n1.5\n0\n2\n1.5\n0\n2\n",
         [](DemoWriter& w) {
             for (int i = 0; i < 3; ++i) {
                 floatFields(w, 1.5f, 0, 2);
             }
         }},
        {"layers",
         [] {
             auto p = fresh<LayersPropImpl<U<13>>>();
             // 0x80000001 is 2147483649, which does not fit a signed 32-bit number. The text would
             // show a minus sign if the mask were written as signed.
             p->init("", 0x80000001u);
             return p;
         },
         [] { return fresh<LayersPropImpl<U<13>>>(); }, "2147483649\n",
         [](DemoWriter& w) { w.write(std::uint32_t{0x80000001u}); }},
        {"material map",
         [] {
             auto p = fresh<Kym::MaterialMapPropImpl<U<14>>>();
             p->init("");
             // The names are set out of order on purpose. The record lists them as B, a, b, sorted
             // by character code with capitals first, so it does not depend on the order of the
             // calls. B and b are two separate entries.
             p->set("b", -1);
             p->set("a", 5);
             p->set("B", 2);
             return p;
         },
         [] { return fresh<Kym::MaterialMapPropImpl<U<14>>>(); }, "3\n1\nB\n2\n1\na\n5\n1\nb\n-1\n",
         [](DemoWriter& w) {
             // The number of entries comes first, then a name and a signed value for each. Without
             // the count a reader could not tell where the map ends.
             w.write(std::uint32_t{3});
             w.writeString("B");
             w.write(std::int32_t{2});
             w.writeString("a");
             w.write(std::int32_t{5});
             w.writeString("b");
             w.write(std::int32_t{-1});
         }},
        {"shader options",
         [] {
             auto p = fresh<ShaderOptionsPropImpl<U<15>>>();
             // The light map mask and the bones set below have no field in the record. Giving them
             // 5 and 3 would expose them if they were written. The 0x20004 passed here is the last
             // field, 131076 in the text.
             ShaderBank::Options options(ShaderBank::Phong, 0x20004);
             options.lightMapMask = 5;
             options.bones = 3;
             p->init("", options);
             return p;
         },
         [] { return fresh<ShaderOptionsPropImpl<U<15>>>(); }, "1\n1\n131076\n",
         [](DemoWriter& w) {
             w.write(std::uint8_t{1});
             w.write(std::int32_t{1});
             w.write(std::uint32_t{0x20004});
         }},
        {"file with a data-bank name",
         [] {
             auto p = fresh<FilePropImpl<U<16>>>();
             // The record holds the name as given, 13 characters with its prefix, and nothing of
             // what the name refers to.
             p->init("", "db://sb/phong");
             return p;
         },
         [] { return fresh<FilePropImpl<U<16>>>(); }, "13\ndb://sb/phong\n",
         [](DemoWriter& w) { w.writeString("db://sb/phong"); }},
        {"float named per object",
         [] {
             auto p = fresh<FloatProp>();
             // Like the vector named per object, this one leaves its name out of the record, so
             // the layout equals that of the plain float.
             p->init("Point 1", -0.5f);
             return p;
         },
         [] { return fresh<FloatProp>(); }, "-0.5\n-100\n100\n",
         [](DemoWriter& w) { floatFields(w, -0.5f, -100, 100); }},
        {"filtered int",
         [] {
             auto p = fresh<PropFilter<IntPropImpl<U<17>>, Util::Filter::SignedMod<4>>>();
             // The stored -1 is written, not the 3 that value() gives. Writing the filtered number
             // would lose the original when the record is read back.
             p->init("", -1);
             return p;
         },
         [] { return fresh<PropFilter<IntPropImpl<U<17>>, Util::Filter::SignedMod<4>>>(); }, "-1\n",
         [](DemoWriter& w) { w.write(std::int32_t{-1}); }},
    };
}

TEST(PropertyRecords, TextLayoutOfEveryKind) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        // The literal text pins the layout independently of DemoWriter, which the next test relies
        // on to build its expected records.
        EXPECT_EQ(propertyRecord(*c.make(), Encoding::Text), c.text);
    }
}

TEST(PropertyRecords, FieldsOfEveryKindInBothEncodings) {
    for (const LayoutCase& c : layoutCases()) {
        for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
            SCOPED_TRACE(std::string(c.name) + ", " + encodingName(encoding));
            // The binary comparison catches what the text cannot show, namely the width and type
            // of each field: a byte 1 and a 32-bit 1 both print as 1.
            EXPECT_EQ(propertyRecord(*c.make(), encoding), recordFrom(encoding, c.fields));
        }
    }
}

TEST(PropertyRecords, EveryKindReadsBackItsOwnRecord) {
    for (const LayoutCase& c : layoutCases()) {
        for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
            SCOPED_TRACE(std::string(c.name) + ", " + encodingName(encoding));
            const std::string record = propertyRecord(*c.make(), encoding);
            std::unique_ptr<StaticProperty> copy = c.empty();
            // If the copy already gave the same record, a read that does nothing would pass. The
            // assertion ends the whole test, so the rows after a useless one are not run.
            ASSERT_NE(propertyRecord(*copy, encoding), record) << "the case proves nothing";
            readProperty(*copy, record, encoding);
            // Comparing records instead of values lets one check serve every kind, without knowing
            // its getters.
            EXPECT_EQ(propertyRecord(*copy, encoding), record);
        }
    }
}

TEST(PropertyRecords, FloatBinaryBytes) {
    FloatPropImpl<U<4>> property;
    property.init("", 0.5f);
    // The length of 15, three groups of five bytes, must be given. The data contains zero bytes,
    // and a string built from the pointer alone would end at the first of them.
    const std::string expected("\x04\x00\x00\x00\x3f"
                               "\x04\x00\x00\xc8\xc2"
                               "\x04\x00\x00\xc8\x42",
                               15);
    EXPECT_EQ(propertyRecord(property, Encoding::Binary), expected);
}

TEST(PropertyRecords, FloatsSurviveTheTextEncodingExactly) {
    // Fractions with no exact binary form, a value far outside -100 to 100, and the largest,
    // smallest normal and smallest subnormal floats.
    const float values[] = {0.1f,
                            1.0f / 3.0f,
                            -123456.789f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min()};
    for (float value : values) {
        SCOPED_TRACE(value);
        FloatPropImpl<U<4>> property;
        // The range of a plain float property does not limit its value, so even the largest float
        // is kept by init and by reading.
        property.init("", value);
        FloatPropImpl<U<4>> copy;
        readProperty(copy, propertyRecord(property, Encoding::Text), Encoding::Text);
        // Exact equality is intended, as a tolerance would hide a text with too few digits.
        EXPECT_EQ(copy.value(), value);
    }
}

// Unlike a LayoutCase, the fields here need not be a record the property would write itself. That
// is how values out of range and unknown bytes reach the reading code.
struct ReadCase {
    const char* name;
    Make make;
    Fields fields;
    // Gets the property after reading and casts it down without a check, so the cast must name a
    // base of the class built by make in the same row.
    std::function<void(const StaticProperty&)> expect;
};

std::vector<ReadCase> readCases() {
    return {
        {"bounded float above its range",
         [] {
             auto p = fresh<BoundedFloatPropImpl<U<20>>>();
             // The 2.5 in the record lies within the recorded range of -10 to 10 but above the 1
             // set here. The result of 1 shows that the property's own range does the clamping.
             p->init("", 0, 1, 0.5f);
             return p;
         },
         [](DemoWriter& w) { floatFields(w, 2.5f, -10, 10); },
         [](const StaticProperty& p) {
             EXPECT_EQ(static_cast<const BoundedFloatPropBase&>(p).value(), 1.0f);
             EXPECT_EQ(static_cast<const BoundedFloatPropBase&>(p).maximum(), 1.0f)
                 << "the stored range is dropped";
         }},
        {"bounded float below its range",
         [] {
             auto p = fresh<BoundedFloatPropImpl<U<20>>>();
             // The recorded range equals the property's own this time, and -3 still has to be
             // raised to 0.
             p->init("", 0, 1, 0.5f);
             return p;
         },
         [](DemoWriter& w) { floatFields(w, -3, 0, 1); },
         [](const StaticProperty& p) {
             EXPECT_EQ(static_cast<const BoundedFloatPropBase&>(p).value(), 0.0f);
         }},
        {"bounded int below its range",
         [] {
             auto p = fresh<BoundedIntPropImpl<U<21>>>();
             // The minimum is 1, so a recorded 0 becomes 1, the nearest allowed value, and does
             // not fall back to the 4 from init.
             p->init("", 1, 8, 4);
             return p;
         },
         [](DemoWriter& w) { w.write(std::int32_t{0}); },
         [](const StaticProperty& p) {
             EXPECT_EQ(static_cast<const BoundedIntPropBase&>(p).value(), 1);
         }},
        {"bounded int at its maximum",
         [] {
             auto p = fresh<BoundedIntPropImpl<U<21>>>();
             // The upper bound is inclusive: 8 must come back as 8, not 7.
             p->init("", 1, 8, 4);
             return p;
         },
         [](DemoWriter& w) { w.write(std::int32_t{8}); },
         [](const StaticProperty& p) {
             EXPECT_EQ(static_cast<const BoundedIntPropBase&>(p).value(), 8);
         }},
        {"bounded int above its range",
         [] {
             auto p = fresh<BoundedIntPropImpl<U<21>>>();
             // The largest 32-bit integer goes down to 8. Arithmetic that adds to the value before
             // comparing would overflow here.
             p->init("", 1, 8, 4);
             return p;
         },
         [](DemoWriter& w) { w.write(std::numeric_limits<std::int32_t>::max()); },
         [](const StaticProperty& p) {
             EXPECT_EQ(static_cast<const BoundedIntPropBase&>(p).value(), 8);
         }},
        {"colour components outside [0, 1]",
         [] {
             auto p = fresh<ColorPropImpl<U<22>>>();
             // None of the expected results is 0.3, so a component that was skipped in reading
             // would be noticed.
             p->init("", Rgb{0.3f, 0.3f, 0.3f});
             return p;
         },
         [](DemoWriter& w) {
             w.write(std::uint8_t{0});
             w.write(1.5f);
             w.write(0.5f);
             w.write(-2.0f);
         },
         [](const StaticProperty& p) {
             const auto& colour = static_cast<const ColorPropBase&>(p);
             EXPECT_EQ(colour.component(0), 1.0f);
             EXPECT_EQ(colour.component(1), 0.5f);
             EXPECT_EQ(colour.component(2), 0.0f);
         }},
        {"colour with an unknown model byte", [] { return fresh<ColorAlphaPropImpl<U<23>>>(); },
         [](DemoWriter& w) {
             // The unknown model number is kept, and the components are clamped all the same: 2
             // becomes 1, and the alpha of -1 becomes 0.
             w.write(std::uint8_t{7});
             for (float x : {0.25f, 2.0f, 0.5f, -1.0f}) {
                 w.write(x);
             }
         },
         [](const StaticProperty& p) {
             const auto& colour = static_cast<const ColorAlphaPropBase&>(p);
             EXPECT_EQ(colour.colorModel(), 7);
             EXPECT_EQ(colour.component(1), 1.0f);
             EXPECT_EQ(colour.alpha(), 0.0f);
             // Treated like RGB.
             EXPECT_EQ(colour.rgba().r, 0.25f);
         }},
        {"bool byte 2", [] { return fresh<BoolPropImpl<U<24>>>(); },
         [](DemoWriter& w) { w.write(std::uint8_t{2}); },
         [](const StaticProperty& p) {
             // A byte other than 0 and 1 counts as true but is not preserved. The property writes
             // 1 afterwards, so this record does not come back unchanged.
             EXPECT_TRUE(static_cast<const BoolPropBase&>(p).value());
             EXPECT_EQ(propertyRecord(p, Encoding::Text), "1\n");
         }},
        {"enumeration value outside the domain",
         [] {
             auto p = fresh<EnumPropImpl<U<25>>>();
             // The domain does not limit what is read: 42 is none of the choices and is still
             // stored as it is.
             p->init("", domain);
             return p;
         },
         [](DemoWriter& w) { w.write(std::int32_t{42}); },
         [](const StaticProperty& p) { EXPECT_EQ(static_cast<const EnumProp&>(p).value(), 42); }},
        {"float with other range fields", [] { return fresh<FloatPropImpl<U<26>>>(); },
         [](DemoWriter& w) { floatFields(w, 250, 0, 1); },
         [](const StaticProperty& p) {
             // The recorded range of 0 to 1 neither clamps the 250 nor replaces the property's
             // range, as the record written afterwards shows -100 and 100 again.
             EXPECT_EQ(static_cast<const FloatPropBase&>(p).value(), 250.0f);
             EXPECT_EQ(propertyRecord(p, Encoding::Text), "250\n-100\n100\n");
         }},
        {"vector with other range fields", [] { return fresh<VectorPropImpl<U<27>, 2>>(); },
         [](DemoWriter& w) {
             // The range fields are ignored but must still be read past. Otherwise the second
             // component would take 0, the first one's minimum, instead of -0.5.
             floatFields(w, 500, 0, 1);
             floatFields(w, -0.5f, 7, 8);
         },
         [](const StaticProperty& p) {
             const auto& vector = static_cast<const VectorPropBase<2>&>(p);
             EXPECT_EQ(vector.component(0), 500.0f);
             EXPECT_EQ(vector.component(1), -0.5f);
         }},
        {"bounded vector outside its ranges",
         [] {
             auto p = fresh<BoundedVectorPropImpl<U<28>, 2>>();
             // Both components get the range 0 to 1. The recorded 1.5 and -1 fit the recorded
             // range of -5 to 5, yet end at 1 and 0.
             p->init("", 0, 1, 0.25f);
             return p;
         },
         [](DemoWriter& w) {
             floatFields(w, 1.5f, -5, 5);
             floatFields(w, -1, -5, 5);
         },
         [](const StaticProperty& p) {
             const auto& vector = static_cast<const BoundedVectorPropBase<2>&>(p);
             EXPECT_EQ(vector.component(0), 1.0f);
             EXPECT_EQ(vector.component(1), 0.0f);
             EXPECT_EQ(vector.maximum(0), 1.0f) << "the stored range is dropped";
         }},
    };
}

TEST(PropertyRecords, ReadingClampsOrDropsAsTheKindSays) {
    for (const ReadCase& c : readCases()) {
        for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
            SCOPED_TRACE(std::string(c.name) + ", " + encodingName(encoding));
            // Reading changes the property, so each encoding starts from a new one with the state
            // the row describes.
            std::unique_ptr<StaticProperty> property = c.make();
            readProperty(*property, recordFrom(encoding, c.fields), encoding);
            c.expect(*property);
        }
    }
}

TEST(PropertyRecords, KindsThatCheckTheStreamThemselves) {
    struct Case {
        const char* name;
        Make make;
        // True when the property's own reading code raises the error at the end of the stream.
        // When false, it returns as if nothing had happened, and the caller has to check the
        // stream.
        bool checksItself;
    };
    // The properties are read as constructed, with no init, since an empty stream gives them
    // nothing to store. Bounded float checks the stream itself while the bounded vector does not,
    // so the behaviour of one kind cannot be inferred from a similar one.
    const Case cases[] = {
        {"bounded int", [] { return fresh<BoundedIntProp>(); }, true},
        {"bounded float", [] { return fresh<BoundedFloatProp>(); }, true},
        {"colour", [] { return fresh<DynamicName<ColorPropBase>>(); }, true},
        {"colour with alpha", [] { return fresh<DynamicName<ColorAlphaPropBase>>(); }, true},
        {"material map", [] { return fresh<DynamicName<Kym::MaterialMapPropBase>>(); }, true},
        {"bool", [] { return fresh<DynamicName<BoolPropBase>>(); }, false},
        {"int", [] { return fresh<IntProp>(); }, false},
        {"float", [] { return fresh<FloatProp>(); }, false},
        {"vector", [] { return fresh<VectorProp<2>>(); }, false},
        {"bounded vector", [] { return fresh<BoundedVectorProp<2>>(); }, false},
        {"string", [] { return fresh<StringPropImpl<U<29>>>(); }, false},
        {"layers", [] { return fresh<LayersPropImpl<U<30>>>(); }, false},
        {"shader options", [] { return fresh<ShaderOptionsPropImpl<U<31>>>(); }, false},
        {"file", [] { return fresh<FilePropImpl<U<32>>>(); }, false},
    };
    for (const Case& c : cases) {
        for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
            SCOPED_TRACE(std::string(c.name) + ", " + encodingName(encoding));
            std::unique_ptr<StaticProperty> property = c.make();
            // An empty result means that the property's reading raised no error of its own. The
            // literal "" passed as the record is a stream that ends before the first field.
            EXPECT_EQ(propertyReadError(*property, "", encoding),
                      c.checksItself ? "stream error" : "");
            // The full helper must throw for every kind, whether the property or the check after
            // it notices the failed stream.
            EXPECT_THROW(readProperty(*property, "", encoding), std::runtime_error);
        }
    }
}

TEST(PropertyRecords, ColourChecksAfterEveryComponent) {
    ColorPropImpl<U<33>> property;
    property.init("", Rgb{0.5f, 0.5f, 0.5f});
    // The record breaks off after the model and the first of three components, so the failure
    // comes in the middle of the colour.
    const std::string record = recordFrom(Encoding::Binary, [](DemoWriter& w) {
        w.write(std::uint8_t{1});
        w.write(0.25f);
    });
    EXPECT_EQ(propertyReadError(property, record, Encoding::Binary), "stream error");
    // A failed read is not undone. The first component already holds the new 0.25 and the second
    // still the 0.5 from init, so a caller that catches the error is left with a mixture of both.
    EXPECT_EQ(property.component(0), 0.25f) << "the first component was read";
    EXPECT_EQ(property.component(1), 0.5f) << "the failed one was not";
}

TEST(PropertyRecords, WriteValueWritesTheValueFieldsAlone) {
    FloatPropImpl<U<4>> floatProperty;
    floatProperty.init("", 0.5f);
    BoundedFloatPropImpl<U<5>> boundedFloat;
    boundedFloat.init("", 0, 1, 0.25f);
    ColorAlphaPropImpl<U<9>> colour;
    // Model 1 is set so that a model field would be seen in the output. The value record starts
    // directly with 0.5, and the components are written as stored, without conversion.
    colour.init("", 1, Kyen::Rgba{0.5f, 0.25f, 1, 0.75f});
    VectorPropImpl<U<10>, 2> vector;
    // Two unequal components show that their order is kept once the range fields between them are
    // gone.
    vector.init("", {1.5f, -2});
    BoundedVectorPropImpl<U<12>, 3> boundedVector;
    boundedVector.init("", 0, 2, 1.5f);
    IntPropImpl<U<2>> integer;
    integer.init("", -7);
    StringPropImpl<U<7>> text;
    text.init("", "x");

    // The full record of this property has three lines. The two for the range are missing here, as
    // they are for the bounded float below.
    EXPECT_EQ(propertyValueRecord(floatProperty, Encoding::Text), "0.5\n");
    EXPECT_EQ(propertyValueRecord(boundedFloat, Encoding::Text), "0.25\n");
    EXPECT_EQ(propertyValueRecord(colour, Encoding::Text), "0.5\n0.25\n1\n0.75\n");
    EXPECT_EQ(propertyValueRecord(vector, Encoding::Text), "1.5\n-2\n");
    // One line per component, where the full record of the same property has nine.
    EXPECT_EQ(propertyValueRecord(boundedVector, Encoding::Text), "1.5\n1.5\n1.5\n");
    // An int has no fields besides its value, so both kinds of record are the same.
    EXPECT_EQ(propertyValueRecord(integer, Encoding::Text), "-7\n");
    // The length stays, because it is part of how a string is written and not an extra field of
    // the property.
    EXPECT_EQ(propertyValueRecord(text, Encoding::Text), "1\nx\n");
}

} // namespace

} // namespace property_records_test
