// The full-screen pass nodes without a context: keys, labels and shapes, the requirement texts of
// their creators, the records of their older versions, and the geometry they compute.

#include "tests/effect/core/block_record_support.h"
#include "tests/effect/core/node_test_support.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/nodes/post/generic_post_node.h"
#include "effect/nodes/post/mask_fade_nodes.h"
#include "effect/nodes/post/pixelate_node.h"
#include "effect/nodes/post/spin_blur_node.h"
#include "effect/nodes/post/static_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pass_nodes_test {

using namespace Kyed::Effect;

namespace {

// One row describes everything expected of a single registration function, and three tests below
// walk the same table. The key test tries each key of a row, the requirement test uses the first
// key and the record test the last one, so a row needs at least one key.
struct Shape {
    void (*registerNodes)(NodeRegistry&);
    // Compared as a whole with the keys of a registry that held nothing before, so both an extra
    // key and another order fail.
    std::vector<std::string> keys;
    const char* label;
    const char* typeKey;
    std::uint32_t inputs, statics, dynamics;
    std::uint16_t version;
    const char* requirement; // null: none
};

// Compared character by character with the exception's text, so a change of wording in the feature
// check has to be made here too.
const char* const version21 = "Missing required features: OpenGL version >= 2.1.0";

// Two keys may lead to one type: both names of the colour mask create a node whose type key is
// "color-mask". Label and type key are separate columns because they differ for "post.full" and
// "spin2".
const Shape shapes[] = {
    {registerColorMaskNode,
     {"color mask", "color-mask"},
     "color-mask",
     "color-mask",
     1,
     0,
     5,
     0,
     nullptr},
    {registerFadeNode, {"fade"}, "fade", "fade", 2, 0, 1, 0, nullptr},
    {registerGenericPostProcFullNode, {"post.full"}, "post", "post.full", 1, 4, 0, 3, version21},
    {registerPixelateNode,
     {"pixelate"},
     "pixelate",
     "pixelate",
     1,
     4,
     2,
     0,
     "Missing required features: (OpenGL version >= 2.1.0 AND GL_EXT_framebuffer_object)"},
    {registerSpinBlur2Node, {"spin2"}, "spin", "spin2", 4, 1, 2, 3, version21},
    {registerStaticNode, {"static"}, "static", "static", 4, 0, 5, 0, version21},
};

TEST(PassNodes, KeysLabelsShapesAndNoCategory) {
    // Has to outlive the creations below, because creators with a requirement throw when the
    // current driver does not meet it.
    const Ky::ReferenceDriverPose driver;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.typeKey);
        NodeRegistry registry;
        shape.registerNodes(registry);
        EXPECT_EQ(registry.keys(), shape.keys);
        EXPECT_TRUE(registry.categories().empty());
        for (const std::string& key : shape.keys) {
            const auto node = registry.create(key);
            // Ends the test here on null, since the lines below go through the pointer.
            ASSERT_NE(node, nullptr);
            EXPECT_STREQ(node->label(), shape.label);
            EXPECT_STREQ(node->typeKey(), shape.typeKey);
            EXPECT_EQ(node->formatVersion(), shape.version);
            // The three counts are asserted, not just expected, because they bound the loops that
            // follow: with a wrong count those would ask the node for slots it does not have.
            ASSERT_EQ(node->inputCount(), shape.inputs);
            ASSERT_EQ(node->staticPropCount(), shape.statics);
            ASSERT_EQ(node->dynamicPropCount(), shape.dynamics);
            // A null name fails these checks as well, since EXPECT_STREQ tells null from an empty
            // string.
            for (std::uint32_t i = 0; i < shape.inputs; ++i)
                EXPECT_STREQ(node->input(i)->name(), "");
            for (std::uint32_t i = 0; i < shape.statics; ++i)
                EXPECT_STREQ(node->staticProp(i)->name(), "");
            for (std::uint32_t i = 0; i < shape.dynamics; ++i)
                EXPECT_STREQ(node->dynamicProp(i)->name(), "");
        }
    }
}

TEST(PassNodes, CreatorsNameTheirWholeRequirement) {
    // Only the version is lowered and the extensions of the reference driver stay. The pixelate
    // row therefore shows that the message names the whole condition, including the extension that
    // is present, and not just the part that failed.
    Ky::GlFeatures gl20 = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    gl20.version = {2, 0, 0};
    const Ky::GlFeatureOverride pose(gl20);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.typeKey);
        NodeRegistry registry;
        shape.registerNodes(registry);
        // Nodes without a requirement must still be created on this lower version.
        if (shape.requirement == nullptr) {
            EXPECT_NE(registry.create(shape.keys[0]), nullptr);
            continue;
        }
        // A creator that returns normally reaches ADD_FAILURE, which lets the loop go on to the
        // next row. An exception of a type other than runtime_error is not caught here and fails
        // the whole test.
        try {
            registry.create(shape.keys[0]);
            ADD_FAILURE() << "made without its requirement";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), shape.requirement);
        }
    }
}

