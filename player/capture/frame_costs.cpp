/*
 * Times a sample of a capture's frames and turns the timings into a split of the capture among
 * several parts. The sample is drawn through a player whose clock is a local variable, the timings
 * are spread over the full frame range, and that cost list goes to splitBoundaries and partCosts.
 * Both get the same run-in rule, so boundaries and part costs agree on where a part's history
 * begins.
 */
#include "player/capture/frame_costs.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/capture/capture_target.h"
#include "player/capture/capture_timing.h"
#include "player/capture/render_split.h"
#include "player/player.h"

#include <algorithm>
#include <chrono>

namespace Kyed {

std::uint64_t measuredFrameCount(std::uint64_t frameCount) {
    // 10 frames give 10, 100 give 16, 1000 give 40 and 20000 give 400. The outer min keeps the
    // samples from outnumbering the frames, so no frame is sampled twice.
    return std::min<std::uint64_t>(frameCount, std::clamp<std::uint64_t>(frameCount / 25, 16, 400));
}

std::uint64_t partRunInFirst(std::uint64_t f, std::uint64_t fromMs, FrameRate rate,
                             const std::function<std::uint64_t(std::uint64_t)>& historyStartMs) {
    const std::uint64_t start = historyStartMs(fromMs + captureFrameTimeMs(f, rate));
    // The min keeps a run-in from beginning after the part's own first frame.
    return std::min(f, start > fromMs ? captureFrameCount(start - fromMs, rate) : 0);
}

MeasuredSplit measureSplit(Project& project, const CaptureSize& size, FrameRate rate,
                           std::uint64_t fromMs, std::uint64_t toMs, std::uint64_t frameCount,
                           std::uint32_t count) {
    std::uint64_t timeMs = 0;
    Player player(project, nullptr, [&timeMs] { return timeMs; });
    std::vector<std::uint64_t> frames;
    std::vector<double> seconds;
    {
        CaptureTarget target(size.width, size.height, size.samples);
        const std::uint32_t previousDraw = glStateCache.drawFramebuffer;
        const GlStateCache::Box previousViewport = glStateCache.viewport;
        player.seek(0);
        const std::uint64_t measured = measuredFrameCount(frameCount);
        glFinish();
        for (std::uint64_t j = 0; j < measured; ++j) {
            const std::uint64_t frame = j * frameCount / measured;
            timeMs = fromMs + captureFrameTimeMs(frame, rate);
            // Drawn once untimed: what a scene's first frame builds (programs, textures) costs
            // once per part, not per frame.
            player.seekTo(timeMs);
            target.bind();
            player.render();
            glFinish();
            const auto start = std::chrono::steady_clock::now();
            player.render();
            // GL may only have queued the draw; without this wait the clock would measure
            // submission, not drawing.
            glFinish();
            frames.push_back(frame);
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        glStateCache.bindFramebuffer(previousDraw);
        glStateCache.setViewport(previousViewport);
    }
    std::vector<double> frameCost(frameCount);
    std::size_t j = 0;
    for (std::uint64_t f = 0; f < frameCount; ++f) {
        // Both sequences ascend, so j only moves forward. With 100 frames the samples are 0, 6,
        // 12, 18, 25 and so on, and frame 11 takes the cost of frame 6.
        while (j + 1 < frames.size() && frames[j + 1] <= f)
            ++j;
        frameCost[f] = seconds.empty() ? 1.0 : seconds[j];
    }
    const auto runInFirst = [&](std::uint64_t f) {
        return partRunInFirst(f, fromMs, rate, [&](std::uint64_t timeMs) {
            return player.runInStart(timeMs, toMs, captureFrameSpacingMs(rate));
        });
    };
    MeasuredSplit split;
    split.boundaries = splitBoundaries(frameCost, count, runInFirst);
    split.partSeconds = partCosts(frameCost, split.boundaries, runInFirst);
    for (const double c : frameCost)
        split.wholeSeconds += c;
    return split;
}

} // namespace Kyed
