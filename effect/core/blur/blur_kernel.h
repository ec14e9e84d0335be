#pragma once
// The arithmetic of the separable blur, free of GL: the weight functions, the kernel of a radius,
// the definition text that unrolls the tap loop of the pass programs, the tap interval, the
// vertical margin of a tile and the tiling of a region.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace Kyed::Effect::Util {

// A kernel weight at a normalised distance x in [0, 1]: 0 is the centre tap, 1 the outermost.
using BlurWeightFunction = std::function<double(double)>;

// exp(-2 x^2) x 0.3989422804014327 (1 / sqrt(2 pi)): the outermost tap weighs e^-2 of the centre
// before normalisation.
double gaussianWeight(double x);
// 1.0: the box blur.
double boxWeight(double x);

// Taps on each side of the centre at most.
constexpr int maxBlurTaps = 16;

struct BlurKernel {
    // Taps on each side; 0 when the radius blurs nothing (0 or less, or NaN).
    int taps = 0;
    // weights[0] the centre, weights[i] the i-th tap on either side; taps + 1 are used and
    // w0 + 2 (w1 + ... + wtaps) = 1.
    float weights[maxBlurTaps + 1] = {};
};

// Taps on each side of the kernel of a radius: ceil(min(radius, 16)); 0 for a radius of 0 or less
// (or NaN).
int blurTaps(float radius);

// With r = min(radius, 16) and k = blurTaps(radius): w[i] = weight(i / k); when r is not whole,
// with f its fractional part, w[i] = d + f (w[i] - d) for i = 1 .. k-1 where
// d = weight(i / (k - 1)) (only when k > 1), and w[k] = f w[k]; then every weight divided by
// w0 + 2 (w1 + ... + wk). An empty weight function counts as the box. Weights whose total is not
// a positive finite number give the centre tap alone.
BlurKernel blurKernel(const BlurWeightFunction& weight, float radius);

// Whole texels on each side that a kernel of linearly filtered taps at most one texel apart
// reads, and the texels of such a kernel at most.
constexpr int maxTexelReach = maxBlurTaps + 1;
constexpr int maxBlurTexels = 2 * maxTexelReach;

// A blur kernel over whole texels: texel i (of count) lies offsets[i] texels from the centre, in
// increasing order, and weighs weights[i].
struct TexelKernel {
    int count = 0;
    int offsets[maxBlurTexels] = {};
    float weights[maxBlurTexels] = {};
};

// The kernel's taps spaced `interval` texels apart read through linear filtering of a texture
// whose texels lie under the pixels, as whole texels: tap j at j x interval = n + f (n whole, f
// in [0, 1)) gives its weight times 1 - f to texel n and times f to texel n + 1. Texels of
// weight 0 are left out. Empty (count 0) for an empty kernel and for an interval not in (0, 1],
// whose taps reach beyond maxTexelReach texels or would need more texels than taps.
TexelKernel texelKernel(const BlurKernel& kernel, float interval);

// "#define BLENDS1" + " BLEND_LESS(j);" for j = taps down to 1, "\n#define BLENDS2" +
// " BLEND_GREATER(j);" for j = 1 up to taps, "\n".
std::string blurDefineText(int taps);

// "#define TEXELS " + count + "\n": the number of texels of a texel kernel's pass program.
std::string texelDefineText(int count);

// The distance between taps in pixels: interval, or viewportHeight x (-interval / 2) for a
// negative interval.
float blurTapInterval(float interval, std::int32_t viewportHeight);

// The rows a tile reads above and below itself: min(ceil(taps x interval), floor((size - 1) / 2)),
// never below 0 (NaN gives 0).
std::int32_t blurMargin(int taps, float interval, std::int32_t size);

// The side of the work texture for a requested size: floorPowerOfTwo(max(n, 48)), so at least 32.
std::int32_t blurWorkSize(std::int32_t requested);

// A rectangle in window pixels.
struct BlurRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
};

inline bool operator==(const BlurRect& a, const BlurRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The overlap of two rectangles; empty (width or height 0) when they do not overlap.
BlurRect intersect(const BlurRect& a, const BlurRect& b);

// Calls visit(tile) for every non-empty tile of the region, row by row from the bottom. Columns
// start at anchorX + columnStep x floor((region.x - anchorX) / columnStep) and step by
// columnStep; rows likewise from anchorY with rowStep and their height rowStep; each tile is
// clipped to the region. Both steps must be at least 1.
template <class Visit>
void forEachBlurTile(const BlurRect& region, std::int32_t anchorX, std::int32_t anchorY,
                     std::int32_t columnStep, std::int32_t rowStep, Visit&& visit) {
    if (region.empty() || columnStep < 1 || rowStep < 1)
        return;
    const auto firstOf = [](std::int64_t start, std::int64_t anchor, std::int64_t step) {
        const std::int64_t offset = start - anchor;
        const std::int64_t cells = offset >= 0 ? offset / step : -((-offset + step - 1) / step);
        return anchor + cells * step;
    };
    const std::int64_t right = std::int64_t(region.x) + region.width;
    const std::int64_t top = std::int64_t(region.y) + region.height;
    for (std::int64_t row = firstOf(region.y, anchorY, rowStep); row < top; row += rowStep) {
        for (std::int64_t column = firstOf(region.x, anchorX, columnStep); column < right;
             column += columnStep) {
            const BlurRect cell{std::int32_t(column), std::int32_t(row), columnStep, rowStep};
            const BlurRect tile = intersect(cell, region);
            if (!tile.empty())
                visit(tile);
        }
    }
}

} // namespace Kyed::Effect::Util
