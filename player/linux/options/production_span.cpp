#include "player/linux/options/production_span.h"

#include "player/capture/capture_timing.h"
#include "player/front_end/startup_failure.h"

#include <algorithm>
#include <string>

namespace {

// ms as seconds with the decimals it needs: "132", "83.5", "0.001".
std::string secondsText(std::uint64_t ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string decimals = std::to_string(ms % 1000 + 1000).substr(1);
        while (decimals.back() == '0')
            decimals.pop_back();
        text += "." + decimals;
    }
    return text;
}

} // namespace

namespace {

// The options' part of a production lengthMs long whose run ends before endMs (at most lengthMs);
// a "--from" that leaves nothing before endMs is refused, the production's end said as lengthMs
// whatever endMs is, so that a play and a capture name the same end.
ProductionSpan spanBefore(const PlayerOptions& options, std::uint64_t endMs, std::uint64_t lengthMs,
                          const char* run) {
    if (options.fromMs > 0 && options.fromMs >= endMs)
        throw StartupFailure("--from " + secondsText(options.fromMs) + " leaves nothing to " + run +
                             ": the production ends at " + secondsText(lengthMs));
    return {options.fromMs, std::min(options.toMs.value_or(endMs), endMs)};
}

} // namespace

ProductionSpan playSpan(const PlayerOptions& options, std::uint64_t lengthMs) {
    // As the player's own end (Player::seekTo), in unsigned arithmetic.
    return spanBefore(options, lengthMs - 1, lengthMs, "play");
}

ProductionSpan captureSpan(const PlayerOptions& options, std::uint64_t lengthMs) {
    const ProductionSpan span = spanBefore(options, lengthMs, lengthMs, "capture");
    if (!Kyed::captureHoldsAFrame(span.toMs - span.fromMs, options.captureFps))
        throw StartupFailure("the " + secondsText(span.toMs - span.fromMs) + " s to capture (" +
                             secondsText(span.fromMs) + " to " + secondsText(span.toMs) +
                             ") is shorter than one frame at " +
                             Kyed::frameRateText(options.captureFps) + " frames a second");
    return span;
}
