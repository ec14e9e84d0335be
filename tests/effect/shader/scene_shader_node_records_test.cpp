// The scene-shader patch node's record (versions 0-4, the old key's form), the block index
// mapping of older records, and the registration of the three scene-shader nodes.

#include "effect/core/blocks/time_block.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/scene/scene_state.h"
#include "effect/shader/scene_shader_adapter_node.h"
#include "effect/shader/scene_shader_node.h"
#include "effect/shader/scene_shader_switch_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace scene_shader_node_records_test {

namespace {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;
using Slots = SceneShaderNodeSlots;

// A node whose every property differs from its initial value.
void setMarkers(SceneShaderNode& node) {
    // The path is only stored and written out by these tests; the test of the old key's record
    // sets it back to empty before comparing.
    node.patchFile().setPath("db://wave");
    node.options().setOptions(ShaderBank::Options(ShaderBank::Phong, 0x20004));
    // Each index property gets ten times its own slot number, so a value read back names the slot
    // it came from: slot 10 holds 100 and slot 11 holds 110. A property stored or read out of
    // order therefore shows up as a wrong multiple.
    for (std::uint32_t i = Slots::textureIndex; i <= Slots::backColormapIndex; ++i)
        node.indexProp(Slots::StaticProps(i)).setValue(std::int32_t(i) * 10);
    // Only the fixed properties are marked, because uniforms follow them and may be of other
    // types. Colours and bounded floats are picked out by dynamic_cast first; whatever remains
    // must be a FloatPropBase, since the last branch casts without a check. Plain floats get their
    // index plus 2, so index 10 holds 12 and index 15 holds 17.
    for (std::uint32_t i = 0; i < SceneShaderNode::fixedDynamicPropCount; ++i) {
        DynamicProperty* property = node.dynamicProp(i);
        if (auto* color = dynamic_cast<AbstractColorProp*>(property))
            color->setRgb({0.25f, 0.5f, 0.125f});
        else if (auto* bounded = dynamic_cast<BoundedFloatPropBase*>(property))
            bounded->setValue(0.25f);
        else
            static_cast<FloatPropBase&>(*property).setValue(float(i) + 2);
    }
}

// The record that a node of the given version would hold: what the version stores of the
// properties of node, in order (without the patch file and the uniform list for the old key).
std::string olderRecord(SceneShaderNode& node, std::uint16_t version, bool legacy) {
    // Slot 0, the patch file, is left out here because it is written separately below. Slots 11
    // and 12 exist from version 2 on.
    const std::vector<std::uint32_t> statics =
        version >= 2 ? std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
                     : std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The indices are those of the current node, appended in ascending order, so each version's
    // record is the current order with gaps. Version 0 gives 0-8, 11, 12; versions 1 and 2 add 15;
    // version 3 adds 9 and 13; version 4 adds 10 and 14 and so has all sixteen.
    std::vector<std::uint32_t> dynamics = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    if (version >= 3)
        dynamics.push_back(9);
    if (version >= 4)
        dynamics.push_back(10);
    // These two belong to every version and must come after 9 and 10 but before 13, which is why
    // the version tests are split around this line.
    dynamics.insert(dynamics.end(), {11, 12});
    if (version >= 3)
        dynamics.push_back(13);
    if (version >= 4)
        dynamics.push_back(14);
    if (version >= 1)
        dynamics.push_back(15);
    std::ostringstream out;
    {
        // The inner scope destroys the writer before the stream's contents are taken.
        Kyed::DemoWriter writer(out, "");
        writer.setObjectIds(true);
        writer.writeString("");
        writer.write(version);
        if (!legacy)
            node.staticProp(0)->write(writer);
        for (std::uint32_t i : statics)
            node.staticProp(i)->write(writer);
        for (std::uint32_t i : dynamics)
            node.dynamicProp(i)->write(writer);
        // A uniform count of zero closes the record, so even a node that has uniforms yields a
        // record without them.
        if (!legacy)
            writer.write(std::uint32_t(0));
    }
    return out.str();
}

// The cast is unchecked: i must be the index of a colour property.
Kyen::Rgba colorOf(SceneShaderNode& node, std::uint32_t i) {
    return static_cast<AbstractColorProp&>(*node.dynamicProp(i)).rgba();
}

float floatOf(SceneShaderNode& node, std::uint32_t i) {
    return static_cast<FloatPropBase&>(*node.dynamicProp(i)).value();
}

// Comparing the second record with the first covers every stored property at once, including those
// not checked one by one. The sixteen fixed properties take indices 0-15, so the added uniform
// must come back at index 16 and bring the count to 17.
TEST(SceneShaderNodeRecord, RoundTripsWithItsUniformsInBothEncodings) {
    for (Encoding encoding : {Encoding::Binary, Encoding::Text}) {
        SceneShaderNode node;
        setMarkers(node);
        node.addUniform(UniformProperty(GL_FLOAT_VEC3, "wave_direction"));
        const std::string record = nodeRecord(node, encoding);
        SceneShaderNode again;
        readNodeRecord(again, record, encoding, 1);
        EXPECT_EQ(again.dynamicPropCount(), 17u);
        EXPECT_STREQ(again.dynamicProp(16)->name(), "wave_direction");
        EXPECT_EQ(again.patchFile().path(), "db://wave");
        EXPECT_EQ(nodeRecord(again, encoding), record);
    }
}

TEST(SceneShaderNodeRecord, TheOldKeysRecordIsReadAndWrittenInTheCurrentForm) {
    SceneShaderNode marked;
    setMarkers(marked);
    // The old form carries no patch file, so the node that reads it cannot learn the path.
    // Clearing it here lets the two records below be equal.
    marked.patchFile().setPath("");
    SceneShaderNode legacy(true);
    readNodeRecord(legacy, olderRecord(marked, 4, true), Encoding::Binary, 1);
    EXPECT_STREQ(legacy.typeKey(), "shader.scene.patch");
    EXPECT_EQ(nodeRecord(legacy, Encoding::Binary), nodeRecord(marked, Encoding::Binary));
}

// Each version's record is read into a fresh node, so a property the record lacks must still have
// its initial value, and one it holds must have its marker. The thresholds mirror those in
// olderRecord: with version 3 the tint's green is 0.5 while its strength, stored from version 4
// on, stays 1.
TEST(SceneShaderNodeRecord, OlderVersionsKeepTheInitialValuesOfWhatTheyLack) {
    SceneShaderNode marked;
    setMarkers(marked);
    for (std::uint16_t version = 0; version <= 4; ++version) {
        SceneShaderNode node;
        readNodeRecord(node, olderRecord(marked, version, false), Encoding::Binary, 1);
        EXPECT_EQ(node.indexProp(Slots::refractionCubeIndex).value(), 100) << version;
        EXPECT_EQ(node.indexProp(Slots::frontColormapIndex).value(), version >= 2 ? 110 : 0);
        EXPECT_FLOAT_EQ(colorOf(node, Slots::reflectionTint).g, version >= 3 ? 0.5f : 1);
        EXPECT_FLOAT_EQ(colorOf(node, Slots::refractionTint).g, version >= 3 ? 0.5f : 1);
        EXPECT_EQ(floatOf(node, Slots::reflectionTintStrength), version >= 4 ? 12 : 1);
        EXPECT_EQ(floatOf(node, Slots::refractionTintStrength), version >= 4 ? 16 : 1);
        EXPECT_EQ(floatOf(node, Slots::bumpScale), version >= 1 ? 17 : 1) << version;
        EXPECT_EQ(floatOf(node, Slots::refractionRatio), 14) << version;
    }
}

TEST(SceneShaderNodeRecord, BlocksOfOlderRecordsAnimateTheirPropertiesNow) {
    SceneShaderNode node;
    node.addUniform(UniformProperty(GL_FLOAT, "u"));
    // A stored index counts only the properties its version had, so it shifts by the gaps below
    // it. Version 0 had eleven: stored 9 is now 11, and stored 11, the first uniform then, is now
    // 16. Version 3 lacked only 10 and 14, so stored 10 becomes 11 and stored 13 becomes 15.
    const struct {
        std::uint16_t version;
        std::uint32_t stored;
        std::int32_t current;
    } cases[] = {{0, 9, 11}, {0, 11, 16}, {1, 11, 15}, {2, 11, 15}, {2, 12, 16},
                 {3, 9, 9},  {3, 10, 11}, {3, 13, 15}, {4, 13, 13}, {0, 8, 8}};
    for (const auto& c : cases) {
        std::unique_ptr<TimeBlock> block;
        EXPECT_EQ(node.createBlock(c.stored, c.version, block), c.current)
            << c.version << ": " << c.stored;
        EXPECT_NE(block, nullptr);
    }
    // The node has 17 dynamic properties, so index 17 is the first past the end. The largest value
    // guards against overflow: version 0 moves its uniforms up by 5, and 0xFFFFFFFF + 5 wraps to 4
    // in 32 bits, which would pass as a valid index.
    for (std::uint32_t beyond : {17u, 0xFFFFFFFFu}) {
        std::unique_ptr<TimeBlock> block;
        EXPECT_THROW(node.createBlock(beyond, 0, block), std::runtime_error) << beyond;
    }
}

TEST(SceneShaderNodeRecord, ANewNodeHoldsTheInitialValues) {
    SceneShaderNode node;
    EXPECT_EQ(node.options().options().model, 0);
    EXPECT_EQ(node.options().options().flags, 0x140000du);
    EXPECT_EQ(node.dynamicPropCount(), 16u);
    EXPECT_FLOAT_EQ(colorOf(node, Slots::frontColor).r, 1);
    EXPECT_FLOAT_EQ(colorOf(node, Slots::backColor).a, 1);
    EXPECT_EQ(node.value<Slots::frontShininess>(), 32);
    EXPECT_EQ(node.value<Slots::alphaTest>(), 0.5f);
    EXPECT_EQ(node.value<Slots::refractionTintStrength>(), 1);
    EXPECT_EQ(node.revision(), 0);
    // A changed texture index leaves the revision alone, while the options and the patch file each
    // raise it by one.
    node.staticPropChanged(node.staticProp(Slots::textureIndex));
    EXPECT_EQ(node.revision(), 0);
    node.staticPropChanged(node.staticProp(Slots::options));
    node.staticPropChanged(node.staticProp(Slots::patchFile));
    EXPECT_EQ(node.revision(), 2);
    SceneState state;
    state.hdr = 1;
    state.fogEnabled = 1;
    // The state adds flags to the node's own instead of replacing them. Neither added bit is in
    // 0x140000d, so the sum is 0x150800d.
    EXPECT_EQ(node.requirements(state).flags, 0x140000du | 0x8000u | 0x100000u);
}

TEST(SceneShaderNodeRegistration, KeysAndTheirOpenGlRequirements) {
    NodeRegistry registry;
    registerSceneShaderNode(registry);
    registerSceneShaderAdapterNode(registry);
    registerSceneShaderSwitchNode(registry);
    EXPECT_EQ(registry.keys(),
              (std::vector<std::string>{"shader.scene.patch", "shader.scene", "shader.to-scene",
                                        "shader.to.scene", "switch.sceneshader"}));
    Ky::GlFeatures old;
    old.version = {2, 0, 0};
    const Ky::GlFeatureOverride pose(old);
    for (const std::string& key : registry.keys()) {
        // The switch has no OpenGL requirement and must be created even under the posed version
        // 2.0.
        if (key == "switch.sceneshader") {
            EXPECT_NE(registry.create(key), nullptr);
            continue;
        }
        try {
            registry.create(key);
            // Reached only if creation did not throw, which would mean that the requirement was
            // not enforced.
            ADD_FAILURE() << key;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Missing required features: OpenGL version >= 2.1.0");
        }
    }
    old.version = {2, 1, 0};
    // The second override is nested in the first and, being declared later, is destroyed before
    // it.
    const Ky::GlFeatureOverride newer(old);
    const auto legacy = registry.create("shader.scene");
    EXPECT_TRUE(static_cast<SceneShaderNode&>(*legacy).legacy());
    EXPECT_FALSE(static_cast<SceneShaderNode&>(*registry.create("shader.scene.patch")).legacy());
}

} // namespace

} // namespace scene_shader_node_records_test
