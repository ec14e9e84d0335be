// The HDR bloom, HDR switch and colour-map post nodes without a context: their keys, classes and
// requirements, their properties, the define text and level sizes of the bloom, the domains and
// radial placement of the colour maps, and the traversals of the switch.

#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/post/color_map_post_nodes.h"
#include "effect/nodes/post/color_map_shaders.h"
#include "effect/nodes/post/hdr_nodes.h"
#include "effect/nodes/post/hdr_shaders.h"
#include "effect/nodes/post/hdr_switch_node.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/reference_driver.h"
#include "gfx/state/gl_state_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace hdr_color_map_nodes_test {

using namespace Kyed::Effect;

namespace {

// Checks the HDR and colour-map nodes without drawing: what the registry makes for a key, which GL
// features creation demands, the property defaults, and the arithmetic behind level sizes, texture
// domains and radial placement. Tables of KeyCase rows drive the registry tests; a row holds a key
// and the shape that expectShape must find in the node made from it. Scoped objects pose the
// driver's features and have to be alive while nodes are created. FlagScene notes the HDR flag of
// each draw, which lets the switch tests check both the order of its traversals and the flag it
// leaves behind.
struct KeyCase {
    const char* key;
    // A reference is enough, because type_info objects live until the program ends.
    const std::type_info& made;
    // The key the node reports for itself, which can differ from the key it was created with.
    const char* typeKey;
    const char* label;
    std::uint16_t version;
    std::uint32_t inputs;
    std::uint32_t statics;
    std::uint32_t dynamics;
};

// Rows stand in registration order, because the registry's key list is compared with them one by
// one. Several keys can lead to one class: "hdr2", "hdr.3.2" and "hdr.3.3" all make Hdr3Node,
// which reports "hdr.3.2".
const KeyCase hdrKeys[] = {
    {"hdr-switch", typeid(HdrSwitchNode), "hdr-switch", "hdr", 2, 1, 1, 1},
    {"hdr2", typeid(Hdr3Node), "hdr.3.2", "hdr", 4, 2, 1, 5},
    {"hdr.3.2", typeid(Hdr3Node), "hdr.3.2", "hdr", 4, 2, 1, 5},
    {"hdr.4.2", typeid(Hdr4Node), "hdr.4.2", "hdr", 4, 2, 1, 5},
    {"hdr.5.2", typeid(Hdr5Node), "hdr.5.2", "hdr", 4, 2, 1, 5},
    {"hdr.3.3", typeid(Hdr3Node), "hdr.3.2", "hdr", 4, 2, 1, 5},
    {"hdr.4.3", typeid(Hdr4Node), "hdr.4.2", "hdr", 4, 2, 1, 5},
    {"hdr.5.3", typeid(Hdr5Node), "hdr.5.2", "hdr", 4, 2, 1, 5},
};

// Here each key is also the type key of its node. The order follows registerColorMapNodes, since
// the key list is compared in order.
const KeyCase colorMapKeys[] = {
    {"post.colormap.1", typeid(PostColorMap1dNode), "post.colormap.1", "colormap.1", 1, 2, 1, 1},
    {"post.colormap.3", typeid(PostColorMap3dNode), "post.colormap.3", "colormap.3", 1, 3, 1, 1},
    {"post.colormap.1.radial", typeid(RadialColorMap1dNode), "post.colormap.1.radial",
     "colormap.1.rad", 0, 2, 0, 3},
    {"post.colormap.3.radial", typeid(RadialColorMap3dNode), "post.colormap.3.radial",
     "colormap.3.rad", 0, 2, 0, 3},
};

// A property as its kind.
template <class Kind, class Property> Kind& property(Property& prop) {
    // A cast to a reference throws std::bad_cast when the property is of another kind, so a wrong
    // index fails the test at once instead of yielding a null pointer.
    return dynamic_cast<Kind&>(prop);
}

// The order of these calls decides the order of the registry's keys, so a change here needs the
// same change in colorMapKeys.
void registerColorMapNodes(NodeRegistry& registry) {
    registerPostColorMap1dNode(registry);
    registerPostColorMap3dNode(registry);
    registerRadialColorMap1dNode(registry);
    registerRadialColorMap3dNode(registry);
}

void expectShape(NodeRegistry& registry, const KeyCase& key) {
    SCOPED_TRACE(key.key);
    const auto node = registry.create(key.key);
    // Creation may yield null, and the assertion then leaves this helper before the node is used;
    // the caller goes on with its next row.
    ASSERT_NE(node, nullptr);
    // typeid applied to a reference to a polymorphic class gives the type of the object itself, so
    // the comparison sees the class that was made and not Node.
    const Node& made = *node;
    EXPECT_EQ(typeid(made), key.made);
    EXPECT_STREQ(node->typeKey(), key.typeKey);
    EXPECT_STREQ(node->label(), key.label);
    EXPECT_EQ(node->formatVersion(), key.version);
    EXPECT_EQ(node->inputCount(), key.inputs);
    EXPECT_EQ(node->staticPropCount(), key.statics);
    EXPECT_EQ(node->dynamicPropCount(), key.dynamics);
}

TEST(HdrNodes, KeysInOrderMakeTheirClassesAndOnlyTheSavedKeysAreCreatable) {
    // Creation checks the GL features, and there is no context to ask, so the reference driver is
    // posed for as long as this object lives.
    const Ky::ReferenceDriverPose driver;
    NodeRegistry registry;
    registerHdrNodes(registry);
    std::vector<std::string> expected;
    for (const KeyCase& key : hdrKeys) {
        expected.push_back(key.key);
        expectShape(registry, key);
    }
    // Compares the whole list, so an extra key, a missing one or a changed order fails even when
    // each row passes by itself.
    EXPECT_EQ(registry.keys(), expected);
}

TEST(ColorMapNodes, EachKeyMakesItsClass) {
    const Ky::ReferenceDriverPose driver;
    NodeRegistry registry;
    registerColorMapNodes(registry);
    std::vector<std::string> expected;
    for (const KeyCase& key : colorMapKeys) {
        expected.push_back(key.key);
        expectShape(registry, key);
    }
    EXPECT_EQ(registry.keys(), expected);
}

TEST(HdrNodes, BloomNeedsOpenGl21AndFrameBufferObjectsTheSwitchNothing) {
    Ky::GlFeatures features = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    // Each copy starts from the full feature set and loses one thing, so every refusal below has a
    // single cause.
    Ky::GlFeatures withoutFbo = features;
    withoutFbo.extensions[Ky::GlExtension::ExtFramebufferObject] = false;
    Ky::GlFeatures gl20 = features;
    gl20.version = {2, 0, 0};
    for (const Ky::GlFeatures& lacking : {gl20, withoutFbo}) {
        const Ky::GlFeatureOverride pose(lacking);
        NodeRegistry registry;
        registerHdrNodes(registry);
        EXPECT_NE(registry.create("hdr-switch"), nullptr);
        for (const KeyCase& key : hdrKeys) {
            // The switch has no requirement and was created just above; the remaining rows must
            // all be refused.
            if (key.made == typeid(HdrSwitchNode))
                continue;
            try {
                registry.create(key.key);
                // Reached only when create did not throw. ADD_FAILURE records the failure without
                // ending the test, so the other keys are still tried.
                ADD_FAILURE() << key.key << " made without its requirement";
            } catch (const std::runtime_error& error) {
                // The message names the whole requirement and not just the part that is lacking,
                // so it is the same for both feature sets.
                EXPECT_STREQ(error.what(), "Missing required features: (OpenGL version >= 2.1.0 "
                                           "AND GL_EXT_framebuffer_object)");
            }
        }
    }
}

TEST(ColorMapNodes, OpenGl20RefusesCreation) {
    Ky::GlFeatures gl20 = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    gl20.version = {2, 0, 0};
    const Ky::GlFeatureOverride pose(gl20);
    NodeRegistry registry;
    registerColorMapNodes(registry);
    for (const KeyCase& key : colorMapKeys) {
        try {
            registry.create(key.key);
            ADD_FAILURE() << key.key << " made on OpenGL 2.0";
        } catch (const std::runtime_error& error) {
            // The colour maps ask for the version alone; frame buffer objects do not appear in
            // their requirement.
            EXPECT_STREQ(error.what(), "Missing required features: OpenGL version >= 2.1.0");
        }
    }
}

TEST(HdrNodes, DefineTextListsTheBlurredLevels) {
    // Level 0 is not blurred, so five levels list BLUR(1) to BLUR(4). The text is compared to the
    // character, including spaces and line ends.
    EXPECT_EQ(hdrDefineText(5),
              "#define BLUR_LEVELS 5\n#define BLURS BLUR(1) BLUR(2) BLUR(3) BLUR(4)\n");
    EXPECT_EQ(hdrDefineText(3), "#define BLUR_LEVELS 3\n#define BLURS BLUR(1) BLUR(2)\n");
}

TEST(HdrNodes, InverseOfOneMinusTheHighestThreshold) {
    // The float nearest to 0.999 is slightly larger, about 0.9990000129, so one minus it is a
    // little under 0.001 and the inverse comes to about 1000.0129. The next line makes sure that
    // the result is not a rounded 1000.
    EXPECT_FLOAT_EQ(inverseOneMinusThreshold(0.999f), 1000.0129f);
    EXPECT_NE(inverseOneMinusThreshold(0.999f), 1000.0f);
    EXPECT_EQ(inverseOneMinusThreshold(0.0f), 1.0f);
}

// Each level is half the one before, with odd sizes rounded up: 801 gives 401, 201, 101 and 51.
// Rounding up also keeps a size of 1 at 1, so no level becomes empty.
TEST(HdrNodes, LevelsHalveRoundingUp) {
    const struct {
        std::int32_t width;
        std::int32_t height;
        std::array<HdrLevelSize, 5> levels;
    } cases[] = {
        {1280, 720, {{{1280, 720}, {640, 360}, {320, 180}, {160, 90}, {80, 45}}}},
        {801, 601, {{{801, 601}, {401, 301}, {201, 151}, {101, 76}, {51, 38}}}},
        {1, 1, {{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}}},
    };
    for (const auto& c : cases) {
        const auto levels = hdrLevelSizes<5>(c.width, c.height);
        for (std::size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i].width, c.levels[i].width) << c.width << " level " << i;
            EXPECT_EQ(levels[i].height, c.levels[i].height) << c.height << " level " << i;
        }
    }
}

