// The texture fan on the driver: where its blades lie (a texture with a thin stripe along the
// blade's positive x axis shows each blade's turn), how the aspect stretches the texture, how a
// border fades, what it draws with buffers bound, when it draws nothing, and the GL state it
// leaves.

#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/nodes/flow/rotation_nodes.h"
#include "effect/nodes/generators/tex_fan_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/core/node_test_support.h"
#include "tests/effect/nodes/post/gl/post_render_support.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tex_fan_gl_test {

using namespace Kyed::Effect;
using KyTest::Rgba8;
using PostTest::expectNear;
using PostTest::setFloat;
using Slots = TexFanNodeSlots;

namespace {

constexpr int side = 128;
constexpr Rgba8 black{0, 0, 0, 255};

using TextureNode = NodeTest::TestTexture<Texture2dSource>;

// Opaque black, with a white stripe along the middle rows of the right half: a blade shows it
// along its positive x axis only.
std::shared_ptr<Ky::Texture> stripeImage() {
    return PostTest::image2d(64, 64, [](int x, int y) {
        return x >= 32 && y >= 28 && y < 36 ? Rgba8{255, 255, 255, 255} : black;
    });
}

// The quadrants in red (lower left), green (lower right), blue (upper left) and white.
constexpr Rgba8 lowerLeft{255, 0, 0, 255}, lowerRight{0, 255, 0, 255}, upperLeft{0, 0, 255, 255},
    upperRight{255, 255, 255, 255};

std::shared_ptr<Ky::Texture> quadrantImage() {
    return PostTest::image2d(2, 2, [](int x, int y) {
        const Rgba8 colours[2][2] = {{lowerLeft, lowerRight}, {upperLeft, upperRight}};
        return colours[y][x];
    });
}

// A fan over its texture, drawn into a black target.
struct Fan {
    explicit Fan(std::shared_ptr<Ky::Texture> image) {
        source.texture_ = std::move(image);
        PostTest::connect(node, source);
    }
    void set(std::uint32_t dynamic, float value) { setFloat(node, dynamic, value); }
    void setBlades(std::int32_t count) {
        dynamic_cast<BoundedIntPropBase&>(*node.dynamicProp(Slots::bladeCount)).setValue(count);
    }

