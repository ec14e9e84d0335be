#pragma once
// The values that the frame renderer publishes while it draws a frame, read by nodes of every
// library: the project time of the frame, the wall-clock milliseconds passed to it (simulation
// nodes step their own stopwatches by them), and the redraw flag that a node raises when it wants
// another frame soon (the frame's result tells the caller), whether the frames prepare a play and
// whether a node asked the preparation for a frame.
//
// They live below the player so that nodes read them without linking it; Kyed::Renderer derives
// from this class and is the only writer of the frame's values. Main thread only: the values are
// plain statics.

#include <cstdint>

namespace Kyed {

class RenderStatics {
public:
    // The project time of the frame being drawn (of the last frame between frames), in ms.
    static std::uint64_t currentTime();
    // The wall-clock milliseconds passed to the frame being drawn.
    static std::uint64_t currentWallClock();
    // Asks for another frame: raises the redraw flag of the frame being drawn.
    static void requestRedraw();

    // For the renderer: starts a frame at project time `time` and wall clock `wallClock` and lowers
    // the redraw flag.
    static void beginFrame(std::uint64_t time, std::uint64_t wallClock);
    // Whether a node asked for a redraw since the frame began.
    static bool redrawRequested();

    // Whether the frames drawn now prepare a play (player/frame_preparation.h) and are not shown:
    // a node may then also draw what later frames of its animation will draw, so that the driver
    // meets it before the play does. Set by the preparation for its frames.
    static bool preparing();
    static void setPreparing(bool on);
    // While a play is prepared: a node that meets what no prepared frame has drawn yet (a blur's
    // new kernel size), in a frame or in an evaluation without drawing, asks for a frame at the
    // play's size at that time. Lowered as a frame or an evaluation begins.
    static void requestPreparedFrame();
    static bool preparedFrameRequested();
};

} // namespace Kyed