TEST(HdrNodes, DefaultsOfTheProperties) {
    const Ky::ReferenceDriverPose driver;
    Hdr5Node node;
    EXPECT_EQ(property<EnumProp>(*node.staticProp(HdrNodeSlots::blendMode)).value(), 0);
    const struct {
        std::uint32_t index;
        float value;
        // The limit of 0.999 for the threshold keeps one minus the threshold above zero, so its
        // inverse stays finite.
        float maximum;
    } bounded[] = {{HdrNodeSlots::exposure, 1.0f, 10.0f},
                   {HdrNodeSlots::threshold, 0.7f, 0.999f},
                   {HdrNodeSlots::radius, 5.0f, 16.0f}};
    for (const auto& b : bounded) {
        const auto& prop = property<BoundedFloatPropBase>(*node.dynamicProp(b.index));
        EXPECT_EQ(prop.value(), b.value) << b.index;
        EXPECT_EQ(prop.minimum(), 0.0f) << b.index;
        EXPECT_EQ(prop.maximum(), b.maximum) << b.index;
    }
    EXPECT_EQ(property<FloatPropBase>(*node.dynamicProp(HdrNodeSlots::glareScale)).value(), 1.0f);
    EXPECT_EQ(property<FloatPropBase>(*node.dynamicProp(HdrNodeSlots::sourceOpacity)).value(),
              0.0f);
    EXPECT_EQ(node.input(0)->sinkCount(), 1u);
    // The second input starts without a sink, so one has to be added before anything can be
    // connected there.
    EXPECT_EQ(node.input(1)->sinkCount(), 0u);
    // The node was only constructed, neither initialised nor activated, so it must not hold any GL
    // objects yet.
    EXPECT_FALSE(node.shaders());
    EXPECT_FALSE(node.level(0).frameBuffer);
}