    TextureNode source;
    TexFanNode node;
};

class Target : public KyTest::TextureTarget {
public:
    Target(int width, int height) : TextureTarget(width, height) {
        glStateCache.setClearColor4f(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// The red level at distance 0.6 from the centre of the square target, in the given direction.
int levelAt(float degrees) {
    const float radians = degrees * 3.14159265f / 180;
    const float half = side / 2.0f;
    const int x = int(half + 0.6f * half * std::cos(radians));
    const int y = int(half + 0.6f * half * std::sin(radians));
    return KyTest::readPixel(x, y).r;
}

// The fan leaves its projection loaded: each test ends with the identity there again.
class TexFanRender : public KyTest::GlRenderTest {
protected:
    void TearDown() override {
        glStateCache.setMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glStateCache.setMatrixMode(GL_MODELVIEW);
        GlRenderTest::TearDown();
    }
};

TEST_F(TexFanRender, BladesLieAtEvenStepsOfTheAngle) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    NodeRegistry rotations;
    registerRotateOpNodes(rotations);
    struct Case {
        const char* name;
        std::function<void(Fan&, Node& turn)> setUp;
        std::vector<float> lit, dark;
    };
    const std::vector<float> fifths = {0, 72, 144, 216, 288};
    const std::vector<float> betweenFifths = {36, 108, 180, 252, 324};
    const Case cases[] = {
        {"defaults", [](Fan&, Node&) {}, fifths, betweenFifths},
        // (The bounded props clamp every value they take into their ranges.)
        {"non-finite values count as the defaults",
         [&](Fan& fan, Node&) {
             fan.set(Slots::scale, nan);
             fan.set(Slots::angle, infinity);
             fan.set(Slots::aspect, -infinity);
         },
         fifths, betweenFifths},
        {"a gap after five steps of 60 degrees",
         [](Fan& fan, Node&) { PostTest::setStatic(fan.node, Slots::gap, 1); },
         {0, 60, 120, 180, 240},
         {30, 90, 150, 210, 300}},
        {"the first matrix turns the fan",
         [](Fan& fan, Node& turn) {
             setFloat(turn, AxisRotateOpNodeSlots::angle, 36);
             ASSERT_TRUE(turn.connect(fan.node.input(Slots::outerMatrix)->sink(0)));
         },
         betweenFifths, fifths},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Node> turn = rotations.create("matrix.rotate.z");
        Fan fan(stripeImage());
        c.setUp(fan, *turn);
        Target target(side, side);
        fan.node.render();
        // The stripe adds white times the alpha 0.85.
        for (float degrees : c.lit)
            EXPECT_NEAR(levelAt(degrees), 217, 3) << degrees << " degrees";
        for (float degrees : c.dark)
            EXPECT_EQ(levelAt(degrees), 0) << degrees << " degrees";
    }
}

TEST_F(TexFanRender, AnAspectBeyondOneStretchesTheWholeTextureOverAWiderBlade) {
    struct Point {
        int x, y;
        Rgba8 colour;
    };
    // The target is three times as wide as high: a blade of aspect 3 and scale 1 covers it.
    const std::vector<Point> stretched = {{4, 4, lowerLeft},   {187, 4, lowerRight},
                                          {4, 59, upperLeft},  {187, 59, upperRight},
                                          {80, 20, lowerLeft}, {112, 44, upperRight}};
    const std::vector<Point> square = {{4, 4, black},       {187, 59, black},
                                       {60, 32, black},     {132, 32, black},
                                       {80, 20, lowerLeft}, {112, 44, upperRight}};
    const struct {
        float aspect;
        const std::vector<Point>& expected;
    } cases[] = {{3, stretched}, {-3, stretched}, {0.5f, square}, {-1, square}};
    for (const auto& c : cases) {
        SCOPED_TRACE("aspect " + std::to_string(c.aspect));
        Fan fan(quadrantImage());
        fan.setBlades(1);
        fan.set(Slots::scale, 1);
        fan.set(Slots::alpha, 1);
        fan.set(Slots::aspect, c.aspect);
        Target target(3 * 64, 64);
        fan.node.render();
        for (const Point& p : c.expected)
            EXPECT_EQ(KyTest::readPixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
    }
}

TEST_F(TexFanRender, AFullBorderFadesFromTheCentreToTheEdges) {
    Fan fan(PostTest::image2d(4, 4, [](int, int) { return Rgba8{255, 255, 255, 255}; }));
    fan.setBlades(1);
    fan.set(Slots::scale, 1);
    fan.set(Slots::alpha, 1);
    fan.set(Slots::border, 1);
    Target target(side, side);
    fan.node.render();
    // The alpha falls linearly from 1 at the centre to 0 on the square's edges.
    for (int x : {64, 80, 96, 112, 124}) {
        const float distance = (x + 0.5f) / (side / 2.0f) - 1;
        const int level = int(std::lround(255 * (1 - distance)));
        for (int y : {64, x})
            EXPECT_NEAR(KyTest::readPixel(x, y).r, level, 3) << x << ", " << y;
    }
}

TEST_F(TexFanRender, NothingIsDrawnWithoutATextureOrOnAnEmptyViewport) {
    const struct {
        const char* name;
        bool texture;
        int viewportHeight;
    } cases[] = {{"no texture", false, side}, {"viewport height 0", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fan fan(c.texture ? stripeImage() : nullptr);
        Target target(side, side);
        glStateCache.setViewport(0, 0, side, c.viewportHeight);
        KyTest::GlCallCounter counter;
        fan.node.render();
        EXPECT_EQ(counter.total(), 0u);
    }
    TexFanNode unconnected;
    KyTest::GlCallCounter counter;
    unconnected.render();
    EXPECT_EQ(counter.total(), 0u);
}

// State a caller may have set, buffers bound to both vertex targets among it.
void setCallerState(const Ky::HwBuffer& vertices, const Ky::HwBuffer& indices) {
    glStateCache.setDepthTestEnabled(true);
    glStateCache.setCullFaceEnabled(true);
    glStateCache.setActiveTexture(2);
    glStateCache.setBlendEnabled(false);
    glStateCache.setMatrixMode(GL_TEXTURE);
    glStateCache.setColor4f(0.5f, 0.25f, 1, 1);
    glStateCache.bindArrayBuffer(vertices.id());
    glStateCache.bindElementArrayBuffer(indices.id());
}

TEST_F(TexFanRender, TheStateIsLeftAsFoundButTheBlendFunctionAndMatrixMode) {
    const std::shared_ptr<Ky::HwBuffer> vertices = Ky::HwBuffer::create(GL_ARRAY_BUFFER);
    const std::shared_ptr<Ky::HwBuffer> indices = Ky::HwBuffer::create(GL_ELEMENT_ARRAY_BUFFER);
    ASSERT_TRUE(vertices && indices);
    for (float border : {0.0f, 0.5f}) {
        SCOPED_TRACE("border " + std::to_string(border));
        Fan fan(PostTest::image2d(4, 4, [](int, int) { return Rgba8{255, 255, 255, 255}; }));
        fan.set(Slots::alpha, 1);
        fan.set(Slots::border, border);
        Target target(side, side);
        setCallerState(*vertices, *indices);
        GlStateCache before = glStateCache;
        fan.node.render();
        // Drawn from client memory although the caller had buffers bound.
        EXPECT_EQ(KyTest::readPixel(side / 2, side / 2), (Rgba8{255, 255, 255, 255}));
        EXPECT_EQ(glStateCache.blendSrc, std::uint32_t(GL_SRC_ALPHA));
        EXPECT_EQ(glStateCache.blendDst, std::uint32_t(GL_ONE));
        EXPECT_EQ(glStateCache.matrixMode, std::uint32_t(GL_MODELVIEW));
        before.blendSrc = glStateCache.blendSrc;
        before.blendDst = glStateCache.blendDst;
        before.matrixMode = glStateCache.matrixMode;
        EXPECT_EQ(KyTest::differencesBetween(glStateCache, before), std::vector<std::string>());
        EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>());
        glStateCache.bindArrayBuffer(0);
        glStateCache.bindElementArrayBuffer(0);
    }
}

} // namespace

} // namespace tex_fan_gl_test