TEST(PassNodes, Defaults) {
    const Ky::ReferenceDriverPose driver;
    ColorMaskNode mask;
    // The casts to references are checks in themselves: a property of another kind throws
    // std::bad_cast and fails the test.
    const Kyen::Rgba tint = dynamic_cast<AbstractColorProp&>(*mask.dynamicProp(0)).rgba();
    EXPECT_EQ(std::vector<float>({tint.r, tint.g, tint.b}), std::vector<float>({0, 0, 0}));
    FadeNode fade;
    const auto& fadeColor = dynamic_cast<AbstractColorProp&>(*fade.dynamicProp(0));
    EXPECT_EQ(fadeColor.colorModel(), 1);
    EXPECT_EQ(fadeColor.rgba().r, 1.0f);
    EXPECT_EQ(fadeColor.alpha(), 0.0f);
    EXPECT_EQ(fade.input(1)->sinkCount(), 0u);
    PixelateNode pixelate;
    EXPECT_EQ(dynamic_cast<EnumProp&>(*pixelate.staticProp(0)).value(), GL_SRGB);
    // Looks the value up by its position in the domain, so adding or removing an entry before
    // index 16 breaks this line.
    EXPECT_EQ(dynamic_cast<EnumProp&>(*pixelate.staticProp(0)).domain()[16].value,
              GL_SLUMINANCE_ALPHA);
    EXPECT_FALSE(pixelate.target().texture); // no GL work before the node is active
    GenericPostProcFullNode post;
    EXPECT_STREQ(post.infoText(), "");
    EXPECT_FALSE(post.sharedData()); // the quad buffer is made at init
}

// A record of an older version: the header, then the fields.
std::string olderRecord(Encoding encoding, std::uint16_t version,
                        const std::function<void(Kyed::DemoWriter&)>& fields) {
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(version);
        fields(writer);
        // A marker behind the last field. If a node reads one field too many or too few, the
        // reader stands elsewhere and readOlder does not find the 9.
        writer.write(std::int32_t(9));
    });
}

void writeEnum(Kyed::DemoWriter& writer, std::int32_t value) {
    // The node is made only to borrow one of its enum properties, so that the value is written by
    // the property's own code in whichever encoding the writer uses.
    GenericPostProcFullNode holder;
    auto& property = dynamic_cast<EnumProp&>(*holder.staticProp(0));
    property.setValue(value);
    property.write(writer);
}

void writeBool(Kyed::DemoWriter& writer, bool value) {
    DynamicName<BoolPropBase> property;
    property.setValue(value);
    property.write(writer);
}

void writeInt(Kyed::DemoWriter& writer, std::int32_t value) {
    IntProp property;
    property.setValue(value);
    property.write(writer);
}

void writeFloat(Kyed::DemoWriter& writer, float value) {
    DynamicName<FloatPropBase> property;
    property.setValue(value);
    property.write(writer);
}

// Reads the record into the node and checks it took no more than its own.
void readOlder(Node& node, const std::string& record, Encoding encoding) {
    withReader(record, encoding, [&](Kyed::DemoReader& reader) {
        // Expected to take the name, the version and all the fields of that version, which leaves
        // the marker of olderRecord as the next value.
        node.readHeader(reader);
        std::int32_t next = 0;
        reader.read(next);
        EXPECT_EQ(next, 9);
    });
}

// Brings switches and enums to one integer type, so that a table can hold both: a depth test that
// is on compares as 1. The pointer cast gives null for anything but a switch, and the reference
// cast then throws if the property is no enum either.
std::int32_t staticValue(Node& node, std::uint32_t index) {
    StaticProperty* property = node.staticProp(index);
    if (auto* flag = dynamic_cast<BoolPropBase*>(property))
        return flag->value();
    return dynamic_cast<EnumProp&>(*property).value();
}