// The domain is a scale and an offset that map 0 and 1 to the centres of the end texels. For a
// width of 32, 0 gives 1/64 and 1 gives 31/32 + 1/64 = 63/64. With a single texel the scale is 0
// and each input lands on its centre, 0.5.
TEST(ColorMapNodes, DomainRunsFromTheFirstToTheLastTexelCentre) {
    const struct {
        std::int32_t width;
        float scale;
        float offset;
    } cases[] = {
        {32, 1.0f - 1.0f / 32, 1.0f / 64}, {256, 1.0f - 1.0f / 256, 1.0f / 512}, {1, 0.0f, 0.5f}};
    for (const auto& c : cases) {
        const auto domain = colorMapDomainOfWidth(c.width);
        EXPECT_FLOAT_EQ(domain[0], c.scale) << c.width;
        EXPECT_FLOAT_EQ(domain[1], c.offset) << c.width;
    }
    // Without a texture the domain is the identity: scale 1, offset 0.
    const auto missing = colorMapDomain(nullptr);
    EXPECT_EQ(missing[0], 1.0f);
    EXPECT_EQ(missing[1], 0.0f);
}

TEST(ColorMapNodes, RadialCentreInWindowPixelsAndSquaredRadius) {
    const Ky::ReferenceDriverPose driver;
    // The cache is global, so its viewport is saved here and put back at the end for the tests
    // that follow.
    const GlStateCache::Box saved = glStateCache.viewport;
    const struct {
        GlStateCache::Box viewport;
        float cx, cy;
        std::array<float, 3> want;
    } cases[] = {
        {{0, 0, 1280, 720}, 0.5f, 0.5f, {640.0f, 360.0f, 32400.0f}},
        {{100, 50, 800, 600}, 0.0f, 1.0f, {100.0f, 650.0f, 22500.0f}},
    };
    RadialColorMap1dNode node;
    for (const auto& c : cases) {
        // Writes the cached field directly, so no GL call is made and no context is needed.
        glStateCache.viewport = c.viewport;
        property<VectorPropBase<2>>(*node.dynamicProp(ColorMapNodeSlots::center))
            .setValue({c.cx, c.cy});
        EXPECT_EQ(node.centerAndRadius(), c.want);
    }
    glStateCache.viewport = saved;
}

