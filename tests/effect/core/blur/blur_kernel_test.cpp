// The arithmetic of the blur passes.

#include "effect/core/blur/blur_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace blur_kernel_test {

namespace {

using namespace Kyed::Effect::Util;

// Index 0 is the centre and counts once; the other weights count twice, for the taps on both
// sides. The total is 1 + 2 * (1 + 1 + 0.5) = 6, so the outermost weight becomes 0.5 / 6 = 1 / 12.
TEST(BlurKernel, AFractionalBoxRadiusBlendsWithTheShorterKernel) {
    // Radius 2.5: k = 3, weights 1, 1, 1, 0.5 before normalising, total 6.
    const BlurKernel kernel = blurKernel(boxWeight, 2.5f);
    ASSERT_EQ(kernel.taps, 3);
    EXPECT_FLOAT_EQ(kernel.weights[0], 1.0f / 6);
    EXPECT_FLOAT_EQ(kernel.weights[1], 1.0f / 6);
    EXPECT_FLOAT_EQ(kernel.weights[2], 1.0f / 6);
    EXPECT_FLOAT_EQ(kernel.weights[3], 1.0f / 12);
}

// Kernels store one side only, so the sum takes the centre once and the other taps twice. The
// number of taps is the radius rounded up: 0.25 gives 1 and 15.5 gives 16.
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
    // Dividing by the centre weight cancels the normalising, which leaves the bare ratio of the
    // Gaussian.
    EXPECT_NEAR(gauss.weights[8] / gauss.weights[0], std::exp(-2.0), 1e-6);
}

// Radii above 16 are limited to 16 taps. Zero, negative and NaN radii give 0 taps, so a bad
// setting can't lead to an index outside the weights.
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
    // A NaN total can't be divided by. The centre gets 1 and the taps 0, which still adds up to 1.
    const BlurKernel broken = blurKernel([](double) { return std::nan(""); }, 2);
    EXPECT_EQ(broken.weights[0], 1.0f);
    EXPECT_EQ(broken.weights[1], 0.0f);
}

// The text lists the taps from one end of the kernel to the other: the first macro counts down to
// the centre and the second counts up from it. The centre itself is in neither.
TEST(BlurDefineText, UnrollsTheTapsOnBothSides) {
    EXPECT_EQ(blurDefineText(2), "#define BLENDS1 BLEND_LESS(2); BLEND_LESS(1);\n"
                                 "#define BLENDS2 BLEND_GREATER(1); BLEND_GREATER(2);\n");
    EXPECT_EQ(blurDefineText(1), "#define BLENDS1 BLEND_LESS(1);\n"
                                 "#define BLENDS2 BLEND_GREATER(1);\n");
}

// A texel kernel replaces taps at fractional positions by weights on whole texels. The interval is
// the distance between taps in texels, so radius 2 at interval 1 covers the texels -2 to 2, and at
// 0.5 only -1 to 1.
TEST(TexelKernel, WholeIntervalsKeepTheTapsAndHalvesShareThemBetweenNeighbours) {
    const BlurKernel kernel = blurKernel(gaussianWeight, 2);
    const TexelKernel whole = texelKernel(kernel, 1);
    ASSERT_EQ(whole.count, 5);
    for (int i = 0; i < whole.count; ++i) {
        EXPECT_EQ(whole.offsets[i], i - 2);
        EXPECT_FLOAT_EQ(whole.weights[i], kernel.weights[std::abs(i - 2)]);
    }
    // Taps at -1, -0.5, 0, 0.5, 1: a half tap gives half its weight to each neighbour.
    const TexelKernel halves = texelKernel(kernel, 0.5f);
    ASSERT_EQ(halves.count, 3);
    EXPECT_EQ(halves.offsets[0], -1);
    EXPECT_EQ(halves.offsets[1], 0);
    EXPECT_EQ(halves.offsets[2], 1);
    EXPECT_FLOAT_EQ(halves.weights[0], kernel.weights[2] + 0.5f * kernel.weights[1]);
    // The centre receives half of the tap at -0.5 and half of the one at 0.5, which together make
    // one whole weights[1].
    EXPECT_FLOAT_EQ(halves.weights[1], kernel.weights[0] + kernel.weights[1]);
    EXPECT_FLOAT_EQ(halves.weights[2], halves.weights[0]);
}