TEST(PassNodeRecords, OlderPostRecordsMapTheirBlendModes) {
    // What a record lacks is filled in: without an equation it is GL_FUNC_ADD, and without a depth
    // switch the test is off. Version 0 holds just a mode, where 2 becomes GL_ONE, GL_ONE and 0
    // becomes GL_ONE, GL_ZERO. The unknown mode 7 ends up like 0.
    const struct {
        std::uint16_t version;
        std::function<void(Kyed::DemoWriter&)> fields;
        std::int32_t source, destination, equation, depthTest;
    } cases[] = {
        {0, [](Kyed::DemoWriter& w) { writeEnum(w, 2); }, GL_ONE, GL_ONE, GL_FUNC_ADD, 0},
        {0, [](Kyed::DemoWriter& w) { writeEnum(w, 0); }, GL_ONE, GL_ZERO, GL_FUNC_ADD, 0},
        {0, [](Kyed::DemoWriter& w) { writeEnum(w, 7); }, GL_ONE, GL_ZERO, GL_FUNC_ADD, 0},
        {1,
         [](Kyed::DemoWriter& w) {
             // Version 1 still stores a mode, here 1 for alpha blending, but adds the depth switch
             // behind it.
             writeEnum(w, 1);
             writeBool(w, true);
         },
         GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 1},
        {2,
         [](Kyed::DemoWriter& w) {
             // From version 2 on the two factors are stored themselves and must arrive unmapped.
             writeEnum(w, GL_DST_COLOR);
             writeEnum(w, GL_SRC_COLOR);
             writeBool(w, true);
         },
         GL_DST_COLOR, GL_SRC_COLOR, GL_FUNC_ADD, 1},
        {3,
         [](Kyed::DemoWriter& w) {
             // Version 3 puts the equation between the factors and the switch. GL_MAX is used
             // because it differs from the equation that older records receive.
             writeEnum(w, GL_ZERO);
             writeEnum(w, GL_ONE);
             writeEnum(w, GL_MAX);
             writeBool(w, false);
         },
         GL_ZERO, GL_ONE, GL_MAX, 0},
    };
    const Ky::ReferenceDriverPose driver;
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("version " + std::to_string(c.version) + " " + encodingName(encoding));
            // A new node for each case, so no value of the case before can make a check pass.
            GenericPostProcFullNode node;
            readOlder(node, olderRecord(encoding, c.version, c.fields), encoding);
            EXPECT_EQ(staticValue(node, 0), c.source);
            EXPECT_EQ(staticValue(node, 1), c.destination);
            EXPECT_EQ(staticValue(node, 2), c.equation);
            EXPECT_EQ(staticValue(node, 3), c.depthTest);
        }
    }
}

TEST(PassNodeRecords, OlderSpinRecordsStartWithTheLayerCount) {
    const Ky::ReferenceDriverPose driver;
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        for (std::uint16_t version : {1, 2}) {
            SCOPED_TRACE("version " + std::to_string(version) + " " + encodingName(encoding));
            SpinBlur2Node node;
            readOlder(node,
                      olderRecord(encoding, version,
                                  [version](Kyed::DemoWriter& w) {
                                      // The count comes first in the record although it is dynamic
                                      // property 1 of the node, so record order and slot order
                                      // must not be confused.
                                      writeInt(w, 5);
                                      writeBool(w, false);
                                      // Only version 1 has this second switch. It is true while
                                      // the kept one is false, so a reader that stores the wrong
                                      // one of the two fails the check for 0 below.
                                      if (version == 1)
                                          writeBool(w, true);
                                      writeFloat(w, -0.5f);
                                  }),
                      encoding);
            EXPECT_EQ(dynamic_cast<IntPropBase&>(*node.dynamicProp(1)).value(), 5);
            EXPECT_EQ(staticValue(node, 0), 0);
            EXPECT_EQ(dynamic_cast<FloatPropBase&>(*node.dynamicProp(0)).value(), -0.5f);
        }
    }
}

TEST(PassNodeRecords, EveryKeyLoadsWhatItSaved) {
    const Ky::ReferenceDriverPose driver;
    for (const Shape& shape : shapes) {
        NodeRegistry registry;
        shape.registerNodes(registry);
        for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
            SCOPED_TRACE(std::string(shape.typeKey) + " " + encodingName(encoding));
            // The last key equals the type key in every row, also for the colour mask with its two
            // keys.
            const auto saved = registry.create(shape.keys.back());
            for (std::uint32_t i = 0; i < saved->dynamicPropCount(); ++i) {
                // Each float gets a value of its own, 0.375 in slot 0 and 1.375 in slot 1, so two
                // exchanged slots show up. These fractions are exact in binary. Properties of
                // other kinds keep their defaults.
                if (auto* real = dynamic_cast<FloatPropBase*>(saved->dynamicProp(i)))
                    real->setValue(0.375f + float(i));
            }
            saved->setName("chosen");
            const std::string record = NodeTest::nodeRecord(*saved, encoding);
            const auto loaded = registry.create(shape.keys.back());
            NodeTest::readNodeRecord(*loaded, record, encoding, 1);
            // Saving the loaded node again and comparing the records covers name and properties at
            // once, without a list of them for each type.
            EXPECT_EQ(NodeTest::nodeRecord(*loaded, encoding), record);
        }
    }
}