// A scene that notes the HDR flag it is drawn with, and throws when told.
class FlagScene : public NodeImpl<SceneSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                  Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "scene"; }
    void drawScene(SceneState& state) override {
        // The flag is noted before the throw, so a test can still see what a failing scene was
        // given.
        flags.push_back(state.hdr);
        if (fail)
            throw std::runtime_error("scene failed");
    }
    std::vector<int> flags;
    bool fail = false;
};

TEST(HdrSwitchNode, DrawsOncePerPassAndTwiceInTheInitTraversalWhenAsked) {
    const struct {
        std::uint32_t mode;
        bool both;
        bool on;
        // The flags the scene should see, in the order of its draws. A normal or depth pass gives
        // one draw with the chosen flag; an init pass with both asked for draws the opposite flag
        // first and the chosen one last.
        std::vector<int> flags;
    } cases[] = {
        {SceneState::NormalPass, false, true, {1}},  {SceneState::NormalPass, false, false, {0}},
        {SceneState::NormalPass, true, true, {1}},   {SceneState::DepthPass, true, false, {0}},
        {SceneState::InitPass, false, true, {1}},    {SceneState::InitPass, true, true, {0, 1}},
        {SceneState::InitPass, true, false, {1, 0}},
    };
    for (const auto& c : cases) {
        // Each row runs with either flag set by the caller, which shows that the draws do not
        // depend on it and that it is given back afterwards.
        for (int outer : {0, 1}) {
            // A new scene for each run starts with an empty list, so flags from an earlier run
            // cannot mix in.
            FlagScene scene;
            HdrSwitchNode node;
            ASSERT_TRUE(scene.connect(node.input(0)->sink(0)));
            property<BoolPropBase>(*node.staticProp(HdrSwitchNodeSlots::bothInInit))
                .setValue(c.both);
            property<BoolPropBase>(*node.dynamicProp(HdrSwitchNodeSlots::hdrOn)).setValue(c.on);
            SceneState state;
            state.mode = c.mode;
            state.hdr = std::uint8_t(outer);
            node.drawScene(state);
            EXPECT_EQ(scene.flags, c.flags) << c.mode << " " << c.both << " " << c.on;
            EXPECT_EQ(state.hdr, outer);
        }
    }
}

TEST(HdrSwitchNode, WithoutSceneTouchesNothingAndAThrowingSceneGetsTheFlagBack) {
    HdrSwitchNode node;
    SceneState state;
    state.hdr = 0;
    node.drawScene(state);
    EXPECT_EQ(state.hdr, 0);

    FlagScene scene;
    scene.fail = true;
    ASSERT_TRUE(scene.connect(node.input(0)->sink(0)));
    EXPECT_THROW(node.drawScene(state), std::runtime_error);
    // The scene was drawn once with the flag at 1, although the caller had 0, so the switch is on
    // by default.
    EXPECT_EQ(scene.flags, std::vector<int>{1});
    // The exception leaves drawScene early, yet the caller's 0 must be back in place.
    EXPECT_EQ(state.hdr, 0);
}

} // namespace

} // namespace hdr_color_map_nodes_test
