#pragma once
// The two rectangles of the simple progress bar, in the bar's drawing space (y from -1 at the
// bottom to 1 at the top, x scaled by the same unit).

namespace Kyed::Effect {

struct ProgressBarRect {
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;
};

struct ProgressBarRects {
    ProgressBarRect outline; // centre -/+ half size
    ProgressBarRect fill;    // the inner box, cut at the progress fraction
};

// The outline around centre (cx, cy) with half size (sx, sy), and the fill: the outline inset by
// inset x sy on every side, from its left edge to the fraction progress of its width. inset and
// progress are used as given (the node clamps them into [0, 1]).
ProgressBarRects progressBarRects(float sx, float sy, float cx, float cy, float inset,
                                  float progress);

} // namespace Kyed::Effect
