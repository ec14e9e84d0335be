// The rectangles of the simple progress bar.

#include "effect/nodes/flow/progress_bar_geometry.h"

#include <gtest/gtest.h>

namespace progress_bar_geometry_test {

using namespace Kyed::Effect;

namespace {

struct GeometryCase {
    const char* name;
    float sx, sy, cx, cy, inset, progress;
    ProgressBarRect outline;
    ProgressBarRect fill;
};

const GeometryCase geometryCases[] = {
    // The defaults: an empty fill, degenerate at the inner box's left edge.
    {"defaults",
     0.8f,
     0.1f,
     0,
     0,
     0.2f,
     0,
     {-0.8f, -0.1f, 0.8f, 0.1f},
     {-0.78f, -0.08f, -0.78f, 0.08f}},
    {"half", 0.8f, 0.1f, 0, 0, 0.2f, 0.5f, {-0.8f, -0.1f, 0.8f, 0.1f}, {-0.78f, -0.08f, 0, 0.08f}},
    {"full", 0.8f, 0.1f, 0, 0, 0.2f, 1, {-0.8f, -0.1f, 0.8f, 0.1f}, {-0.78f, -0.08f, 0.78f, 0.08f}},
    // The inset is taken from the half height on both axes.
    {"tall", 0.5f, 0.4f, 0, 0, 0.5f, 1, {-0.5f, -0.4f, 0.5f, 0.4f}, {-0.3f, -0.2f, 0.3f, 0.2f}},
    // Inset 1: the inner box is a horizontal segment.
    {"inset 1", 0.8f, 0.1f, 0, 0, 1, 1, {-0.8f, -0.1f, 0.8f, 0.1f}, {-0.7f, 0, 0.7f, 0}},
    {"inset 0",
     0.8f,
     0.1f,
     0,
     0,
     0,
     0.25f,
     {-0.8f, -0.1f, 0.8f, 0.1f},
     {-0.8f, -0.1f, -0.4f, 0.1f}},
    {"moved",
     0.5f,
     0.2f,
     1,
     -0.5f,
     0.5f,
     0.5f,
     {0.5f, -0.7f, 1.5f, -0.3f},
     {0.6f, -0.6f, 1, -0.4f}},
};

TEST(ProgressBarGeometry, PlacesOutlineAndFill) {
    for (const GeometryCase& c : geometryCases) {
        SCOPED_TRACE(c.name);
        const ProgressBarRects rects =
            progressBarRects(c.sx, c.sy, c.cx, c.cy, c.inset, c.progress);
        const ProgressBarRect* got[] = {&rects.outline, &rects.fill};
        const ProgressBarRect* want[] = {&c.outline, &c.fill};
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(got[i]->left, want[i]->left, 1e-6f);
            EXPECT_NEAR(got[i]->bottom, want[i]->bottom, 1e-6f);
            EXPECT_NEAR(got[i]->right, want[i]->right, 1e-6f);
            EXPECT_NEAR(got[i]->top, want[i]->top, 1e-6f);
        }
    }
}

} // namespace

} // namespace progress_bar_geometry_test
