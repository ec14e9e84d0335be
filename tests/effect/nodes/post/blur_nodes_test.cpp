// The blur nodes without a context: their keys, classes and requirement, their properties, and
// the arithmetic of where they draw.

#include "effect/core/blur/blur_kernel.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/nodes/post/blur_geometry.h"
#include "effect/nodes/post/cube_blur_nodes.h"
#include "effect/nodes/post/focal_blur_nodes.h"
#include "effect/nodes/post/full_blur_nodes.h"
#include "effect/nodes/post/image_blur_nodes.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace blur_nodes_test {

using namespace Kyed::Effect;

namespace {

// What one registration function must produce. The version and the two property counts stand once
// for the family, so every class it makes has to agree on them: a property added to one class
// alone fails the check.
struct Family {
    void (*registerNodes)(NodeRegistry&);
    // In registration order: key, the class made, its typeKey and label.
    struct Key {
        const char* key;
        const std::type_info& made;
        const char* typeKey;
        const char* label;
    };
    // Complete and in order: the registry's whole key list is compared with this one, so an added,
    // dropped or moved key fails even if its node is right.
    std::vector<Key> keys;
    std::uint16_t version;
    std::uint32_t statics;
    std::uint32_t dynamics;
};

// Several keys can lead to one class. A node made under "blur" answers with the typeKey
// "blur.gauss", which is itself a key of the same family, so a typeKey can be handed back to
// create. Labels don't tell classes apart: both cube classes share "blur.cube".
const std::vector<Family> families = {
    {registerBlurNodes,
     {{"blur", typeid(GaussianBlurNode), "blur.gauss", "blur.gauss"},
      {"blur.box", typeid(BoxBlurNode), "blur.box", "blur.box"},
      {"blur.gauss", typeid(GaussianBlurNode), "blur.gauss", "blur.gauss"}},
     3,
     3,
     7},
    {registerFullBlurNodes,
     {{"blur.full", typeid(FullGaussianBlurNode), "blur.full.gauss", "blur.gauss"},
      {"blur.box.full", typeid(FullBoxBlurNode), "blur.full.box", "blur.box"},
      {"blur.full.gauss", typeid(FullGaussianBlurNode), "blur.full.gauss", "blur.gauss"},
      {"blur.full.box", typeid(FullBoxBlurNode), "blur.full.box", "blur.box"}},
     4,
     7,
     3},
    {registerFocalBlurNodes,
     {{"blur.focus.gauss", typeid(FocalGaussianBlurNode), "blur.focus.gauss", "focus.gauss"},
      {"blur.focus.box", typeid(FocalBoxBlurNode), "blur.focus.box", "focus.box"}},
     2,
     3,
     4},
    {registerCubeBlurNodes,
     {{"blur.cube", typeid(CubeGaussianBlurNode), "blur.cube.gauss", "blur.cube"},
      {"blur.box.cube", typeid(CubeBoxBlurNode), "blur.cube.box", "blur.cube"},
      {"blur.cube.gauss", typeid(CubeGaussianBlurNode), "blur.cube.gauss", "blur.cube"},
      {"blur.cube.box", typeid(CubeBoxBlurNode), "blur.cube.box", "blur.cube"}},
     1,
     5,
     2},
};

TEST(BlurNodes, EveryKeyMakesItsClassInOrderAndListsNone) {
    const Ky::ReferenceDriverPose driver;
    for (const Family& family : families) {
        NodeRegistry registry;
        family.registerNodes(registry);
        std::vector<std::string> expected;
        for (const Family::Key& key : family.keys) {
            SCOPED_TRACE(key.key);
            expected.push_back(key.key);
            const auto node = registry.create(key.key);
            ASSERT_NE(node, nullptr);
            // typeid looks through the reference to the object's real class, so a sibling made
            // under the wrong key is caught although create is used through the base class.
            const Node& made = *node;
            EXPECT_EQ(typeid(made), key.made);
            EXPECT_STREQ(node->typeKey(), key.typeKey);
            EXPECT_STREQ(node->label(), key.label);
            EXPECT_STREQ(node->name(), key.label);
            EXPECT_EQ(node->formatVersion(), family.version);
            EXPECT_EQ(node->inputCount(), 1u);
            EXPECT_EQ(node->input(0)->sinkCount(), 1u);
            EXPECT_STREQ(node->input(0)->name(), "");
            EXPECT_EQ(node->staticPropCount(), family.statics);
            EXPECT_EQ(node->dynamicPropCount(), family.dynamics);
            for (std::uint32_t i = 0; i < family.statics; ++i)
                EXPECT_STREQ(node->staticProp(i)->name(), "");
            for (std::uint32_t i = 0; i < family.dynamics; ++i)
                EXPECT_STREQ(node->dynamicProp(i)->name(), "");
        }
        EXPECT_EQ(registry.keys(), expected);
        // Registering a key puts it in no category: the nodes can be made by key while the
        // category list stays empty.
        EXPECT_TRUE(registry.categories().empty());
    }
}

// Every key, the current ones too, refuses a context that lacks either requirement.
TEST(BlurNodes, EveryKeyNeedsOpenGl21AndFrameBufferObjects) {
    // Both posed sets start from the full reference features and lose one item each, so a check
    // that accepted either requirement alone would let a node through.
    Ky::GlFeatures features = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    Ky::GlFeatures withoutFbo = features;
    withoutFbo.extensions[Ky::GlExtension::ExtFramebufferObject] = false;
    Ky::GlFeatures gl20 = features;
    gl20.version = {2, 0, 0};
    for (const Ky::GlFeatures& lacking : {gl20, withoutFbo}) {
        const Ky::GlFeatureOverride pose(lacking);
        for (const Family& family : families) {
            NodeRegistry registry;
            family.registerNodes(registry);
            for (const Family::Key& key : family.keys) {
                try {
                    registry.create(key.key);
                    // Returning at all, even with null, is a failure: create has to throw. The
                    // failure isn't fatal, so the remaining keys are still tried.
                    ADD_FAILURE() << key.key << " made without its requirement";
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "Missing required features: (OpenGL version >= "
                                               "2.1.0 AND GL_EXT_framebuffer_object)")
                        << key.key;
                }
            }
        }
    }
}

