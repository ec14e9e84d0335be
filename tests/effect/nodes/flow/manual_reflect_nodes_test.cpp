// The mirror nodes without GL: keys and requirements, the blur's records and its step.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/nodes/flow/manual_reflect_nodes.h"
#include "gfx/binding/gl_features.h"
#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace manual_reflect_nodes_test {

using namespace Kyed::Effect;

namespace {

// Registers the plain and the blurred mirror in a registry of their own, poses GL feature sets to
// see when the blurred one can be made, and then checks defaults, blur steps and saved records.
// Each test builds its own nodes, so none relies on another having run. The record test feeds one
// node's values through both encodings and through the older layout, where a missing value has to
// fall back to its default.
TEST(ManualReflectNodes, TheBlurNeedsOpenGl21AndFrameBufferObjects) {
    NodeRegistry registry;
    registerManualReflectNode(registry);
    registerManualReflectBlurNode(registry);
    EXPECT_EQ(registry.keys(), (std::vector<std::string>{"reflect.test", "reflect.blur"}));
    EXPECT_TRUE(registry.categories().empty());
    struct Case {
        Ky::GlVersionNumber version;
        bool frameBufferObjects;
    };
    // Each case breaks just one of the two requirements: 2.0 with the extension, then 2.1 without
    // it. Both must fail, so a check that accepted either one alone would be caught.
    for (const Case& c : {Case{{2, 0, 0}, true}, Case{{2, 1, 0}, false}}) {
        Ky::GlFeatures features;
        features.version = c.version;
        features.extensions[Ky::GlExtension::ExtFramebufferObject] = c.frameBufferObjects;
        const Ky::GlFeatureOverride pose(features);
        // The plain mirror has no such requirement and is made under both poses.
        EXPECT_NE(registry.create("reflect.test"), nullptr);
        try {
            registry.create("reflect.blur");
            ADD_FAILURE() << "made without " << (c.frameBufferObjects ? "2.1" : "the extension");
        } catch (const std::runtime_error& error) {
            // The message is the same for both cases because it states the whole requirement, not
            // just the part that failed.
            EXPECT_STREQ(error.what(), "Missing required features: (OpenGL version >= 2.1.0 AND "
                                       "GL_EXT_framebuffer_object)");
        }
    }
}

TEST(ManualReflectNodes, ShapesAndDefaults) {
    ManualReflectNode mirror;
    ManualReflectBlurNode blurred;
    EXPECT_STREQ(mirror.label(), "reflect");
    EXPECT_STREQ(blurred.label(), "reflect");
    EXPECT_EQ(mirror.formatVersion(), 0u);
    EXPECT_EQ(blurred.formatVersion(), 1u);
    EXPECT_EQ(mirror.dynamicPropCount(), 3u);
    EXPECT_EQ(blurred.dynamicPropCount(), 6u);
    EXPECT_EQ(blurred.staticPropCount(), 1u);
    for (auto points : {mirror.points(), blurred.points()}) {
        // The default points are the origin and the unit points on x and y, so they span the plane
        // z = 0.
        EXPECT_EQ(points[0]->value(), (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(points[1]->value(), (std::array<float, 3>{1, 0, 0}));
        EXPECT_EQ(points[2]->value(), (std::array<float, 3>{0, 1, 0}));
    }
    EXPECT_EQ(blurred.radius().value(), 0.0f);
    EXPECT_EQ(blurred.length().value(), 1.0f);
    EXPECT_EQ(blurred.direction().value(), 90.0f);
    EXPECT_TRUE(blurred.scaleLength().value());
}

TEST(ManualReflectNodes, TheBlurStepFollowsLengthDirectionAndViewportHeight) {
    struct Case {
        bool scaled;
        float length;
        float degrees;
        std::int32_t height;
        std::array<float, 2> step;
    };
    // Scaled lengths are meant for a viewport 1080 high: length 4 at height 540 gives 4 * 540 /
    // 1080 = 2, and length 2 at 2160 gives 4. Unscaled, the 4 stays 4. The direction turns from +x
    // towards +y, so 90 degrees gives (0, 2) and 180 gives (-4, 0).
    const Case cases[] = {
        {true, 4, 0, 1080, {4, 0}},  {true, 4, 0, 540, {2, 0}},     {false, 4, 0, 540, {4, 0}},
        {true, 2, 90, 1080, {0, 2}}, {true, 2, 180, 2160, {-4, 0}},
    };
    for (const Case& c : cases) {
        ManualReflectBlurNode node;
        node.scaleLength().setValue(c.scaled);
        node.length().setValue(c.length);
        node.direction().setValue(c.degrees);
        const std::array<float, 2> step = node.blurStep(c.height);
        EXPECT_NEAR(step[0], c.step[0], 1e-5f) << c.degrees << " " << c.height;
        EXPECT_NEAR(step[1], c.step[1], 1e-5f) << c.degrees << " " << c.height;
    }
}

TEST(ManualReflectNodes, BlurRecordsOfBothVersionsLoad) {
    // The values set here differ from the defaults (true, 0 and 90), so a property that was
    // skipped on reading would show.
    ManualReflectBlurNode written;
    written.scaleLength().setValue(false);
    written.radius().setValue(6);
    written.direction().setValue(30);
    for (const Encoding encoding : {Encoding::Binary, Encoding::Text}) {
        ManualReflectBlurNode read;
        NodeTest::readNodeRecord(read, NodeTest::nodeRecord(written, encoding), encoding, 1);
        EXPECT_FALSE(read.scaleLength().value());
        EXPECT_EQ(read.radius().value(), 6.0f);
        EXPECT_EQ(read.direction().value(), 30.0f);
    }
    // Version 0: the six dynamic properties alone, in index order.
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        for (std::uint32_t i = 0; i < written.dynamicPropCount(); ++i)
            written.dynamicProp(i)->write(writer);
    }
    std::istringstream in(out.str());
    Kyed::DemoReader reader(in, "", 1);
    ManualReflectBlurNode old;
    old.readProps(reader, 0);
    // The written node holds false, but a version 0 record has no place for it, so the reading
    // node keeps its default of true.
    EXPECT_TRUE(old.scaleLength().value());
    EXPECT_EQ(old.radius().value(), 6.0f);
    EXPECT_EQ(old.direction().value(), 30.0f);
    // A record cut short ends in the stream check.
    std::istringstream cut(out.str().substr(0, 10));
    Kyed::DemoReader cutReader(cut, "", 1);
    ManualReflectBlurNode damaged;
    EXPECT_THROW(damaged.readProps(cutReader, 0), std::runtime_error);
}

} // namespace

} // namespace manual_reflect_nodes_test
