// The frame-buffer nodes without a context: their shapes (labels, keys, inputs, properties and
// their first values), the requirements their creators test, with the text of what is missing,
// and the sizes of their targets.

#include "effect/core/graph/input.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "effect/nodes/texture/scene_fbo_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/binding/reference_driver.h"
#include "gfx/state/gl_state_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fbo_node_shapes_test {

using namespace Kyed::Effect;

namespace {

// The two statics are initialised in this order on the first call, so the lambda registers into a
// registry that already exists, and each creator is registered once however often the tests ask.
// All tests share the result.
NodeRegistry& registry() {
    static NodeRegistry filled;
    static const bool once = [] {
        registerFboNode(filled);
        registerFboFullNode(filled);
        registerSceneFboNode(filled);
        registerSceneFboWrapNode(filled);
        return true;
    }();
    (void)once;
    return filled;
}

// What a freshly made node of a key must look like. The list of sinks is indexed by input, so it
// needs one entry for each of the inputs.
struct Shape {
    const char* key;
    const char* label;
    std::uint16_t version;
    std::uint32_t inputs;
    std::uint32_t statics;
    // Minimum, maximum and first number of sinks of each input.
    std::vector<std::vector<int>> sinks;
};

// Three keys share the label "fbo", so only the key tells them apart. {1, 1, 1} is an input with
// exactly one sink; {0, 1, 0} may have one but starts with none, as the second input of "fbo"
// does, whereas that of "fbo.scene" always has one.
const Shape shapes[] = {
    {"fbo", "fbo", 5, 2, 14, {{1, 1, 1}, {0, 1, 0}}},
    {"fbo.full", "fbo", 2, 2, 8, {{1, 1, 1}, {0, 1, 0}}},
    {"fbo.scene", "fbo", 1, 2, 9, {{1, 1, 1}, {1, 1, 1}}},
    {"fbo.scene.wrap", "fbo.wrap", 0, 3, 0, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
};

TEST(FboNodeShapes, KeysLabelsInputsAndProperties) {
    // The pose must outlive the loop, because the creators test the driver's features each time a
    // node is made and there is no context to ask.
    const Ky::ReferenceDriverPose pose;
    EXPECT_EQ(registry().keys(),
              (std::vector<std::string>{"fbo", "fbo.full", "fbo.scene", "fbo.scene.wrap"}));
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.key);
        const auto node = registry().create(shape.key);
        // A null node has to end the test here, as the next lines use it.
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->typeKey(), shape.key);
        EXPECT_STREQ(node->label(), shape.label);
        // The first name comes from the label and not from the key, so a new "fbo.full" node is
        // called "fbo".
        EXPECT_STREQ(node->name(), shape.label);
        EXPECT_EQ(node->formatVersion(), shape.version);
        EXPECT_EQ(node->staticPropCount(), shape.statics);
        EXPECT_EQ(node->dynamicPropCount(), 1u);
        // Asserted and not just expected: the loop below uses the count to reach both the node's
        // inputs and the entries of shape.sinks.
        ASSERT_EQ(node->inputCount(), shape.inputs);
        for (std::uint32_t i = 0; i < shape.inputs; ++i) {
            const Input& input = *node->input(i);
            EXPECT_STREQ(input.name(), "");
            EXPECT_EQ(
                (std::vector<int>{input.minSinks(), input.maxSinks(), int(input.sinkCount())}),
                shape.sinks[i])
                << "input " << i;
        }
    }
}

