// The environment-map nodes without a context: their registration on drivers with and without
// frame-buffer objects, their shapes and defaults, and their records of every version.

#include "tests/effect/core/node_test_support.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/enum_property.h"
#include "effect/nodes/texture/env_map_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace env_map_nodes_test {

using namespace Kyed::Effect;

namespace {

using Target = CubeTargetSlots;
using Env = EnvMapNodeSlots;

// Throws std::bad_cast when the slot holds another kind of property, so a wrong slot number fails
// the test instead of reading a wrong type.
template <class Prop> Prop& staticOf(Node& node, std::uint32_t index) {
    return dynamic_cast<Prop&>(*node.staticProp(index));
}
// The same for dynamic properties, which are numbered from 0 on their own; static and dynamic
// slots of equal number are unrelated.
template <class Prop> Prop& dynamicOf(Node& node, std::uint32_t index) {
    return dynamic_cast<Prop&>(*node.dynamicProp(index));
}

TEST(EnvMapNodes, AreRegisteredOnlyWithOpenGl14AndFrameBufferObjects) {
    const Ky::GlFeatures reference = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    // Each of the two lesser drivers differs from the reference in one point only, so each
    // requirement is shown to be needed by itself.
    Ky::GlFeatures withoutFbo = reference;
    withoutFbo.extensions[Ky::GlExtension::ExtFramebufferObject] = false;
    Ky::GlFeatures gl13 = reference;
    gl13.version = {1, 3, 0};
    struct Case {
        const char* driver;
        Ky::GlFeatures features;
        bool registered;
    };
    const Case cases[] = {{"reference", reference, true},
                          {"without GL_EXT_framebuffer_object", withoutFbo, false},
                          {"OpenGL 1.3", gl13, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        // Must be in force before the registration calls, since it is these that look at the
        // driver here: on a lesser one they add no key at all, rather than adding a creator that
        // throws.
        const Ky::GlFeatureOverride driver(c.features);
        NodeRegistry registry;
        registerEnvMapNode(registry);
        registerEnvMapDrawNode(registry);
        if (!c.registered) {
            EXPECT_EQ(registry.size(), 0u);
            continue;
        }
        EXPECT_EQ(registry.keys(), (std::vector<std::string>{"envmap", "envmap.draw"}));
        for (const char* key : {"envmap", "envmap.draw"}) {
            const auto node = registry.create(key);
            ASSERT_NE(node, nullptr);
            EXPECT_STREQ(node->typeKey(), key);
            // Both nodes share one label, so only the type key tells them apart.
            EXPECT_STREQ(node->label(), "envmap");
        }
    }
}

TEST(EnvMapNodes, ShapesAndDefaults) {
    EnvMapNode node;
    EnvMapDrawNode draw;
    EXPECT_EQ(node.formatVersion(), 2);
    EXPECT_EQ(draw.formatVersion(), 0);
    EXPECT_EQ(node.inputCount(), 1u);
    EXPECT_EQ(node.input(0)->sinkCount(), 1u);
    EXPECT_EQ(draw.input(0)->sinkCount(), 6u);
    // The input already has its six sinks, and a request for a seventh must be refused.
    EXPECT_FALSE(draw.input(0)->addSink());
    EXPECT_EQ(node.staticPropCount(), 9u);
    EXPECT_EQ(draw.staticPropCount(), 8u);
    EXPECT_EQ(node.dynamicPropCount(), 11u);
    EXPECT_EQ(draw.dynamicPropCount(), 9u);
    // The casts give both addresses the common type that the braced list needs. The loop also
    // shows that the target slots have the same numbers in both nodes.
    for (Node* each : {static_cast<Node*>(&node), static_cast<Node*>(&draw)}) {
        EXPECT_EQ(static_cast<EnumProp&>(*each->staticProp(Target::format)).value(), GL_SRGB);
        EXPECT_EQ(static_cast<BoundedIntPropBase&>(*each->staticProp(Target::size)).value(), 128);
        EXPECT_EQ(static_cast<BoundedIntPropBase&>(*each->staticProp(Target::samples)).value(), -1);
        EXPECT_EQ(static_cast<EnumProp&>(*each->staticProp(Target::minFilter)).value(), GL_LINEAR);
    }
    // A new node starts with every face marked as changed.
    EXPECT_EQ(node.changeMarks(), allCubeFaces);
    EXPECT_EQ(dynamicOf<FloatPropBase>(node, Env::near).value(), 0.5f);
    EXPECT_EQ(dynamicOf<FloatPropBase>(node, Env::far).value(), 100.0f);
    EXPECT_TRUE(dynamicOf<BoolPropBase>(node, Env::clearDepth).value());
    EXPECT_FALSE(dynamicOf<BoolPropBase>(node, Env::clearColor).value());
    EXPECT_FALSE(staticOf<BoolPropBase>(node, Env::depthPass).value());
}

// A field of a record: a static property's index, a dynamic one's plus dynamicBase, or a switch
// of the oldest records that is read and dropped.
constexpr int dynamicBase = 100;
// Negative, so it can be neither a static index nor a dynamic one, which starts at dynamicBase.
constexpr int dropped = -1;

// The order of the fields matters: it is the order in which they are written to the record and in
// which a reader of that version has to take them.
struct Layout {
    std::uint16_t version;
    std::vector<int> fields;
};

// Fifteen entries, two of them dropped switches. The format and the six face updates are absent,
// so a node loaded from such a record must keep its defaults for them.
std::vector<int> layout0() {
    return {Target::size,
            Target::samples,
            dropped,
            Target::depthBuffer,
            Target::stencilBuffer,
            Target::minFilter,
            Target::magFilter,
            Target::anisotropy,
            dropped,
            Env::depthPass,
            dynamicBase + Env::clearColor,
            dynamicBase + Env::clearDepth,
            dynamicBase + Env::clearStencil,
            dynamicBase + Env::near,
            dynamicBase + Env::far};
}

std::vector<int> layout1() {
    std::vector<int> fields = layout0();
    // Takes out both dropped switches, which leaves 13 fields; the format put in front below makes
    // 14.
    fields.erase(std::remove(fields.begin(), fields.end(), dropped), fields.end());
    fields.insert(fields.begin(), Target::format);
    return fields;
}

// Every slot in index order, first the static and then the dynamic ones: 9 + 11 = 20 fields. The
// loops end at depthPass and updateNegativeZ, so a slot added behind either of these would be
// missing here and go unchecked below.
std::vector<int> layout2() {
    std::vector<int> fields;
    for (int i = 0; i <= int(Env::depthPass); ++i)
        fields.push_back(i);
    for (int i = 0; i <= int(Env::updateNegativeZ); ++i)
        fields.push_back(dynamicBase + i);
    return fields;
}

// Undoes the numbering of the layouts: 4 is static property 4 and 103 is dynamic property 3. The
// caller must sort out dropped beforehand, because -1 would turn into a huge unsigned index.
StaticProperty& field(Node& node, int index) {
    return index >= dynamicBase ? *node.dynamicProp(std::uint32_t(index - dynamicBase))
                                : *node.staticProp(std::uint32_t(index));
}

// A node whose every property differs from its default.
void changeAll(EnvMapNode& node) {
    // A value equal to its default could not show whether it was loaded or left alone, so a new
    // property needs a line here with some other value.
    staticOf<EnumProp>(node, Target::format).setValue(GL_RGBA16F);
    staticOf<BoundedIntPropBase>(node, Target::size).setValue(64);
    staticOf<BoundedIntPropBase>(node, Target::samples).setValue(2);
    staticOf<EnumProp>(node, Target::minFilter).setValue(GL_NEAREST);
    staticOf<EnumProp>(node, Target::magFilter).setValue(GL_NEAREST);
    staticOf<BoundedFloatPropBase>(node, Target::anisotropy).setValue(1.5f);
    for (std::uint32_t flag : {Target::depthBuffer, Target::stencilBuffer})
        staticOf<BoolPropBase>(node, flag).setValue(false);
    staticOf<BoolPropBase>(node, Env::depthPass).setValue(true);
    dynamicOf<BoolPropBase>(node, Env::clearColor).setValue(true);
    dynamicOf<BoolPropBase>(node, Env::clearDepth).setValue(false);
    dynamicOf<BoolPropBase>(node, Env::clearStencil).setValue(true);
    dynamicOf<FloatPropBase>(node, Env::near).setValue(2);
    dynamicOf<FloatPropBase>(node, Env::far).setValue(50);
    // The faces get 1 to 6, so updates that land on the wrong face are noticed.
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face)
        dynamicOf<IntPropBase>(node, Env::faceUpdates[face]).setValue(std::int32_t(face + 1));
}

TEST(EnvMapNodes, RecordsOfEveryVersionLoadTheirFieldsAndKeepTheRest) {
    const Layout layouts[] = {{0, layout0()}, {1, layout1()}, {2, layout2()}};
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::to_string(layout.version) + " " + encodingName(encoding));
            EnvMapNode source;
            changeAll(source);
            // The record is put together field by field from the layout, because the node's own
            // format version is 2 and the older layouts have to be imitated.
            const std::string record = recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
                writer.writeString("");
                writer.write(layout.version);
                for (int index : layout.fields) {
                    // Stands in for a switch that has no property in the node any more; it still
                    // has to be written so that the fields behind it keep their places.
                    DynamicName<BoolPropBase> flag;
                    flag.setValue(true);
                    if (index == dropped)
                        flag.write(writer);
                    else
                        field(source, index).write(writer);
                }
                // Marks the end of the fields and is read back below to prove that loading stopped
                // in the right place.
                writer.write(std::int32_t(9));
            });
            EnvMapNode loaded;
            withReader(record, encoding, [&](Kyed::DemoReader& reader) {
                loaded.readHeader(reader);
                std::int32_t next = 0;
                reader.read(next);
                EXPECT_EQ(next, 9); // the record took no more than its own
            });
            const EnvMapNode fresh;
            // Goes through all slots whatever the version, so that fields absent from the record
            // are checked as well.
            for (int index : layout2()) {
                // A field in the record must match the source, any other a fresh node. For version
                // 0 the format is not held, so GL_SRGB is expected although the source has
                // GL_RGBA16F.
                const bool held = std::count(layout.fields.begin(), layout.fields.end(), index);
                // Comparing texts lets one line serve switches, numbers and enums alike.
                EXPECT_EQ(NodeTest::propertyText(field(loaded, index)),
                          NodeTest::propertyText(
                              field(held ? source : const_cast<EnvMapNode&>(fresh), index)))
                    << "field " << index;
            }
        }
    }
}

TEST(EnvMapNodes, EachKeyLoadsWhatItSaved) {
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        EnvMapNode saved;
        changeAll(saved);
        saved.setName("cube");
        const std::string record = NodeTest::nodeRecord(saved, encoding);
        EnvMapNode loaded;
        NodeTest::readNodeRecord(loaded, record, encoding, 1);
        EXPECT_STREQ(loaded.name(), "cube");
        // Equal records mean that all saved properties came through, not just the name checked
        // above.
        EXPECT_EQ(NodeTest::nodeRecord(loaded, encoding), record);

        EnvMapDrawNode draw;
        // The draw node has its own slot numbers for the face updates, so the constants of the
        // other node must not be used here.
        dynamicOf<IntPropBase>(draw, EnvMapDrawNodeSlots::updateNegativeY).setValue(3);
        const std::string drawRecord = NodeTest::nodeRecord(draw, encoding);
        EnvMapDrawNode drawLoaded;
        NodeTest::readNodeRecord(drawLoaded, drawRecord, encoding, 1);
        EXPECT_EQ(dynamicOf<IntPropBase>(drawLoaded, EnvMapDrawNodeSlots::updateNegativeY).value(),
                  3);
    }
}

} // namespace

} // namespace env_map_nodes_test
