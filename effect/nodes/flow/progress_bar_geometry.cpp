#include "effect/nodes/flow/progress_bar_geometry.h"

namespace Kyed::Effect {

ProgressBarRects progressBarRects(float sx, float sy, float cx, float cy, float inset,
                                  float progress) {
    ProgressBarRects rects;
    rects.outline = {cx - sx, cy - sy, cx + sx, cy + sy};

    // The inset is a fraction of the half height, taken on both axes alike.
    const float d = inset * sy;
    const float left = cx - sx + d;
    const float bottom = cy - sy + d;
    const float right = left + 2 * (sx - d);
    const float top = bottom + 2 * (sy - d);
    rects.fill = {left, bottom, left + progress * (right - left), top};
    return rects;
}

} // namespace Kyed::Effect
