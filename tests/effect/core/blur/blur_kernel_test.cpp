// The arithmetic of the blur passes.

#include "effect/core/blur/blur_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace Kyed::Effect::Util;

TEST(BlurKernel, AFractionalBoxRadiusBlendsWithTheShorterKernel) {
    // Radius 2.5: k = 3, weights 1, 1, 1, 0.5 before normalising, total 6.
    const BlurKernel kernel = blurKernel(boxWeight, 2.5f);
    ASSERT_EQ(kernel.taps, 3);
    EXPECT_FLOAT_EQ(kernel.weights[0], 1.0f / 6);
    EXPECT_FLOAT_EQ(kernel.weights[1], 1.0f / 6);
    EXPECT_FLOAT_EQ(kernel.weights[2], 1.0f / 6);
    EXPECT_FLOAT_EQ(kernel.weights[3], 1.0f / 12);
}

TEST(BlurKernel, WeightsAreNormalisedForEveryRadius) {
    for (float radius : {0.25f, 1.0f, 1.5f, 2.5f, 7.0f, 8.0f, 15.5f, 16.0f}) {
        for (const BlurWeightFunction& weight :
             {BlurWeightFunction(gaussianWeight), BlurWeightFunction(boxWeight)}) {
            const BlurKernel kernel = blurKernel(weight, radius);
            ASSERT_EQ(kernel.taps, int(std::ceil(radius))) << radius;
            double total = kernel.weights[0];
            for (int i = 1; i <= kernel.taps; ++i)
                total += 2.0 * kernel.weights[i];
            EXPECT_NEAR(total, 1.0, 1e-6) << radius;
        }
    }
    // The Gaussian's outermost tap weighs e^-2 of the centre at a whole radius.
    const BlurKernel gauss = blurKernel(gaussianWeight, 8);
    EXPECT_NEAR(gauss.weights[8] / gauss.weights[0], std::exp(-2.0), 1e-6);
}

TEST(BlurKernel, RadiiOutsideTheRangeEndDefined) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float radius;
        int taps;
    } cases[] = {{20, 16}, {infinity, 16}, {0, 0}, {-3, 0}, {nan, 0}, {-infinity, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(blurKernel(gaussianWeight, c.radius).taps, c.taps) << c.radius;
    // An empty weight function is the box; weights that cannot be normalised keep the centre.
    EXPECT_FLOAT_EQ(blurKernel(BlurWeightFunction(), 1).weights[1], 1.0f / 3);
    const BlurKernel broken = blurKernel([](double) { return std::nan(""); }, 2);
    EXPECT_EQ(broken.weights[0], 1.0f);
    EXPECT_EQ(broken.weights[1], 0.0f);
}

TEST(BlurDefineText, UnrollsTheTapsOnBothSides) {
    EXPECT_EQ(blurDefineText(2), "#define BLENDS1 BLEND_LESS(2); BLEND_LESS(1);\n"
                                 "#define BLENDS2 BLEND_GREATER(1); BLEND_GREATER(2);\n");
    EXPECT_EQ(blurDefineText(1), "#define BLENDS1 BLEND_LESS(1);\n"
                                 "#define BLENDS2 BLEND_GREATER(1);\n");
}

TEST(BlurSizes, WorkSizeMarginAndInterval) {
    EXPECT_EQ(blurWorkSize(100), 64);
    EXPECT_EQ(blurWorkSize(10), 32);
    EXPECT_EQ(blurWorkSize(0), 32);
    EXPECT_EQ(blurWorkSize(-7), 32);
    EXPECT_EQ(blurWorkSize(256), 256);

    // S 64, interval 2, 16 taps: margin min(32, 31), rows advance by 2.
    EXPECT_EQ(blurMargin(16, 2, 64), 31);
    EXPECT_EQ(64 - 2 * blurMargin(16, 2, 64), 2);
    EXPECT_EQ(blurMargin(3, 1.5f, 64), 5);
    EXPECT_EQ(blurMargin(3, -1, 64), 0);
    EXPECT_EQ(blurMargin(3, std::numeric_limits<float>::quiet_NaN(), 64), 0);
    EXPECT_EQ(blurMargin(3, std::numeric_limits<float>::infinity(), 64), 31);

    // A negative interval is a share of the viewport height: -0.1 on 720 pixels taps every 36.
    EXPECT_FLOAT_EQ(blurTapInterval(-0.1f, 720), 36.0f);
    EXPECT_FLOAT_EQ(blurTapInterval(2.0f, 720), 2.0f);
}

TEST(BlurTiles, CoverTheRegionOnceWithTilesThatFitTheWorkTexture) {
    const BlurRect rect{10, 20, 300, 200};
    const BlurRect region{40, 50, 250, 120};
    const std::int32_t size = 64;
    const std::int32_t margin = 31;
    std::vector<int> covered(std::size_t(region.width) * region.height, 0);
    int tiles = 0;
    forEachBlurTile(region, rect.x, rect.y, size, size - 2 * margin, [&](const BlurRect& tile) {
        ++tiles;
        EXPECT_LE(tile.width, size);
        EXPECT_LE(tile.height + 2 * margin, size);
        // Columns keep the grid anchored at the rectangle's corner.
        EXPECT_TRUE(tile.x == region.x || (tile.x - rect.x) % size == 0) << tile.x;
        for (int y = tile.y; y < tile.y + tile.height; ++y) {
            for (int x = tile.x; x < tile.x + tile.width; ++x)
                ++covered[std::size_t(y - region.y) * region.width + (x - region.x)];
        }
    });
    EXPECT_EQ(tiles, 5 * 60);
    for (int count : covered)
        ASSERT_EQ(count, 1);
}

TEST(BlurTiles, EmptyRegionsAndStepsBelowOneVisitNothing) {
    int tiles = 0;
    const auto count = [&](const BlurRect&) { ++tiles; };
    forEachBlurTile({0, 0, 0, 10}, 0, 0, 32, 32, count);
    forEachBlurTile({0, 0, 10, 10}, 0, 0, 32, 0, count);
    EXPECT_EQ(tiles, 0);
    EXPECT_EQ(intersect({0, 0, 10, 10}, {20, 0, 10, 10}).empty(), true);
    EXPECT_EQ(intersect({0, 0, 10, 10}, {5, -5, 10, 10}), (BlurRect{5, 0, 5, 5}));
}

} // namespace
