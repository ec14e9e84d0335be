// The curve node's diagram drawn into landscape and portrait frame buffers: the frame around the
// unit square shrunk to 90 % and centred on the shorter side, the curve through it, and the GL
// state the drawing leaves (projection loaded, model-view, matrix mode and depth test as found).

#include "../color_func_test_support.h"

#include "effect/core/properties/enum_property.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace color_curve_render_test {

using namespace ColorFuncTest;
using KyTest::Rgba8;

namespace {

// The middles of the runs of lit pixels along a line of pixels.
std::vector<int> litRuns(const std::vector<Rgba8>& pixels) {
    std::vector<int> middles;
    int start = -1;
    for (int i = 0; i <= int(pixels.size()); ++i) {
        const bool lit = i < int(pixels.size()) && pixels[i].r > 128;
        if (lit && start < 0)
            start = i;
        if (!lit && start >= 0) {
            middles.push_back((start + i - 1) / 2);
            start = -1;
        }
    }
    return middles;
}

void expectNear(const std::vector<int>& got, const std::vector<int>& expected, const char* what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1) << what << " " << i;
}

struct Frame {
    const char* what;
    int width, height;
    // The frame's edges in pixels: the square of the shorter side, 5 % in from each of its edges.
    int left, right, bottom, top;
};

const Frame frames[] = {
    {"landscape", 640, 360, 158, 482, 18, 342},
    {"portrait", 360, 640, 18, 342, 158, 482},
};

class ColorCurveRender : public KyTest::GlRenderTest {};

TEST_F(ColorCurveRender, DrawsTheFrameCentredAndTheCurveThroughIt) {
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        KyTest::TextureTarget target(f.width, f.height);
        glStateCache.setClearColor4f(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        auto curve = makeFunc("colorfn.curve.2");
        dynamic_cast<EnumProp&>(*curve->staticProp(0)).setValue(rampLinear);
        curve->render();

        // Through the middle both ways: the frame's sides and the diagonal crossing the centre.
        const int midX = (f.left + f.right) / 2;
        const int midY = (f.bottom + f.top) / 2;
        expectNear(litRuns(KyTest::readPixels(0, midY, f.width, 1)), {f.left, midX, f.right},
                   "the middle row");
        expectNear(litRuns(KyTest::readPixels(midX, 0, 1, f.height)), {f.bottom, midY, f.top},
                   "the middle column");
        // A quarter of the way along, the diagonal a quarter of the way up; the point markers
        // lie around the corners only.
        const int quarterX = f.left + (f.right - f.left) / 4;
        const int quarterY = f.bottom + (f.top - f.bottom) / 4;
        expectNear(litRuns(KyTest::readPixels(quarterX, 0, 1, f.height)),
                   {f.bottom, quarterY, f.top}, "a quarter along");
        // A marker of 8 pixels each way around the first point, at the frame's corner.
        expectNear(litRuns(KyTest::readPixels(0, f.bottom + 4, f.width, 1)),
                   {f.left - 7, f.left, f.left + 4, f.left + 7, f.right}, "above the corner");
    }
}

TEST_F(ColorCurveRender, LeavesTheProjectionAndPutsTheRestBack) {
    KyTest::TextureTarget target(640, 360);
    glStateCache.setDepthTestEnabled(true);
    glStateCache.setMatrixMode(GL_TEXTURE);
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glTranslatef(0.25f, 0, 0);
    std::array<float, 16> modelView{};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
    glStateCache.setMatrixMode(GL_TEXTURE);

    makeFunc("colorfn.curve.3")->render();

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glStateCache.isDepthTestEnabled());
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_TEXTURE);
    EXPECT_EQ(glStateCache.matrixMode, std::uint32_t(GL_TEXTURE));
    std::array<float, 16> after{};
    glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
    EXPECT_EQ(after, modelView);
    // glOrtho (-(a - 1) / 2, (a - 1) / 2 + 1, 0, 1, -1, 1) with a = 16/9.
    std::array<float, 16> projection{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    EXPECT_NEAR(projection[0], 1.125f, 1e-6f);
    EXPECT_NEAR(projection[5], 2.0f, 1e-6f);
    EXPECT_NEAR(projection[10], -1.0f, 1e-6f);
    EXPECT_NEAR(projection[12], -0.5625f, 1e-6f);
    EXPECT_NEAR(projection[13], -1.0f, 1e-6f);
    glStateCache.setDepthTestEnabled(false);
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

} // namespace color_curve_render_test
