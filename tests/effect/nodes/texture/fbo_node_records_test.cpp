// The records of the frame-buffer nodes: what each key saves it loads again in both encodings, the
// older layouts of every version (each field in its property's stored form) with the format that
// the alpha and float flags of older records stand for, and cut records.

#include "tests/effect/core/node_test_support.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/enum_property.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "effect/nodes/texture/scene_fbo_nodes.h"
#include "gfx/binding/gl_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fbo_node_records_test {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;

namespace {

// Each record test runs in both encodings, since they fail in different ways: a text record is
// made of lines and a binary one of bytes, which is why the cut test shortens them differently.
const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

using MakeNode = std::function<std::unique_ptr<Node>()>;

// Gives a factory and not a node, because one case may need several independent nodes of the same
// type: one as the source, one left fresh and one to load into.
template <class T> MakeNode maker() {
    return [] { return std::make_unique<T>(); };
}

struct NodeKind {
    const char* key;
    MakeNode make;
};

// Every key used in layouts below must have a row here, since make() looks the key up in this
// table and its callers use the result without a null test.
const NodeKind kinds[] = {{"fbo", maker<FboNode>()},
                          {"fbo.full", maker<FboFullNode>()},
                          {"fbo.scene", maker<SceneFboNode>()},
                          {"fbo.scene.wrap", maker<SceneFboWrapNode>()}};

// Changes a property to a value other than its own, of its kind and within its bounds.
void perturb(StaticProperty& property) {
    // The first cast that succeeds decides. The bounded kinds are tried before the plain ones, so
    // a property that could pass as both would still get a value chosen with its bounds in mind.
    if (auto* choice = dynamic_cast<EnumProp*>(&property)) {
        const EnumChoice* domain = choice->domain();
        // Takes the first choice unless the property already has it, then the second, so the
        // domain needs at least two entries with different values.
        choice->setValue(domain[0].value == choice->value() ? domain[1].value : domain[0].value);
    } else if (auto* flag = dynamic_cast<BoolPropBase*>(&property)) {
        flag->setValue(!flag->value());
    } else if (auto* bounded = dynamic_cast<BoundedIntPropBase*>(&property)) {
        // 7 lies inside the bounds of samples (-1 to 32) and of width (1 and up). A property that
        // already holds 7 gets 6, so the value changes in either case.
        bounded->setValue(bounded->value() == 7 ? 6 : 7);
    } else if (auto* boundedFloat = dynamic_cast<BoundedFloatPropBase*>(&property)) {
        // This has to lie above the first anisotropy of 1 and below the smallest maximum, which is
        // 2 on a driver without anisotropic filtering. The current value is not looked at, so a
        // second call would change nothing.
        boundedFloat->setValue(1.5f);
    } else if (auto* real = dynamic_cast<FloatPropBase*>(&property)) {
        // Differs from the scale's first value of 1 and is exact in binary, so no rounding in the
        // text encoding can blur the comparison.
        real->setValue(-0.5f);
    } else if (auto* integer = dynamic_cast<IntPropBase*>(&property)) {
        integer->setValue(3);
    } else {
        // FAIL() returns from this function only: the test is marked as failed, but perturbAll
        // goes on with the next property.
        FAIL() << "a property of no known kind";
    }
}

// Once nothing holds its first value any more, a field that a reader skips or a writer leaves out
// shows up as a difference from the source.
void perturbAll(Node& node) {
    for (std::uint32_t i = 0; i < node.staticPropCount(); ++i)
        perturb(*node.staticProp(i));
    // Index 0 is enough, as each of the four kinds has exactly one dynamic property, which the
    // shapes test checks.
    perturb(*node.dynamicProp(0));
}

TEST(FboNodeRecords, EveryKeyLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        for (const NodeKind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.key) + " " + encodingName(encoding));
            const auto saved = kind.make();
            perturbAll(*saved);
            // A new node is named after its label, so a different name is needed to see that the
            // name was loaded too.
            saved->setName("target");
            const std::string record = nodeRecord(*saved, encoding);
            const auto loaded = kind.make();
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_STREQ(loaded->name(), "target");
            // Saving the loaded node again and comparing the records covers whatever the node
            // writes, without a list of properties here. A value lost in loading would be written
            // back as its first value and change the record.
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
        }
    }
}

// A field of a record: a static property's index, or one of these.
enum Field : int { Freeze = -1, Alpha = -2, Float = -3 };

// The fields stand in the order in which the record stores them, which need not be the order of
// the static properties. A number from 0 up is a static property's index; the negative ones are
// the constants of Field.
struct Layout {
    const char* key;
    std::uint16_t version;
    std::vector<int> fields;
};

using F = FboNodeSlots;
using Full = FboFullNodeSlots;
using Scene = SceneFboNodeSlots;