// The nodes are constructed but never initialised, so whatever init sets up is still unset:
// shaders, frame buffer and the mode switches of the passes.
TEST(BlurNodes, DefaultsAndNoGlWorkBeforeInit) {
    const Ky::ReferenceDriverPose driver;
    GaussianBlurNode image;
    EXPECT_EQ(image.passes().size(), 256);
    EXPECT_EQ(image.passes().shaders(), nullptr);
    EXPECT_FALSE(image.passes().frameBuffer());
    FullBoxBlurNode full;
    EXPECT_FALSE(full.passes().customBlend());
    FocalGaussianBlurNode focal;
    EXPECT_FALSE(focal.passes().focal()); // init turns it on
    CubeBoxBlurNode cube;
    EXPECT_FALSE(cube.passes().cube()); // init turns it on
    EXPECT_FALSE(cube.blurred());
}

TEST(BlurNodes, AnisotropyIsBoundedByTheLimitReadWhenTheNodeIsMade) {
    const Ky::ReferenceDriverPose driver;
    for (float limit : {16.0f, 1.0f, 0.0f}) {
        Ky::GlLimits limits = Ky::glLimits();
        limits.maxAnisotropy = limit;
        Ky::exchangeGlLimits(limits);
        // Only the constructor runs between the two exchanges, so the bound checked below has to
        // come from the limit it saw, not from one read later by setValue.
        CubeGaussianBlurNode node;
        Ky::exchangeGlLimits(limits);
        auto& anisotropy =
            dynamic_cast<BoundedFloatPropBase&>(*node.staticProp(CubeBlurNodeSlots::anisotropy));
        // 100 lies above each posed limit, so the value read back is the upper bound: 16 for a
        // limit of 16, but 2 for limits of 1 and 0.
        anisotropy.setValue(100);
        EXPECT_EQ(anisotropy.value(), limit > 1 ? limit : 2.0f) << limit;
    }
}

