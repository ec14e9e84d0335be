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

ProductionSpan productionSpan(const PlayerOptions& options, std::uint64_t endMs) {
    if (options.fromMs > 0 && options.fromMs >= endMs)
        throw StartupFailure("--from " + secondsText(options.fromMs) +
                             " is not before the production's end at " + secondsText(endMs));
    return {options.fromMs, std::min(options.toMs.value_or(endMs), endMs)};
}

ProductionSpan captureSpan(const PlayerOptions& options, std::uint64_t endMs) {
    const ProductionSpan span = productionSpan(options, endMs);
    if (!Kyed::captureHoldsAFrame(span.toMs - span.fromMs, options.captureFps))
        throw StartupFailure("--fps " + Kyed::frameRateText(options.captureFps) +
                             ": a frame would last longer than the " +
                             secondsText(span.toMs - span.fromMs) +
                             " s captured (the rate must give one frame at least)");
    return span;
}
