/*
 * Holds the frame's values in file-local variables shared by all callers. beginFrame has to run
 * before the nodes draw, since it lowers both request flags and a request not yet read by then is
 * lost. The preparing flag outlasts frames and changes only through setPreparing.
 */
#include "effect/core/scene/render_statics.h"

namespace Kyed {

namespace {

std::uint64_t frameTime = 0;
std::uint64_t frameWallClock = 0;
bool redraw = false;
bool preparingPlay = false;
bool preparedFrame = false;

} // namespace

std::uint64_t RenderStatics::currentTime() {
    return frameTime;
}

std::uint64_t RenderStatics::currentWallClock() {
    return frameWallClock;
}

void RenderStatics::requestRedraw() {
    // Further requests in the same frame change nothing, as the flag does not count them.
    redraw = true;
}

void RenderStatics::beginFrame(std::uint64_t time, std::uint64_t wallClock) {
    redraw = false;
    preparedFrame = false;
    frameTime = time;
    frameWallClock = wallClock;
}

bool RenderStatics::redrawRequested() {
    return redraw;
}

bool RenderStatics::preparing() {
    return preparingPlay;
}

void RenderStatics::setPreparing(bool on) {
    preparingPlay = on;
}

void RenderStatics::requestPreparedFrame() {
    preparedFrame = true;
}

bool RenderStatics::preparedFrameRequested() {
    return preparedFrame;
}

} // namespace Kyed
