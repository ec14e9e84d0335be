#include "effect/core/streams/preview_layout.h"

#include <gtest/gtest.h>

namespace Kyed::Effect {

// Shown in failure messages.
std::ostream& operator<<(std::ostream& out, const PreviewRect& r) {
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

} // namespace Kyed::Effect

namespace preview_layout_test {

using Kyed::Effect::fitPreview;
using Kyed::Effect::PreviewRect;

namespace {

TEST(PreviewLayout, FitsTheContentIntoTheViewport) {
    struct Case {
        double width, height;
        PreviewRect viewport, expected;
    };
    const Case cases[] = {
        // Exactly the viewport's size: the viewport itself.
        {400, 400, {0, 0, 400, 400}, {0, 0, 400, 400}},
        {640, 360, {10, 20, 640, 360}, {10, 20, 640, 360}},
        // Wider than the viewport: full width, centred vertically.
        {200, 100, {0, 0, 400, 400}, {0, 100, 400, 200}},
        {300, 100, {5, 7, 400, 400}, {5, 140, 400, 133}},
        // Taller: full height, centred horizontally.
        {100, 200, {0, 0, 400, 400}, {100, 0, 200, 400}},
        {50, 50, {0, 0, 400, 300}, {50, 0, 300, 300}},
        // The same aspect at another size fills the viewport.
        {100, 100, {0, 0, 400, 400}, {0, 0, 400, 400}},
        // The sphere grids.
        {3, 2, {0, 0, 300, 300}, {0, 50, 300, 200}},
        {4, 3, {0, 0, 1280, 720}, {160, 0, 960, 720}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitPreview(c.width, c.height, c.viewport), c.expected)
            << c.width << "x" << c.height;
}

TEST(PreviewLayout, DegenerateSizesKeepTheViewport) {
    const PreviewRect viewport{1, 2, 300, 200};
    EXPECT_EQ(fitPreview(0, 10, viewport), viewport);
    EXPECT_EQ(fitPreview(10, 0, viewport), viewport);
    EXPECT_EQ(fitPreview(10, 10, PreviewRect{0, 0, 0, 0}), (PreviewRect{0, 0, 0, 0}));
}

} // namespace

} // namespace preview_layout_test
