// The sky box without GL: its keys and the OpenGL 2.1 requirement, its record versions and the
// matrix it draws with.

#include "base/demo_reader.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/math/rotation_matrix.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/flow/sky_box_node.h"
#include "gfx/binding/gl_features.h"
#include "tests/effect/core/math/matrix_expectations.h"
#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sky_box_node_test {

using namespace Kyed::Effect;
using namespace MatrixTest;

namespace {

TEST(SkyBoxNode, RegistersBothKeysNeedingOpenGl21) {
    NodeRegistry registry;
    registerSkyBoxNode(registry);
    // Both names are listed under no category, so only code that knows a key can create the node.
    EXPECT_EQ(registry.keys(), (std::vector<std::string>{"skybox", "sg-skybox"}));
    EXPECT_TRUE(registry.categories().empty());
    Ky::GlFeatures old;
    old.version = {2, 0, 0};
    {
        // The nodes were registered before the features are replaced, so the requirement is
        // checked by create and not by the registration. The override ends with this block, before
        // the next one is set up.
        const Ky::GlFeatureOverride pose(old);
        for (const std::string& key : registry.keys()) {
            try {
                registry.create(key);
                // Reached only when create did not throw, which would mean that the missing
                // version went unnoticed.
                ADD_FAILURE() << key;
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Missing required features: OpenGL version >= 2.1.0");
            }
        }
    }
    // Exactly the required version, so the comparison has to include equality.
    old.version = {2, 1, 0};
    const Ky::GlFeatureOverride pose(old);
    for (const std::string& key : registry.keys()) {
        const std::unique_ptr<Node> node = registry.create(key);
        ASSERT_NE(node, nullptr) << key;
        // Either key gives a node that reports "skybox", so the second key is not kept as the
        // node's type.
        EXPECT_STREQ(node->typeKey(), "skybox");
        EXPECT_EQ(node->inputCount(), 2u);
        EXPECT_EQ(node->input(SkyBoxNodeSlots::faces)->sinkCount(), 6u);
        EXPECT_EQ(node->input(SkyBoxNodeSlots::program)->sinkCount(), 0u);
        EXPECT_EQ(node->staticPropCount(), 1u);
        EXPECT_EQ(node->dynamicPropCount(), 0u);
    }
}

TEST(SkyBoxNode, RecordsKeepTheBlendModeFromVersionOne) {
    for (const Encoding encoding : {Encoding::Binary, Encoding::Text}) {
        SkyBoxNode written;
        // 2 differs from the default of 0, so a mode that was not stored or not read would show.
        written.blendMode().setValue(2);
        SkyBoxNode read;
        NodeTest::readNodeRecord(read, NodeTest::nodeRecord(written, encoding), encoding, 1);
        EXPECT_EQ(read.blendMode().value(), 2);
    }
    // Version 0 stored nothing after the header: nothing is read and the mode stays 0.
    std::istringstream empty;
    Kyed::DemoReader reader(empty, "", 1);
    SkyBoxNode old;
    // The version is passed directly, without a header to read. The stream is empty, so there is
    // nothing a property could be loaded from.
    old.readProps(reader, 0);
    EXPECT_EQ(old.blendMode().value(), 0);
}

TEST(SkyBoxNode, DrawsWithTheProjectionTimesTheRotationAlone) {
    SceneState state;
    const Matrix4 projection = perspectiveMatrix(60, 16.0f / 9.0f, 0.1f, 100);
    // The axis has length 1, as 0.36 + 0.64 = 1, so it needs no scaling.
    const Matrix4 rotation = rotationMatrix(30, {0.6f, 0.8f, 0});
    const Matrix4 scaled = product(rotation, scaleMatrix(2, 2, 2));
    // The translation is the leftmost factor, so it only fills the last column and the upper 3 by
    // 3 block equals that of the scaled rotation. Dropping that column leaves exactly the matrix
    // expected below.
    const Matrix4 modelview = product(translationMatrix(1, -2, 5), scaled);
    std::copy(projection.begin(), projection.end(), state.projection);
    std::copy(modelview.begin(), modelview.end(), state.modelview);
    // The translation goes; the rotation and the scale stay.
    EXPECT_TRUE(matricesNear(product(projection, scaled), SkyBoxNode::skyMatrix(state), 1e-5f));
}

} // namespace

} // namespace sky_box_node_test
