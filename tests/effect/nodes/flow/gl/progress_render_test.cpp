// The simple progress bar drawn into a 16:9 frame buffer: where the outline and the fill land,
// their colours, the matrices it leaves loaded and the state it puts back.

#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/streams/flat_draw_state.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace progress_render_test {

using namespace Kyed::Effect;
using KyTest::Rgba8;

namespace {

constexpr int width = 640;
constexpr int height = 360;
// Has to match width / height (640 / 360), since pixelX uses it to turn bar units into pixels.
constexpr float aspect = 16.0f / 9.0f;

// A 640x360 target cleared to opaque black.
class Target : public KyTest::TextureTarget {
public:
    Target() : TextureTarget(width, height) {
        // Black passes neither isRed nor isGreen, so pixels the bar leaves untouched do not count
        // towards a span.
        glStateCache.setClearColor4f(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Window pixel edges of bar coordinates.
float pixelX(float x) {
    // Bar x runs from -aspect to aspect across the frame. The outline's -0.8 gives (-0.45 + 1) x
    // 320 = 176 and 0.8 gives 464.
    return (x / aspect + 1) * width / 2;
}
float pixelY(float y) {
    // Bar y runs from -1 to 1, so the outline's -0.1 and 0.1 land at 162 and 198.
    return (y + 1) * height / 2;
}

// Wide thresholds accept slightly altered colours, yet no pixel can pass both this test and
// isGreen.
bool isRed(const Rgba8& p) {
    return p.r > 128 && p.g < 64 && p.b < 64;
}
bool isGreen(const Rgba8& p) {
    return p.g > 128 && p.r < 64 && p.b < 64;
}

// The first and last index of a run of pixels that pass the test, if any.
struct Span {
    // Both ends are inclusive.
    int first;
    int last;
};

// Keeps the first match and moves the end to the latest one, so gaps are bridged. The red outline
// on both sides of a green fill therefore gives one span from its left edge to its right edge.
// Without a match the result is empty.
template <class Test> std::optional<Span> span(const std::vector<Rgba8>& pixels, Test test) {
    std::optional<Span> found;
    for (int i = 0; i < int(pixels.size()); ++i) {
        if (test(pixels[i]))
            found = Span{found ? found->first : i, i};
    }
    return found;
}

// One pixel high and starting at x = 0, so an index in the result is the window x. For column() it
// is the window y.
std::vector<Rgba8> row(int y) {
    return KyTest::readPixels(0, y, width, 1);
}
std::vector<Rgba8> column(int x) {
    return KyTest::readPixels(x, 0, 1, height);
}

// The pixels a filled area from edge a to edge b covers: those whose centres lie inside.
void expectCovers(const std::optional<Span>& got, float a, float b, const char* what) {
    // A failing ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(got.has_value()) << what;
    // Pixel i has its centre at i + 0.5, so edges a and b cover round(a) to round(b) - 1. The full
    // fill from -0.78 to 0.78 has its edges at 179.6 and 460.4 and covers pixels 180 to 459. One
    // pixel of tolerance allows for rounding at the edges.
    EXPECT_NEAR(got->first, std::lround(a), 1) << what;
    EXPECT_NEAR(got->last, std::lround(b) - 1, 1) << what;
}

class ProgressRender : public KyTest::GlRenderTest {
protected:
    // Sets a property by its slot number; these tests use 1 for the inset and 5 for the progress.
    // The cast throws std::bad_cast if the slot holds another kind of property.
    static void setFloat(Node& node, std::uint32_t i, float v) {
        dynamic_cast<FloatPropBase&>(*node.dynamicProp(i)).setValue(v);
    }
    // Gives access to a colour slot: 3 is the outline and 4 the fill.
    static AbstractColorProp& color(Node& node, std::uint32_t i) {
        return dynamic_cast<AbstractColorProp&>(*node.dynamicProp(i));
    }
};

struct BarCase {
    const char* name;
    float inset;
    float progress;
    bool filled;
    float left, right, bottom, top; // the fill, when there is one
};

// The expected fill follows from the outline's half height 0.1. An inset of 0.2 takes 0.2 x 0.1 =
// 0.02 off each side, leaving x from -0.78 to 0.78 and y from -0.08 to 0.08. Progress scales the
// width from the left: at 0.5 the right edge is -0.78 + 0.5 x 1.56 = 0. Progress is limited to the
// range 0 to 1.
const BarCase barCases[] = {
    {"progress 0", 0.2f, 0, false, 0, 0, 0, 0},
    {"progress 0.5", 0.2f, 0.5f, true, -0.78f, 0, -0.08f, 0.08f},
    {"progress 1", 0.2f, 1, true, -0.78f, 0.78f, -0.08f, 0.08f},
    {"progress above 1", 0.2f, 2.5f, true, -0.78f, 0.78f, -0.08f, 0.08f},
    {"progress below 0", 0.2f, -1, false, 0, 0, 0, 0},
    {"inset above 1", 3, 1, false, 0, 0, 0, 0}, // clamped to 1: the inner box has no height
    {"inset 1", 1, 1, false, 0, 0, 0, 0},
};

TEST_F(ProgressRender, DrawsTheOutlineAndTheFillOverTheAspect) {
    NodeRegistry registry;
    registerSimpleProgressNode(registry);
    for (const BarCase& c : barCases) {
        SCOPED_TRACE(c.name);
        // A newly cleared target per case, so a longer fill from an earlier case cannot be
        // mistaken for this one's.
        Target target;
        ASSERT_TRUE(target.complete());
        const auto bar = registry.create("progress.simple");
        // Pure red and pure green let the pixel tests tell the outline from the fill.
        color(*bar, 3).setRgb({1, 0, 0});
        color(*bar, 4).setRgb({0, 1, 0});
        setFloat(*bar, 1, c.inset);
        setFloat(*bar, 5, c.progress);
        bar->render();

        // The outline: x from -0.8 to 0.8, y from -0.1 to 0.1 whatever the progress.
        const auto middleRow = row(height / 2);
        const auto outlineRow = span(middleRow, isRed);
        ASSERT_TRUE(outlineRow.has_value());
        EXPECT_NEAR(outlineRow->first, pixelX(-0.8f), 1);
        EXPECT_NEAR(outlineRow->last, pixelX(0.8f), 1);
        // The middle column, x = 320, crosses the top and bottom of the outline in each case.
        const int inside = std::lround(pixelX(0.0f));
        const auto outlineColumn = span(column(inside), isRed);
        ASSERT_TRUE(outlineColumn.has_value());
        EXPECT_NEAR(outlineColumn->first, pixelY(-0.1f), 1);
        EXPECT_NEAR(outlineColumn->last, pixelY(0.1f), 1);

        // The fill, seen along the middle row and along a column inside it.
        const auto fillRow = span(middleRow, isGreen);
        if (!c.filled) {
            // Searches the whole frame, because a sliver of fill away from the middle row would
            // otherwise go unnoticed.
            for (int y = 0; y < height; ++y)
                ASSERT_FALSE(span(row(y), isGreen).has_value()) << "row " << y;
            continue;
        }
        expectCovers(fillRow, pixelX(c.left), pixelX(c.right), "fill row");
        // A column through the centre of the fill, so it hits the fill at any width. At progress
        // 0.5 that is bar x = -0.39, pixel 250.
        const int fillColumn = std::lround(pixelX((c.left + c.right) / 2));
        expectCovers(span(column(fillColumn), isGreen), pixelY(c.bottom), pixelY(c.top),
                     "fill column");
    }
}

TEST_F(ProgressRender, UsesTheColoursDrawingColours) {
    NodeRegistry registry;
    registerSimpleProgressNode(registry);
    // A mid-dark grey: drawn as it is when sRGB textures are usable (the frame is converted on
    // output), else encoded to sRGB by the property.
    struct {
        bool srgbTextures;
        // Byte value of the grey 0.2. Unencoded it is 0.2 x 255 = 51; encoded it is 1.055 x 0.2^(1
        // / 2.4) - 0.055 = 0.4845, which gives 124.
        int expected;
    } const cases[] = {{true, 51}, {false, 124}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.srgbTextures ? "with sRGB textures" : "without sRGB textures");
        Target target;
        ASSERT_TRUE(target.complete());
        // Changes the reported features for the rest of this iteration. It comes after the target
        // is built, so the target sees the context's own features, and before the bar is drawn,
        // which has to see the changed ones.
        Ky::GlFeatureOverride features(KyTest::currentGlFeatures());
        features.features().extensions[Ky::GlExtension::ExtTextureSrgb] = c.srgbTextures;
        features.features().extensions[Ky::GlExtension::ExtFramebufferObject] = true;
        // Confirms that the override has taken effect, since the expected colour depends on it.
        ASSERT_EQ(hasSrgbTextures(), c.srgbTextures);
        const auto bar = registry.create("progress.simple");
        color(*bar, 4).setRgb({0.2f, 0.2f, 0.2f});
        // Full progress puts the centre pixel, which is read below, inside the fill.
        setFloat(*bar, 5, 1);
        bar->render();
        const Rgba8 pixel = KyTest::readPixel(width / 2, height / 2);
        EXPECT_NEAR(pixel.r, c.expected, 1) << pixel;
        EXPECT_NEAR(pixel.g, c.expected, 1) << pixel;
        EXPECT_NEAR(pixel.b, c.expected, 1) << pixel;
    }
}

TEST_F(ProgressRender, LeavesItsMatricesLoadedAndPutsTheRestBack) {
    NodeRegistry registry;
    registerSimpleProgressNode(registry);
    // Both starting values are tried, because code that simply switched everything on or off at
    // the end would pass with one of them.
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "culling and depth test on" : "culling and depth test off");
        Target target;
        glStateCache.setCullFaceEnabled(enabled);
        glStateCache.setDepthTestEnabled(enabled);
        glStateCache.setBlendEnabled(enabled);
        glStateCache.setColor4f(0.1f, 0.2f, 0.3f, 0.4f);
        glStateCache.setMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Gives the projection a content the bar has to replace, not multiply onto. The scale
        // below does the same for the model-view.
        glTranslatef(5, 6, 7);
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScalef(2, 3, 4);
        // A copy of the whole cache, taken with the model-view mode selected, so that selection
        // has to come back as well.
        const GlStateCache before = glStateCache;

        registry.create("progress.simple")->render();

        // The first check compares the cache before and after; the second compares the cache with
        // GL, which catches a restore that reached only one of them.
        EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>{});
        EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>{});
        float projection[16], modelview[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        // The projection that maps x from -aspect to aspect and y and z from -1 to 1. The x scale
        // is 2 / (2 x 16/9) = 0.5625 and the z scale is -2 / 2 = -1. With only diagonal entries,
        // row or column order makes no difference.
        const float ortho[16] = {1 / aspect, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(projection[i], ortho[i], 1e-6f) << i;
            EXPECT_EQ(modelview[i], identity[i]) << i;
        }
    }
}

TEST_F(ProgressRender, FlatDrawStateRestoresWhenLeftByAnException) {
    glStateCache.setCullFaceEnabled(true);
    glStateCache.setDepthTestEnabled(true);
    glStateCache.setColor4f(0.25f, 0.5f, 0.75f, 1);
    const GlStateCache before = glStateCache;
    try {
        // Lives inside the try block, so its destructor runs during unwinding, before the handler
        // is entered and the checks below read the state.
        FlatDrawState flat;
        EXPECT_FALSE(glStateCache.isCullFaceEnabled());
        EXPECT_FALSE(glStateCache.isDepthTestEnabled());
        // Changed while the guard is active, so the colour has to be restored along with the two
        // switches.
        glStateCache.setColor4f(1, 0, 0, 1);
        throw std::runtime_error("drawing failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>{});
    EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>{});
}

} // namespace

} // namespace progress_render_test