struct RectangleCase {
    GlStateCache::Box viewport;
    ViewportFractions fractions;
    bool drawn;
    Util::BlurRect rect;
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Left and bottom are the viewport's origin plus a fraction of its size; width and height are
// fractions alone. The third row gives 100 - 0.1 * 800 = 20, 50 + 0.5 * 600 = 350, 0.301 * 800 =
// 240.8, rounded to 241, and 2 * 600 = 1200, so nothing is clipped to the viewport. The bound
// itself is still valid: 1048576 * 1024 is exactly 2^30.
const RectangleCase rectangleCases[] = {
    {{0, 0, 1280, 720}, {0.25f, 0.25f, 0.5f, 0.5f}, true, {320, 180, 640, 360}},
    {{0, 0, 1280, 720}, {}, true, {0, 0, 1280, 720}},
    {{100, 50, 800, 600}, {-0.1f, 0.5f, 0.301f, 2}, true, {20, 350, 241, 1200}},
    {{0, 0, 1280, 720}, {0.25f, 0.25f, 0, 0.5f}, false, {}}, // width 0
    {{0, 0, 1280, 720}, {0, 0, 1, -0.5f}, false, {}},        // negative height
    {{0, 0, 1280, 720}, {nan, 0, 1, 1}, false, {}},          // not finite
    {{0, 0, 1280, 720}, {0, 0, inf, 1}, false, {}},          // not finite
    {{0, 0, 1280, 720}, {0, 0, 1, 2e6f}, false, {}},         // beyond 2^30
    {{0, 0, 1280, 720}, {-1e7f, 0, 1, 1}, false, {}},        // beyond -2^30
    {{0, 0, 1024, 1024}, {1048576.0f, 0, 1, 1}, true, {1073741824, 0, 1024, 1024}}, // at 2^30
};

TEST(BlurGeometry, RectangleOfTheViewportFractions) {
    for (const RectangleCase& c : rectangleCases) {
        SCOPED_TRACE(::testing::Message() << c.fractions.left << " " << c.fractions.bottom << " "
                                          << c.fractions.width << " " << c.fractions.height);
        const auto rect = viewportRectangle(c.viewport, c.fractions);
        ASSERT_EQ(rect.has_value(), c.drawn);
        if (rect) {
            EXPECT_EQ(*rect, c.rect);
        }
    }
}

TEST(BlurGeometry, IntervalsScaleWithTheHeightBeforeTheFractionOfTheHeight) {
    // The flag scales by the height over 1080: 3 * 720 / 1080 = 2. Without it the interval passes
    // through unchanged.
    EXPECT_FLOAT_EQ(heightScaledInterval(3, true, 720), 2);
    EXPECT_FLOAT_EQ(heightScaledInterval(3, false, 720), 3);
    // A negative interval is a fraction of the viewport height: -0.01 at 720 is 3.6 pixels.
    EXPECT_FLOAT_EQ(Util::blurTapInterval(heightScaledInterval(-0.01f, false, 720), 720), 3.6f);
    // Scaling keeps the sign, so the result is still taken as a fraction: 0.01 * 2 / 3 * 720 =
    // 4.8, and the tap interval is half of that.
    EXPECT_FLOAT_EQ(Util::blurTapInterval(heightScaledInterval(-0.01f, true, 720), 720), 2.4f);
}

TEST(BlurGeometry, FocalSpotInWindowPixels) {
    const float middle[2] = {0.5f, 0.5f};
    // The centre is a fraction of each side, the radius a fraction of the height alone: 0.25 * 720
    // = 180, whatever the width.
    const FocalSpot spot = focalSpot({0, 0, 1280, 720}, middle, 0.25f);
    EXPECT_FLOAT_EQ(spot.x, 640);
    EXPECT_FLOAT_EQ(spot.y, 360);
    EXPECT_FLOAT_EQ(spot.radius, 180);
    EXPECT_FLOAT_EQ(spot.radius * spot.radius, 32400); // "focus_radius"
    const float corner[2] = {0, 1};
    // The viewport's origin moves the centre, 50 + 1 * 600 = 650 for y, but not the radius, which
    // is 0.5 * 600 = 300 in size.
    const FocalSpot moved = focalSpot({100, 50, 800, 600}, corner, -0.5f);
    EXPECT_FLOAT_EQ(moved.x, 100);
    EXPECT_FLOAT_EQ(moved.y, 650);
    EXPECT_FLOAT_EQ(moved.radius * moved.radius, 90000); // the square of its absolute value
}

} // namespace

} // namespace blur_nodes_test
