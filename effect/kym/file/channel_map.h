#pragma once
// The current value of every animated channel of one object or bone reference: the curve that
// drives it (owned by the scene), its cached segment hint and its last evaluated value. Channels
// without a curve answer their rest values.

#include "effect/core/math/matrix4.h"
#include "effect/kym/file/ipo_curve.h"
#include "effect/kym/file/kym_keywords.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace Kyed::Effect::Kym {

class ChannelMap {
public:
    struct Entry {
        const IpoCurve* curve = nullptr;
        std::uint32_t hint = 0;
        float value = 0;
    };

    ChannelMap() = default;
    explicit ChannelMap(const IpoCurves* curves) { bind(curves); }

    // Rebuilds the map from the curves (null gives an empty map); a later curve of a channel
    // replaces an earlier one, and curves without keys count as absent.
    void bind(const IpoCurves* curves);

    bool has(int channel) const { return inRange(channel) && entries_[channel].curve != nullptr; }
    // The entry's last value (0 before the first evaluation), or rest when the channel is unbound.
    float value(int channel, float rest) const { return has(channel) ? entries_[channel].value : rest; }
    const Entry& entry(int channel) const { return entries_[channel]; }

    // Evaluates every bound channel in ascending order at the frame; true when any value changed
    // (a NaN counts as a change).
    bool evaluate(double frame);

    void location(const float rest[3], float result[3]) const { triple(Channel::locX, rest, result); }
    Vector3 location(const Vector3& rest) const { return triple(Channel::locX, rest); }
    Vector3 rotation(const Vector3& rest) const { return triple(Channel::rotX, rest); }
    Vector3 scale(const Vector3& rest) const { return triple(Channel::scaleX, rest); }
    void rotation(const float rest[3], float result[3]) const { triple(Channel::rotX, rest, result); }
    void scale(const float rest[3], float result[3]) const { triple(Channel::scaleX, rest, result); }
    // The rotation quaternion (x, y, z, w), normalised; a quaternion without length (all four
    // values 0, or not finite) gives the identity (0, 0, 0, 1).
    void quaternion(const float rest[4], float result[4]) const;

private:
    static bool inRange(int channel) { return channel >= 0 && channel < channelCount; }
    // Inline, with quaternion: they run for every bone of a skeleton each frame.
    void triple(int first, const float rest[3], float result[3]) const {
        for (int i = 0; i < 3; ++i)
            result[i] = value(first + i, rest[i]);
    }
    Vector3 triple(int first, const Vector3& rest) const {
        Vector3 result;
        triple(first, rest.data(), result.data());
        return result;
    }

    std::array<Entry, channelCount> entries_{};
    // The channels that have a curve, ascending: evaluation visits only these.
    std::array<std::uint8_t, channelCount> bound_{};
    std::uint8_t boundCount_ = 0;
};

inline void ChannelMap::quaternion(const float rest[4], float result[4]) const {
    float q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = value(Channel::quatX + i, rest[i]);
    const float lengthSquared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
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
