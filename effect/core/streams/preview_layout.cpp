/*
 * Fits content into a viewport by comparing the two aspect ratios and shrinking one side of the
 * viewport.
 */
#include "effect/core/streams/preview_layout.h"

namespace Kyed::Effect {

PreviewRect fitPreview(double contentWidth, double contentHeight, const PreviewRect& viewport) {
    if (contentWidth == viewport.width && contentHeight == viewport.height)
        return viewport;
    // Keeps zero and negative sizes away from the divisions below.
    if (contentWidth <= 0 || contentHeight <= 0 || viewport.width <= 0 || viewport.height <= 0)
        return viewport;
    const double ratio = contentWidth / contentHeight;
    PreviewRect fitted = viewport;
    // Content of 1600 × 800 in an 800 × 600 viewport at y 0 has ratio 2 against 1.33, so the
    // height becomes 400 and y becomes 100.
    if (ratio > double(viewport.width) / double(viewport.height)) {
        fitted.height = static_cast<std::int32_t>(viewport.width / ratio);
        fitted.y = viewport.y + (viewport.height - fitted.height) / 2;
    } else {
        fitted.width = static_cast<std::int32_t>(viewport.height * ratio);
        fitted.x = viewport.x + (viewport.width - fitted.width) / 2;
    }
    return fitted;
}

} // namespace Kyed::Effect
