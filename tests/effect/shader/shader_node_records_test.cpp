/*
 * Shader graph nodes are written to records and read back, with attention to their uniform lists,
 * and are created through the registry under posed OpenGL versions. The round trip writes a node
 * to a string, reads that into a second node and writes it again, so equal strings prove that
 * nothing was lost. Faulty input is made by editing a good record, and an older record is written
 * field by field. The registration test poses a version too low for creation first, then one that
 * suffices.
 */
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/vector_property.h"
#include "effect/shader/program_nodes.h"
#include "effect/shader/shader_stage_nodes.h"
#include "effect/shader/uniform_property.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace shader_node_records_test {

namespace {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;

// A type's position here is also the index of its uniform in the round-trip test, because the
// uniforms are added in this order to a node without other dynamic properties.
const std::uint32_t acceptedTypes[] = {
    GL_FLOAT,      GL_FLOAT_VEC2,   GL_FLOAT_VEC3,        GL_FLOAT_VEC4,       GL_BOOL,
    GL_INT,        GL_FLOAT_MAT3,   GL_FLOAT_MAT4,        GL_SAMPLER_1D,       GL_SAMPLER_2D,
    GL_SAMPLER_3D, GL_SAMPLER_CUBE, GL_SAMPLER_1D_SHADOW, GL_SAMPLER_2D_SHADOW};

TEST(UniformProperty, EveryAcceptedTypeRoundTripsInTheMakeNodesRecord) {
    for (Encoding encoding : {Encoding::Binary, Encoding::Text}) {
        ShaderMakeNode node;
        node.makeFile().setPath("db://basic");
        // The type number makes each name unique: GL_FLOAT, 5126, becomes "u5126".
        for (std::uint32_t type : acceptedTypes)
            node.addUniform(UniformProperty(type, ("u" + std::to_string(type)).c_str()));
        // Index 2 is GL_FLOAT_VEC3, which the unchecked cast relies on; reordering the array would
        // break it. The value is not read back directly but is covered by comparing the records at
        // the end.
        static_cast<VectorProp<3>&>(*node.dynamicProp(2)).setValue({1, 2, 3});
        const std::string record = nodeRecord(node, encoding);
        ShaderMakeNode again;
        readNodeRecord(again, record, encoding, 1);
        // A wrong count must stop the test here, since the loop below indexes acceptedTypes by the
        // count of the node that was read.
        ASSERT_EQ(again.dynamicPropCount(), std::size(acceptedTypes));
        for (std::uint32_t i = 0; i < again.dynamicPropCount(); ++i) {
            EXPECT_EQ(again.uniforms()[i].type(), acceptedTypes[i]);
            EXPECT_STREQ(again.dynamicProp(i)->name(), node.dynamicProp(i)->name());
        }
        EXPECT_EQ(again.makeFile().path(), "db://basic");
        EXPECT_EQ(nodeRecord(again, encoding), record);
    }
}

// A type is refused in two places: when a property is constructed, and when a record names it. The
// second must fail the whole load.
TEST(UniformProperty, RefusedTypesFailCreationAndTheLoad) {
    for (std::uint32_t type : {GLenum(GL_INT_VEC2), GLenum(GL_BOOL_VEC3), GLenum(GL_FLOAT_MAT2),
                               GLenum(0), GLenum(GL_SAMPLER_2D_RECT)}) {
        try {
            UniformProperty(type, "u");
            ADD_FAILURE() << type;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "unsupported uniform type");
        }
    }
    ShaderLinkerNode node;
    node.addUniform(UniformProperty(GL_FLOAT, "u"));
    // The text encoding stores the type as decimal digits on a line, so it can be swapped by a
    // string replacement even though the new number is longer. If the digits were not found,
    // replace would itself throw out_of_range and the test would fail.
    std::string record = nodeRecord(node, Encoding::Text);
    const std::string floatType = std::to_string(GL_FLOAT) + "\n";
    record.replace(record.find(floatType), floatType.size(), std::to_string(GL_INT_VEC2) + "\n");
    ShaderLinkerNode again;
    EXPECT_THROW(readNodeRecord(again, record, Encoding::Text, 1), std::runtime_error);
}

TEST(ProgramNodeRecord, ADamagedCountEndsAtTheEndOfTheStream) {
    ShaderLinkerNode node;
    // Setting the four bytes to 0xFF makes the count 4294967295 with no uniform behind it. The
    // load must throw at the first missing uniform and not reserve room for the claimed number,
    // and the node must be left without any.
    std::string record = nodeRecord(node, Encoding::Binary);
    // The count is the record's last field: a size byte 4 and four bytes.
    record.replace(record.size() - 4, 4, std::string(4, '\xff'));
    ShaderLinkerNode again;
    EXPECT_THROW(readNodeRecord(again, record, Encoding::Binary, 1), std::runtime_error);
    EXPECT_EQ(again.dynamicPropCount(), 0u);
}

TEST(ProgramNodeRecord, VersionZeroMakeRecordsHoldTheMakeFileAlone) {
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.writeString("");
        // The fields follow the order of the reader: a string, the version, the make file and the
        // uniform count. A reader that expected a patch file in version 0 would take the count's
        // bytes for it.
        writer.write(std::uint16_t(0));
        writer.writeString("db://phong");
        writer.write(std::uint32_t(0));
    }
    ShaderMakeNode node;
    readNodeRecord(node, out.str(), Encoding::Binary, 1);
    EXPECT_EQ(node.makeFile().path(), "db://phong");
    EXPECT_EQ(node.patchFile().path(), "");
}

TEST(ProgramNodeRecord, IndexAccessorsPastTheirCountsThrow) {
    ShaderLinkerNode linker;
    ShaderMakeNode make;
    // The link node has no static properties, so even index 0 is out of range.
    EXPECT_THROW(linker.staticProp(0), std::out_of_range);
    EXPECT_THROW(linker.input(4), std::out_of_range);
    EXPECT_THROW(make.input(2), std::out_of_range);
    EXPECT_THROW(make.staticProp(2), std::out_of_range);
}

TEST(ShaderNodeRegistration, KeysThenOlderKeysEachNeedingOpenGl21) {
    NodeRegistry registry;
    registerShaderNodes(registry);
    // The order matters too: the four current keys come first, then the older ones in the same
    // order of nodes.
    EXPECT_EQ(registry.keys(), (std::vector<std::string>{
                                   "shader.vertex", "shader.fragment", "shader.link", "shader.make",
                                   "v-shader", "f-shader", "shader-link", "shader-make"}));
    Ky::GlFeatures old;
    old.version = {2, 0, 0};
    const Ky::GlFeatureOverride pose(old);
    // Older keys are tried as well, so a saved graph that uses one gets the same message.
    for (const std::string& key : registry.keys()) {
        try {
            registry.create(key);
            ADD_FAILURE() << key;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Missing required features: OpenGL version >= 2.1.0");
        }
    }
    old.version = {2, 1, 0};
    // At exactly 2.1.0 every key must work, which shows that the bound is inclusive.
    const Ky::GlFeatureOverride newer(old);
    for (const std::string& key : registry.keys())
        EXPECT_NE(registry.create(key), nullptr) << key;
}

} // namespace

} // namespace shader_node_records_test