// The first value of every static property of "fbo", by kind, and of freeze.
TEST(FboNodeShapes, FirstValues) {
    const Ky::ReferenceDriverPose pose;
    FboNode node;
    using S = FboNodeSlots;
    // The casts in these lambdas are unchecked, so each slot passed in must really be of that
    // kind.
    const auto choice = [&](std::uint32_t i) {
        return static_cast<EnumProp&>(*node.staticProp(i)).value();
    };
    const auto flag = [&](std::uint32_t i) {
        return static_cast<BoolPropBase&>(*node.staticProp(i)).value();
    };
    const auto& samples = static_cast<BoundedIntPropBase&>(*node.staticProp(S::samples));
    const auto& width = static_cast<BoundedIntPropBase&>(*node.staticProp(S::width));
    const auto& anisotropy = static_cast<BoundedFloatPropBase&>(*node.staticProp(S::anisotropy));
    EXPECT_EQ(choice(S::format), GL_SRGB);
    // The first number of samples, -1, is also its minimum.
    EXPECT_EQ((std::vector<int>{samples.value(), samples.minimum(), samples.maximum()}),
              (std::vector<int>{-1, -1, 32}));
    EXPECT_TRUE(flag(S::square));
    EXPECT_TRUE(flag(S::powerOfTwo));
    // A side starts at 512 and can be neither 0 nor negative; upwards only the integer type limits
    // it.
    EXPECT_EQ((std::vector<int>{width.value(), width.minimum(), width.maximum()}),
              (std::vector<int>{512, 1, std::numeric_limits<std::int32_t>::max()}));
    EXPECT_TRUE(flag(S::depthBuffer));
    EXPECT_TRUE(flag(S::stencilBuffer));
    EXPECT_FALSE(flag(S::depthInTexture));
    EXPECT_EQ(choice(S::minFilter), GL_LINEAR);
    EXPECT_EQ(choice(S::magFilter), GL_LINEAR);
    EXPECT_EQ(choice(S::wrapS), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(choice(S::wrapT), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(anisotropy.value(), 1.0f);
    // The upper bound comes from the driver's limits, here those of the pose, so it is compared
    // with them and not with a fixed number.
    EXPECT_EQ(anisotropy.maximum(), Ky::referenceDriverLimits().maxAnisotropy);
    EXPECT_FALSE(static_cast<BoolPropBase&>(*node.dynamicProp(0)).value());

    SceneFboNode scene;
    EXPECT_EQ(static_cast<FloatPropBase&>(*scene.staticProp(SceneFboNodeSlots::scale)).value(),
              1.0f);
    // The dynamic property at index 0 depends on the kind of node: a bool for "fbo" above, an
    // integer for the scene node. A cast copied from one to the other would be wrong.
    EXPECT_EQ(static_cast<IntPropBase&>(*scene.dynamicProp(0)).value(), 0);
}

TEST(FboNodeShapes, AnisotropyReachesTwoWhereTheDriverHasNone) {
    Ky::GlLimits limits = Ky::glLimits();
    limits.maxAnisotropy = 1;
    // The low limit has to be in force while the node is built, because the property gets its
    // bounds then. The driver's 1 is raised to 2, which leaves room above the first value of 1.
    Ky::exchangeGlLimits(limits);
    FboNode node;
    Ky::exchangeGlLimits(limits);
    EXPECT_EQ(
        static_cast<BoundedFloatPropBase&>(*node.staticProp(FboNodeSlots::anisotropy)).maximum(),
        2.0f);
}

// Only the listed extensions are set. The version does not bring in the extensions that it
// contains, so a case can ask for a new version with an extension missing.
Ky::GlFeatures features(Ky::GlVersionNumber version, std::initializer_list<unsigned> extensions) {
    Ky::GlFeatures result;
    result.version = version;
    for (unsigned feature : extensions)
        result.extensions[feature] = true;
    return result;
}

// Turns the outcome into text that can be compared: the message of the refusal, or an empty string
// if the node was made. Exceptions of other types pass through and fail the test.
std::string refusal(const std::string& key) {
    try {
        registry().create(key);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(FboNodeShapes, CreatorsNameTheWholeRequirementWhenAPartIsMissing) {
    // The message is the same whichever part is missing, since it states the whole requirement and
    // not only the unmet part.
    const std::string fbo =
        "Missing required features: (OpenGL version >= 1.4.0 AND GL_EXT_framebuffer_object)";
    const std::string anySize =
        "Missing required features: (OpenGL version >= 1.4.0 AND (OpenGL version >= 2.0.0 OR "
        "GL_ARB_texture_non_power_of_two) AND GL_EXT_framebuffer_object)";
    constexpr unsigned framebuffers = Ky::GlExtension::ExtFramebufferObject;
    constexpr unsigned anySizes = Ky::GlExtension::ArbTextureNonPowerOfTwo;
    struct Case {
        Ky::GlVersionNumber version;
        std::initializer_list<unsigned> extensions;
        bool fboMade;
        bool othersMade;
    };
    // With framebuffers alone, 1.4 makes "fbo" but not the others, which also need textures of any
    // size; 2.0 meets that by its version. 1.3 fails on the version despite both extensions, and
    // 4.5 fails because the framebuffer extension itself is asked for, however new the version.
    const Case cases[] = {
        {{1, 3, 0}, {framebuffers, anySizes}, false, false},
        {{1, 4, 0}, {}, false, false},
        {{1, 4, 0}, {framebuffers}, true, false},
        {{1, 4, 0}, {framebuffers, anySizes}, true, true},
        {{2, 0, 0}, {framebuffers}, true, true},
        {{4, 5, 0}, {anySizes}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version.major) + "." + std::to_string(c.version.minor) +
                     " with " + std::to_string(c.extensions.size()) + " extensions");
        // Lives for one pass of the loop, so each case is judged by its own features alone.
        Ky::GlFeatureOverride driver(features(c.version, c.extensions));
        EXPECT_EQ(refusal("fbo"), c.fboMade ? "" : fbo);
        for (const char* key : {"fbo.full", "fbo.scene", "fbo.scene.wrap"})
            EXPECT_EQ(refusal(key), c.othersMade ? "" : anySize) << key;
    }
}

struct SideCase {
    bool square;
    bool powerOfTwo;
    std::int32_t width;
    std::int32_t height;
    std::int32_t targetWidth;
    std::int32_t targetHeight;
};

TEST(FboNodeShapes, PropertiesSizeTheTarget) {
    // A power of two is the largest one not above the side: 300 becomes 256, 100 becomes 64 and
    // 0x7fffffff becomes 0x40000000. It is at least 2, so a side of 1 grows. With square set the
    // width counts for both sides, and the height of 17 plays no part.
    const SideCase cases[] = {
        {true, true, 512, 512, 512, 512},
        {true, true, 300, 17, 256, 256},
        {true, true, 1, 1, 2, 2},
        {true, false, 300, 100, 300, 300},
        {false, true, 300, 100, 256, 64},
        {false, false, 300, 100, 300, 100},
        {false, true, 0x7fffffff, 3, 0x40000000, 2},
    };
    for (const SideCase& c : cases) {
        // A new node for each case keeps the sides and flags of one case out of the next.
        FboNode node;
        static_cast<BoolPropBase&>(*node.staticProp(FboNodeSlots::square)).setValue(c.square);
        static_cast<BoolPropBase&>(*node.staticProp(FboNodeSlots::powerOfTwo))
            .setValue(c.powerOfTwo);
        static_cast<BoundedIntPropBase&>(*node.staticProp(FboNodeSlots::width)).setValue(c.width);
        static_cast<BoundedIntPropBase&>(*node.staticProp(FboNodeSlots::height)).setValue(c.height);
        EXPECT_EQ(node.targetWidth(), c.targetWidth) << c.width << " x " << c.height;
        EXPECT_EQ(node.targetHeight(), c.targetHeight) << c.width << " x " << c.height;
    }
}

TEST(FboNodeShapes, ScaledSidesAreTruncatedAndKeptInRange) {
    struct Case {
        std::int32_t side;
        float scale;
        std::int32_t expected;
    };
    // The product is cut towards zero, so 101 x 0.5 = 50.5 gives 50, and then held between 1 and
    // 0x40000000. NaN, infinity and 1e30 need an answer of their own, because converting a float
    // that does not fit to an integer is undefined in C++.
    const Case cases[] = {
        {1280, 0.5f, 640},
        {720, 0.5f, 360},
        {512, 1.0f, 512},
        {1280, 0.0f, 1},
        {0, 1.0f, 1},
        {3, 0.3f, 1}, // 0.9 truncated, raised to 1
        {101, 0.5f, 50},
        {720, std::numeric_limits<float>::quiet_NaN(), 1},
        {720, std::numeric_limits<float>::infinity(), 0x40000000},
        {720, 1e30f, 0x40000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaledTargetSide(c.side, c.scale), c.expected) << c.side << " x " << c.scale;
}

TEST(FboNodeShapes, TheSceneTargetScalesTheViewportByTheScalesSize) {
    SceneFboNode node;
    auto& scale = static_cast<FloatPropBase&>(*node.staticProp(SceneFboNodeSlots::scale));
    // The state cache is global, so its viewport has to be put back for later tests. The checks in
    // the loop are EXPECTs, which do not return early and so cannot skip the last line.
    const GlStateCache::Box saved = glStateCache.viewport;
    glStateCache.viewport = {0, 0, 1280, 720}; // the record alone: no GL call
    // Both signs must give half of 1280 x 720, which shows that the scale counts by its magnitude:
    // a negative one neither flips the sides nor drops them to the minimum of 1.
    for (float value : {0.5f, -0.5f}) {
        scale.setValue(value);
        EXPECT_EQ(node.targetWidth(), 640) << value;
        EXPECT_EQ(node.targetHeight(), 360) << value;
    }
    glStateCache.viewport = saved;
}

} // namespace

} // namespace fbo_node_shapes_test
