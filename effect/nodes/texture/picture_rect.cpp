/*
 * Compares the two aspect ratios to decide which viewport side is kept and which is shortened.
 */
#include "effect/nodes/texture/picture_rect.h"

namespace Kyed::Effect {

PictureRect pictureRect(std::int32_t frameWidth, std::int32_t frameHeight,
                        const PictureRect& view) {
    if (frameWidth == view.width && frameHeight == view.height)
        return view;
    const float frameAspect = float(frameWidth) / float(frameHeight);
    const float viewAspect = float(view.width) / float(view.height);
    if (frameAspect > viewAspect) {
        // A 200 x 100 frame in an 800 x 600 view: 800 / 2 gives height 400, moved by 100.
        const auto fitted = std::int32_t(float(view.width) / frameAspect);
        return {view.x, view.y + (view.height - fitted) / 2, view.width, fitted};
    }
    // A 100 x 100 frame in the same view: width 600, moved by 100.
    const auto fitted = std::int32_t(float(view.height) * frameAspect);
    return {view.x + (view.width - fitted) / 2, view.y, fitted, view.height};
}

} // namespace Kyed::Effect