// Version 1 of "fbo" serves as the base for its neighbours: version 0 is the same list without
// Float, and version 2 puts samples in front.
const std::vector<int> fboLayout1 = {
    F::square,    F::powerOfTwo, F::width, F::height, Alpha, F::depthBuffer, F::stencilBuffer,
    F::minFilter, F::magFilter,  F::wrapS, F::wrapT,  Float, Freeze};

// Works on its own copy, so the shared base list stays as it is. The field must be in the list,
// because erasing at end() is undefined.
std::vector<int> without(std::vector<int> fields, int field) {
    fields.erase(std::find(fields.begin(), fields.end(), field));
    return fields;
}

// Puts the field in front and keeps the order of the rest, again on a copy: before(8, {1, 2})
// gives {8, 1, 2}.
std::vector<int> before(int field, std::vector<int> fields) {
    fields.insert(fields.begin(), field);
    return fields;
}

// Every static property in order, then freeze.
std::vector<int> standard(int staticCount) {
    std::vector<int> fields;
    // standard(2) gives {0, 1, Freeze}. With 0 the loop does not run and Freeze alone remains,
    // which is the whole layout of "fbo.scene.wrap".
    for (int i = 0; i < staticCount; ++i)
        fields.push_back(i);
    fields.push_back(Freeze);
    return fields;
}

// Versions 6 of "fbo" and 3 of "fbo.full" are one above what the nodes themselves write (5 and 2)
// and must load with the same fields. Before version 5 "fbo" has no depthInTexture, and versions 0
// and 1 of "fbo.full" have no freeze, so those properties must keep their first values.
const Layout layouts[] = {
    {"fbo", 0, without(fboLayout1, Float)},
    {"fbo", 1, fboLayout1},
    {"fbo", 2, before(F::samples, fboLayout1)},
    {"fbo",
     3,
     {F::samples, F::square, F::powerOfTwo, F::width, F::height, Alpha, F::depthBuffer,
      F::stencilBuffer, F::minFilter, F::magFilter, F::wrapS, F::wrapT, Float, F::anisotropy,
      Freeze}},
    {"fbo",
     4,
     {F::format, F::samples, F::square, F::powerOfTwo, F::width, F::height, F::depthBuffer,
      F::stencilBuffer, F::minFilter, F::magFilter, F::wrapS, F::wrapT, F::anisotropy, Freeze}},
    {"fbo", 5, standard(14)},
    {"fbo", 6, standard(14)},
    {"fbo.full",
     0,
     {Full::samples, Alpha, Full::depthBuffer, Full::stencilBuffer, Full::minFilter,
      Full::magFilter, Full::wrapS, Full::wrapT, Float}},
    {"fbo.full",
     1,
     {Full::format, Full::samples, Full::depthBuffer, Full::stencilBuffer, Full::minFilter,
      Full::magFilter, Full::wrapS, Full::wrapT}},
    {"fbo.full", 2, standard(8)},
    {"fbo.full", 3, standard(8)},
    {"fbo.scene",
     0,
     {Scene::format, Scene::samples, Scene::depthBuffer, Scene::stencilBuffer, Scene::minFilter,
      Scene::magFilter, Scene::wrapS, Scene::wrapT, Freeze}},
    {"fbo.scene", 1, standard(9)},
    {"fbo.scene.wrap", 0, standard(0)},
};

// The key is a std::string, so the comparison with the table is one of text and not of pointers.
// An unknown key gives null.
std::unique_ptr<Node> make(const std::string& key) {
    for (const NodeKind& kind : kinds) {
        if (key == kind.key)
            return kind.make();
    }
    return nullptr;
}

// Decides where an expected value comes from: a field that the layout holds must match the source,
// any other must match a fresh node.
bool holds(const std::vector<int>& fields, int field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// The record of a layout with the source's values and the two flags, followed (when asked) by an
// i32 that belongs to whatever comes next in the file.
std::string layoutRecord(const Layout& layout, Node& source, bool alpha, bool isFloat,
                         Encoding encoding, bool followed = true) {
    // The record is put together by hand, because a node saves only its present version. A string
    // and the 16-bit version come first, then the fields in the layout's order.
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(layout.version);
        for (int field : layout.fields) {
            // The alpha and float flags no longer have a property in the nodes, so a temporary one
            // writes them in a property's stored form and not as a bare bool.
            DynamicName<BoolPropBase> flag;
            // The value is set on every pass but written only when the field is Alpha or Float.
            // For other fields it is ignored.
            flag.setValue(field == Alpha ? alpha : isFloat);
            if (field >= 0)
                source.staticProp(std::uint32_t(field))->write(writer);
            else if (field == Freeze)
                source.dynamicProp(0)->write(writer);
            else
                flag.write(writer);
        }
        // The number after the record shows where reading stopped. It must be left off when the
        // record is to be cut, or the cut would fall into it and not into the last field.
        if (followed)
            writer.write(std::int32_t(9));
    });
}

