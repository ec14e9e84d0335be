/*
 * Keeps one curve per animation channel and gives out the channels' values as triples or as a unit
 * quaternion. bind fills the table, evaluate samples the bound curves at a frame and stores the
 * results, and the readers pass a rest value for each component they look up.
 */
#include "effect/kym/channel_map.h"

#include <cmath>

namespace Kyed::Effect::Kym {

void ChannelMap::bind(const IpoCurves* curves) {
    entries_ = {};
    if (curves == nullptr)
        return;
    for (const auto& curve : *curves) {
        if (curve == nullptr || curve->keyCount() == 0 || !inRange(curve->channel()))
            continue;
        // When two curves name the same channel, the later one wins.
        entries_[curve->channel()].curve = curve.get();
    }
}

bool ChannelMap::evaluate(double frame) {
    bool changed = false;
    for (Entry& entry : entries_) {
        if (entry.curve == nullptr)
            continue;
        const float value = entry.curve->evaluate(&entry.hint, frame);
        // Written as a negated equality so that NaN, which equals nothing, counts as a change.
        if (!(value == entry.value))
            changed = true;
        entry.value = value;
    }
    return changed;
}

void ChannelMap::triple(int first, const float rest[3], float result[3]) const {
    for (int i = 0; i < 3; ++i)
        result[i] = value(first + i, rest[i]);
}

void ChannelMap::quaternion(const float rest[4], float result[4]) const {
    float q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = value(Channel::quatX + i, rest[i]);
    const float lengthSquared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // The negated test also catches NaN. A zero, overflowing or NaN length gives the identity
    // rotation instead of being divided by.
    if (!(lengthSquared > 0) || !std::isfinite(lengthSquared)) {
        result[0] = result[1] = result[2] = 0;
        result[3] = 1;
        return;
    }
    const float scale = 1 / std::sqrt(lengthSquared);
    for (int i = 0; i < 4; ++i)
        result[i] = q[i] * scale;
}

} // namespace Kyed::Effect::Kym