// The intervals run from 0.01, where the 33 taps of radius 16 crowd within 0.16 of the centre, to
// 1, where they cover 33 texels.
TEST(TexelKernel, KeepsTheWeightAndTheCentreOfEveryKernel) {
    // Linear filtering moves no weight and no centre of mass: the texels add up to 1 around 0.
    for (const float radius : {0.4f, 1.0f, 2.5f, 7.3f, 10.0f, 16.0f}) {
        for (const float interval : {0.01f, 0.37f, 0.5f, 2.0f / 3.0f, 0.999f, 1.0f}) {
            const TexelKernel texels = texelKernel(blurKernel(gaussianWeight, radius), interval);
            ASSERT_GT(texels.count, 0);
            ASSERT_LE(texels.count, maxBlurTexels);
            double total = 0;
            // The sum of offset times weight. If it weren't 0, the blur would shift the picture to
            // one side.
            double moment = 0;
            for (int i = 0; i < texels.count; ++i) {
                if (i > 0) {
                    // Strictly rising offsets mean that a texel is listed once, with the shares of
                    // its taps already added together.
                    EXPECT_GT(texels.offsets[i], texels.offsets[i - 1]);
                }
                EXPECT_GT(texels.weights[i], 0.0f);
                total += texels.weights[i];
                moment += double(texels.offsets[i]) * texels.weights[i];
            }
            EXPECT_NEAR(total, 1.0, 1e-5) << radius << " " << interval;
            EXPECT_NEAR(moment, 0.0, 1e-5) << radius << " " << interval;
        }
    }
}

// A kernel is made for an interval above 0 and up to 1. Anything else, NaN and infinity included,
// gives a count of 0, which a caller has to check for. A blur without taps gives 0 as well, even
// at a valid interval.
TEST(TexelKernel, EmptyBeyondOneTexelAndForNoBlur) {
    const BlurKernel kernel = blurKernel(boxWeight, 4);
    for (const float interval : {0.0f, -0.5f, 1.001f, 2.0f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity()})
        EXPECT_EQ(texelKernel(kernel, interval).count, 0) << interval;
    EXPECT_EQ(texelKernel(blurKernel(boxWeight, 0), 1).count, 0);
    EXPECT_EQ(texelDefineText(12), "#define TEXELS 12\n");
}

// The work size is the largest power of two not above the request, but at least 32. The margin is
// taps times interval, limited so that at least 2 rows remain between the two margins: 16 * 2 = 32
// becomes (64 - 2) / 2 = 31. Negative and NaN intervals give no margin.
TEST(BlurSizes, WorkSizeMarginAndInterval) {
    EXPECT_EQ(blurWorkSize(100), 64);
    EXPECT_EQ(blurWorkSize(10), 32);
    EXPECT_EQ(blurWorkSize(0), 32);
    EXPECT_EQ(blurWorkSize(-7), 32);
    EXPECT_EQ(blurWorkSize(256), 256);

    // S 64, interval 2, 16 taps: margin min(32, 31), rows advance by 2.
    EXPECT_EQ(blurMargin(16, 2, 64), 31);
    EXPECT_EQ(64 - 2 * blurMargin(16, 2, 64), 2);
    // 3 * 1.5 = 4.5 becomes 5, so the outermost tap still falls inside the margin.
    EXPECT_EQ(blurMargin(3, 1.5f, 64), 5);
    EXPECT_EQ(blurMargin(3, -1, 64), 0);
    EXPECT_EQ(blurMargin(3, std::numeric_limits<float>::quiet_NaN(), 64), 0);
    EXPECT_EQ(blurMargin(3, std::numeric_limits<float>::infinity(), 64), 31);

    // A negative interval is a share of the viewport height: -0.1 on 720 pixels taps every 36.
    EXPECT_FLOAT_EQ(blurTapInterval(-0.1f, 720), 36.0f);
    // A positive interval is taken as it is, without regard to the height.
    EXPECT_FLOAT_EQ(blurTapInterval(2.0f, 720), 2.0f);
}

// Tiles may use the full width of the work texture, but their height must leave room for a margin
// above and below, so rows advance by 64 - 62 = 2.
TEST(BlurTiles, CoverTheRegionOnceWithTilesThatFitTheWorkTexture) {
    const BlurRect rect{10, 20, 300, 200};
    const BlurRect region{40, 50, 250, 120};
    const std::int32_t size = 64;
    const std::int32_t margin = 31;
    // One counter per pixel of the region, row by row. It shows gaps as 0 and overlaps as 2 or
    // more.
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
    // Column edges lie at 10, 74, 138, 202 and 266, which cuts the region from 40 to 290 into 5
    // columns. The 120 rows of pixels in steps of 2 make 60.
    EXPECT_EQ(tiles, 5 * 60);
    for (int count : covered)
        ASSERT_EQ(count, 1);
}

// A step of 0 would never advance, so it has to end the walk before it begins.
TEST(BlurTiles, EmptyRegionsAndStepsBelowOneVisitNothing) {
    int tiles = 0;
    const auto count = [&](const BlurRect&) { ++tiles; };
    forEachBlurTile({0, 0, 0, 10}, 0, 0, 32, 32, count);
    forEachBlurTile({0, 0, 10, 10}, 0, 0, 32, 0, count);
    EXPECT_EQ(tiles, 0);
    EXPECT_EQ(intersect({0, 0, 10, 10}, {20, 0, 10, 10}).empty(), true);
    // The overlap runs from the larger of the two starts to the smaller of the two ends: x from 5
    // to 10 and y from 0 to 5.
    EXPECT_EQ(intersect({0, 0, 10, 10}, {5, -5, 10, 10}), (BlurRect{5, 0, 5, 5}));
}

} // namespace

} // namespace blur_kernel_test