TEST(SpinBlurGeometry, LayerCountIsAtLeastOneAndAtMostTheUniformsHold) {
    const Ky::ReferenceDriverPose driver;
    const std::uint32_t components = Ky::glLimits().maxFragmentUniformComponents;
    // Keeps the unsigned subtraction below from wrapping round and the cap well above zero: 65
    // components would give (65 - 16) / 12 = 4.
    ASSERT_GT(components, 64u);
    // Sets 16 components aside and counts 12 for each layer, rounding down, so 1024 components
    // would allow 84 layers. The first case expects 12 layers unclamped, which takes at least 160
    // components.
    const std::int32_t cap = std::int32_t((components - 16) / 12);
    const struct {
        std::int32_t stored, used;
    } cases[] = {{12, 12}, {0, 1}, {-7, 1}, {cap, cap}, {cap + 1, cap}, {2147483647, cap}};
    for (const auto& c : cases) {
        SpinBlur2Node node;
        dynamic_cast<IntPropBase&>(*node.dynamicProp(1)).setValue(c.stored);
        EXPECT_EQ(node.usedLayerCount(), c.used) << c.stored;
        // The limit applies to the count in use only; the property must keep the number it was
        // given, even a negative one.
        EXPECT_EQ(dynamic_cast<IntPropBase&>(*node.dynamicProp(1)).value(), c.stored);
    }
}

TEST(SpinBlurGeometry, UnconnectedMatricesWithoutAspectSampleThePlainCoordinate) {
    const Ky::ReferenceDriverPose driver;
    SpinBlur2Node node;
    dynamic_cast<BoolPropBase&>(*node.staticProp(0)).setValue(false);
    node.computeMatrices(3, 16, 16);
    // Six floats for each layer: a 2 by 2 identity followed by a zero offset.
    const std::vector<float> identity = {1, 0, 0, 1, 0, 0};
    // Three layers of six floats. Asserted because the slices below would otherwise run past the
    // end.
    ASSERT_EQ(node.matrices().size(), 18u);
    for (std::size_t layer = 0; layer < 3; ++layer) {
        const std::vector<float> got(node.matrices().begin() + long(layer) * 6,
                                     node.matrices().begin() + long(layer) * 6 + 6);
        EXPECT_EQ(got, identity) << layer;
    }
}

TEST(StaticGeometry, NoiseCoordinatesKeepUnitsSquareAndOffsetsRunUpTheRows) {
    const Ky::ReferenceDriverPose driver;
    StaticNode node;
    dynamic_cast<FloatPropBase&>(*node.dynamicProp(StaticNodeSlots::offsetStart)).setValue(0.25f);
    dynamic_cast<FloatPropBase&>(*node.dynamicProp(StaticNodeSlots::offsetSpan)).setValue(2);
    const StaticNode::Quad quad = node.quad(identityMatrix4, 16.0f / 9.0f);
    // The same expression as the argument above, so the exact comparison of floats holds.
    const float r = 16.0f / 9.0f;
    EXPECT_EQ(std::vector<float>(quad.noiseCoord.begin(), quad.noiseCoord.end()),
              std::vector<float>({0, 0, r, 0, r, 1, 0, 1}));
    // The first two corners are the lower row and get the start, 0.25; the last two get start plus
    // span, 0.25 + 2 = 2.25.
    EXPECT_EQ(std::vector<float>(quad.offsetCoord.begin(), quad.offsetCoord.end()),
              std::vector<float>({0.25f, 0.25f, 2.25f, 2.25f}));
    // With aspect 1 the translation is simply added to each corner: (1, 0) becomes (1.5, -1) and
    // (1, 1) becomes (1.5, 0).
    const StaticNode::Quad moved = node.quad(translationMatrix(0.5f, -1, 0), 1);
    EXPECT_EQ(std::vector<float>(moved.noiseCoord.begin(), moved.noiseCoord.end()),
              std::vector<float>({0.5f, -1, 1.5f, -1, 1.5f, 0, 0.5f, 0}));
}

} // namespace

} // namespace pass_nodes_test
