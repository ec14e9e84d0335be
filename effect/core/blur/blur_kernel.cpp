/*
 * Turns a radius and a weight function into the numbers and shader text of a separable blur. The
 * tap count comes first, the normalised weights are sampled for it, and those taps can then be
 * re-expressed as whole texels; the text functions print macros sized to match either kernel. The
 * rest works out tap spacing, tile margin, work texture side and rectangle overlap. Nothing here
 * keeps state between calls.
 */
#include "effect/core/blur/blur_kernel.h"

#include "effect/core/util/floor_power_of_two.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace Kyed::Effect::Util {

double gaussianWeight(double x) {
    return std::exp(-2.0 * x * x) * 0.3989422804014327;
}

double boxWeight(double) {
    return 1.0;
}

// The negated test also catches NaN, and capping before the cast keeps a huge or infinite radius
// from overflowing int. A radius of 2.3 gives 3 taps, 40 gives 16.
int blurTaps(float radius) {
    if (!(radius > 0.0f))
        return 0;
    return int(std::ceil(std::min(double(radius), double(maxBlurTaps))));
}

BlurKernel blurKernel(const BlurWeightFunction& weight, float radius) {
    BlurKernel kernel;
    const int k = blurTaps(radius);
    if (k == 0)
        return kernel;
    const BlurWeightFunction& f = weight ? weight : BlurWeightFunction(boxWeight);
    const double r = std::min(double(radius), double(maxBlurTaps));
    double w[maxBlurTaps + 1] = {};
    for (int i = 0; i <= k; ++i)
        w[i] = f(double(i) / k);
    // Blends the kernels of k - 1 and k taps so that the blur grows smoothly with the radius. For
    // a box of radius 2.5, k is 3: the raw weights are 1, 1, 1, 0.5, the total is 6 and the
    // outermost tap ends at 1/12.
    const double fraction = r - std::floor(r);
    if (fraction != 0.0) {
        if (k > 1) {
            for (int i = 1; i < k; ++i) {
                const double shorter = f(double(i) / (k - 1));
                w[i] = shorter + fraction * (w[i] - shorter);
            }
        }
        w[k] *= fraction;
    }
    double total = w[0];
    for (int i = 1; i <= k; ++i)
        total += 2.0 * w[i];
    kernel.taps = k;
    // Guards the division below; taps stays k, and the outer weights remain zero.
    if (!(total > 0.0) || !std::isfinite(total)) {
        kernel.weights[0] = 1.0f;
        return kernel;
    }
    for (int i = 0; i <= k; ++i)
        kernel.weights[i] = float(w[i] / total);
    return kernel;
}

std::string blurDefineText(int taps) {
    std::string text = "#define BLENDS1";
    for (int j = taps; j >= 1; --j)
        text += " BLEND_LESS(" + std::to_string(j) + ");";
    text += "\n#define BLENDS2";
    for (int j = 1; j <= taps; ++j)
        text += " BLEND_GREATER(" + std::to_string(j) + ");";
    text += "\n";
    return text;
}

TexelKernel texelKernel(const BlurKernel& kernel, float interval) {
    TexelKernel texels;
    if (kernel.taps < 1 || !(interval > 0.0f) || interval > 1.0f)
        return texels;
    // Index maxTexelReach + n holds texel n, from -maxTexelReach to maxTexelReach - 1 ... + 1.
    double sums[2 * maxTexelReach + 1] = {};
    for (int j = -kernel.taps; j <= kernel.taps; ++j) {
        const double position = double(j) * double(interval);
        // floor rather than a cast, so that -0.5 goes to texel -1 with fraction 0.5. Three taps of
        // 1/3 at interval 0.5 thus give texels -1, 0 and 1 the weights 1/6, 2/3 and 1/6.
        const double whole = std::floor(position);
        const double fraction = position - whole;
        const int index = maxTexelReach + int(whole);
        const double weight = kernel.weights[std::abs(j)];
        sums[index] += weight * (1.0 - fraction);
        if (fraction > 0.0)
            sums[index + 1] += weight * fraction;
    }
    for (int index = 0; index <= 2 * maxTexelReach; ++index) {
        if (sums[index] == 0.0)
            continue;
        if (texels.count == maxBlurTexels)
            return TexelKernel{};
        texels.offsets[texels.count] = index - maxTexelReach;
        texels.weights[texels.count] = float(sums[index]);
        ++texels.count;
    }
    return texels;
}

std::string texelDefineText(int count) {
    return "#define TEXELS " + std::to_string(count) + "\n";
}

float blurTapInterval(float interval, std::int32_t viewportHeight) {
    return interval < 0.0f ? float(viewportHeight) * (-interval / 2.0f) : interval;
}

std::int32_t blurMargin(int taps, float interval, std::int32_t size) {
    // This cap keeps size - 2 x margin at least 1 for a positive size: a side of 32 allows 15
    // rows, leaving 2.
    const double largest = std::max(0, (size - 1) / 2);
    const double wanted = std::ceil(double(taps) * double(interval));
    if (!(wanted > 0.0))
        return 0;
    return std::int32_t(std::min(wanted, largest));
}

std::int32_t blurWorkSize(std::int32_t requested) {
    return std::int32_t(floorPowerOfTwo(std::max(requested, std::int32_t(48))));
}

BlurRect intersect(const BlurRect& a, const BlurRect& b) {
    // 64 bit ends keep start + extent from overflowing; a negative extent counts as 0.
    const auto end = [](std::int32_t start, std::int32_t extent) {
        return std::int64_t(start) + std::max(extent, 0);
    };
    const std::int64_t left = std::max(a.x, b.x);
    const std::int64_t bottom = std::max(a.y, b.y);
    const std::int64_t width = std::min(end(a.x, a.width), end(b.x, b.width)) - left;
    const std::int64_t height = std::min(end(a.y, a.height), end(b.y, b.height)) - bottom;
    const auto extent = [](std::int64_t value) {
        return std::int32_t(std::clamp<std::int64_t>(value, 0, INT32_MAX));
    };
    return {std::int32_t(left), std::int32_t(bottom), extent(width), extent(height)};
}

} // namespace Kyed::Effect::Util