TEST(FboNodeRecords, OlderLayoutsLoadTheirFieldsAndKeepTheRest) {
    const bool flagCases[][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (Encoding encoding : encodings) {
        for (const Layout& layout : layouts) {
            for (const auto& flags : flagCases) {
                const bool alpha = flags[0];
                // A layout without a float flag cannot pass one on, so the expectation has to drop
                // it. For "fbo" version 0 the case {true, true} therefore expects the format of
                // alpha without float, GL_SRGB_ALPHA.
                const bool isFloat = flags[1] && holds(layout.fields, Float);
                SCOPED_TRACE(std::string(layout.key) + " version " +
                             std::to_string(layout.version) + " " + encodingName(encoding) +
                             " alpha " + std::to_string(alpha) + " float " +
                             std::to_string(isFloat));
                const auto source = make(layout.key);
                perturbAll(*source);
                // Three nodes take part: source gives the stored values, fresh shows the first
                // values, and loaded starts out like fresh and reads the record.
                const auto fresh = make(layout.key);
                const auto loaded = make(layout.key);
                withReader(layoutRecord(layout, *source, alpha, isFloat, encoding), encoding,
                           [&](Kyed::DemoReader& reader) {
                               loaded->readHeader(reader);
                               // Had the node read too little, this would pick up the rest of its
                               // own fields; had it read too much, the 9 would be gone.
                               std::int32_t next = 0;
                               reader.read(next);
                               EXPECT_EQ(next, 9); // the record took no more than its own
                           });
                for (std::uint32_t i = 0; i < loaded->staticPropCount(); ++i) {
                    const Node& expected = holds(layout.fields, int(i)) ? *source : *fresh;
                    // Where the record has an alpha flag it has no format, so property 0 matches
                    // neither source nor fresh: it must be the format worked out from the flags.
                    if (i == 0 && holds(layout.fields, Alpha)) {
                        EXPECT_EQ(static_cast<EnumProp&>(*loaded->staticProp(0)).value(),
                                  std::int32_t(legacyTargetFormat(alpha, isFloat)));
                        continue;
                    }
                    // Comparing the text of the properties treats every kind alike. The cast is
                    // sound because the nodes were created non-const and only this reference adds
                    // the const.
                    EXPECT_EQ(NodeTest::propertyText(*loaded->staticProp(i)),
                              NodeTest::propertyText(*const_cast<Node&>(expected).staticProp(i)))
                        << "static property " << i;
                }
                const Node& expected = holds(layout.fields, Freeze) ? *source : *fresh;
                EXPECT_EQ(NodeTest::propertyText(*loaded->dynamicProp(0)),
                          NodeTest::propertyText(*const_cast<Node&>(expected).dynamicProp(0)));
            }
        }
    }
}

TEST(FboNodeRecords, OlderFlagsStandForFormats) {
    struct Case {
        bool alpha;
        bool isFloat;
        std::uint32_t format;
    };
    // The float flag chooses between the sRGB formats and the floating-point ones, and the alpha
    // flag decides whether the format has an alpha channel.
    const Case cases[] = {{false, false, GL_SRGB},
                          {true, false, GL_SRGB_ALPHA},
                          {false, true, GL_R11F_G11F_B10F},
                          {true, true, GL_RGBA16F}};
    for (const Case& c : cases)
        EXPECT_EQ(legacyTargetFormat(c.alpha, c.isFloat), c.format) << c.alpha << c.isFloat;
}

TEST(FboNodeRecords, ACutRecordIsAStreamError) {
    for (Encoding encoding : encodings) {
        for (const Layout& layout : layouts) {
            // Making one side a std::string compares the text of the keys, where two char pointers
            // would compare addresses.
            if (layout.fields.empty() || layout.key == std::string("fbo.scene.wrap"))
                continue;
            SCOPED_TRACE(std::string(layout.key) + " version " + std::to_string(layout.version) +
                         " " + encodingName(encoding));
            const auto source = make(layout.key);
            // Nothing follows the record here, so the cut hits its last field. In text the search
            // for a newline starts at size - 2 to pass over the final one: for "a\nb\n" it finds
            // index 1 and keeps "a\n". In binary just the last byte goes.
            const std::string whole = layoutRecord(layout, *source, true, true, encoding, false);
            // Without the last byte of the last field, or the whole line of a text record.
            const std::string cut = encoding == Encoding::Text
                                        ? whole.substr(0, whole.rfind('\n', whole.size() - 2) + 1)
                                        : whole.substr(0, whole.size() - 1);
            const auto loaded = make(layout.key);
            EXPECT_THROW(withReader(cut, encoding,
                                    [&](Kyed::DemoReader& reader) { loaded->readHeader(reader); }),
                         std::runtime_error);
        }
    }
}

} // namespace

} // namespace fbo_node_records_test
