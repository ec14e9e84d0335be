/*
 * Samples the curves bound to numbered channels at a given frame and reports whether any value
 * moved.
 */
#include "effect/kym/file/channel_map.h"

#include <cmath>

namespace Kyed::Effect::Kym {

void ChannelMap::bind(const IpoCurves* curves) {
    entries_ = {};
    boundCount_ = 0;
    if (curves == nullptr)
        return;
    for (const auto& curve : *curves) {
        if (curve == nullptr || curve->keyCount() == 0 || !inRange(curve->channel()))
            continue;
        // If two curves share a channel, the later one wins. Only the raw pointer is kept, so the
        // curves must outlive the binding.
        entries_[curve->channel()].curve = curve.get();
    }
    for (int channel = 0; channel < channelCount; ++channel) {
        if (entries_[channel].curve != nullptr)
            bound_[boundCount_++] = static_cast<std::uint8_t>(channel);
    }
}

bool ChannelMap::evaluate(double frame) {
    bool changed = false;
    for (std::uint8_t i = 0; i < boundCount_; ++i) {
        Entry& entry = entries_[bound_[i]];
        const float value = entry.curve->evaluate(&entry.hint, frame);
        // NaN equals nothing, so it counts as a change.
        if (!(value == entry.value))
            changed = true;
        entry.value = value;
    }
    return changed;
}

} // namespace Kyed::Effect::Kym
