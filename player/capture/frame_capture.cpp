#include "player/capture/frame_capture.h"

#include "gfx/state/gl_state_cache.h"
#include "player/capture/capture_timing.h"
#include "player/project/project.h"

#include <algorithm>

namespace Kyed {

namespace {

// Slots of the writer's ring: one being written, one waiting, one being filled.
constexpr std::size_t writerSlots = 3;

} // namespace

FrameCapture::FrameCapture(Project& project, const CaptureSize& size, FrameRate rate,
                           FrameSink& sink, std::uint64_t fromMs, std::uint64_t toMs,
                           std::uint64_t firstFrame)
    : rate_(rate), fromMs_(fromMs), firstFrame_(firstFrame),
      target_(size.width, size.height, size.samples), readback_(size.width, size.height),
      writer_(sink, readback_.frameBytes(), writerSlots),
      player_(project, nullptr, [this] { return timeMs_; }) {
    // The capture draws at the target's size: the renderer draws straight into it.
    player_.seek(0);
    const std::uint64_t start = player_.runInStart(fromMs + captureFrameTimeMs(firstFrame, rate),
                                                   toMs, captureFrameSpacingMs(rate));
    runInNext_ = captureFrameCount(start, rate);
    runInEnd_ = std::max(runInNext_, captureFrameCount(fromMs, rate));
    partRunInNext_ =
        std::min(firstFrame, start > fromMs ? captureFrameCount(start - fromMs, rate) : 0);
}

void FrameCapture::drawAt(std::uint64_t time) {
    timeMs_ = time;
    player_.seekTo(time);
    target_.bind();
    player_.render();
}

void FrameCapture::drawNextFrame() {
    const std::uint32_t previousDraw = glStateCache.drawFramebuffer;
    const std::uint32_t previousRead = glStateCache.readFramebuffer;
    const GlStateCache::Box previousViewport = glStateCache.viewport;
    if (runInNext_ < runInEnd_) {
        drawAt(captureFrameTimeMs(runInNext_++, rate_));
    } else if (partRunInNext_ < firstFrame_) {
        drawAt(fromMs_ + captureFrameTimeMs(partRunInNext_++, rate_));
    } else {
        drawAt(fromMs_ + captureFrameTimeMs(firstFrame_ + drawn_, rate_));
        target_.bindForReading();
        // The frame before this one was read into its buffer while this one was drawn: it goes
        // to the writer before this one's read starts, so at most two reads are pending.
        if (readback_.pending())
            handOldestFrame();
        readback_.start();
        ++drawn_;
    }
    glStateCache.bindFramebuffer(previousDraw);
    glStateCache.bindReadFramebuffer(previousRead);
    glStateCache.setViewport(previousViewport);
}

void FrameCapture::finish() {
    while (readback_.pending())
        handOldestFrame();
    writer_.finish();
}

void FrameCapture::handOldestFrame() {
    std::uint8_t* slot = writer_.nextSlot();
    readback_.takeOldest(slot);
    writer_.submit();
}

} // namespace Kyed
