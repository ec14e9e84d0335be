#pragma once
// Animation curves of model objects and bones: one curve per animated channel, keys over integer
// frames with constant, linear or Bezier interpolation, and a wrap mode for frames outside the
// keys. Evaluation takes an optional segment hint that makes sequential playback constant-time.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kyed {
class DemoReader;
}

namespace Kyed::Effect::Kym {

// The animated channels, by number.
namespace Channel {
constexpr int locX = 0, locY = 1, locZ = 2;
constexpr int rotX = 3, rotY = 4, rotZ = 5;
constexpr int scaleX = 6, scaleY = 7, scaleZ = 8;
constexpr int quatX = 9, quatY = 10, quatZ = 11, quatW = 12;
constexpr int lens = 13;
} // namespace Channel

// Keys of constant and linear curves.
struct IpoKey {
    std::int64_t frame = 0;
    float value = 0;
};

// Keys of Bezier curves: the incoming and outgoing handles are points in frame/value space.
struct IpoBezierKey {
    float leftX = 0, leftY = 0;
    std::int64_t frame = 0;
    float value = 0;
    float rightX = 0, rightY = 0;
};

// Keys of dynamic curves: each key's mode decides how the segment it starts is interpolated.
struct IpoDynamicKey : IpoBezierKey {
    enum Mode : std::uint8_t { Constant = 0, Linear = 1, Bezier = 2 };
    std::uint8_t mode = Constant;
};

class IpoCurve {
public:
    virtual ~IpoCurve();

    // The curve's value at the frame. hint may be null or point at the caller's cached segment
    // index, which is read and updated. A curve without keys gives 0.
    virtual float evaluate(std::uint32_t* hint, double frame) const = 0;
    // Frames of the first and last key; 0 when there are no keys.
    virtual std::int64_t firstFrame() const = 0;
    virtual std::int64_t lastFrame() const = 0;
    virtual std::size_t keyCount() const = 0;

    std::int32_t channel() const { return channel_; }
    bool cyclic() const { return cyclic_; }

    // One curve: type word, header and keys. Throws std::runtime_error.
    static std::unique_ptr<IpoCurve> deserialize(DemoReader& reader);
    // The wrap word and the channel name.
    void deserializeHeader(DemoReader& reader);

protected:
    std::int32_t channel_ = 0;
    bool cyclic_ = false;
};

// The shared part of the four curve classes: keys in strictly increasing frame order.
template <class Key> class IpoCurveOf : public IpoCurve {
public:
    std::int64_t firstFrame() const override { return keys_.empty() ? 0 : keys_.front().frame; }
    std::int64_t lastFrame() const override { return keys_.empty() ? 0 : keys_.back().frame; }
    std::size_t keyCount() const override { return keys_.size(); }
    const std::vector<Key>& keys() const { return keys_; }

protected:
    // The frame brought into the key range (wrapped when cyclic) and the segment that holds it;
    // false with *value set when the frame lies outside the keys of a non-cyclic curve or the curve
    // has a single key. Requires at least one key.
    bool locate(std::uint32_t* hint, double& frame, std::size_t& segment, float* value) const;

    // The value at the frame, with interpolate(key, next key, frame) giving it inside a segment.
    template <class Interpolate>
    float evaluateWith(std::uint32_t* hint, double frame, Interpolate&& interpolate) const {
        // Sequential playback mostly stays in the hinted segment: answered here, inline.
        if (hint != nullptr && keys_.size() >= 2) {
            const std::size_t j = std::min<std::size_t>(*hint, keys_.size() - 2);
            if (static_cast<double>(keys_[j].frame) <= frame &&
                frame < static_cast<double>(keys_[j + 1].frame)) {
                *hint = static_cast<std::uint32_t>(j);
                return interpolate(keys_[j], keys_[j + 1], frame);
            }
        }
        if (keys_.empty())
            return 0;
        std::size_t segment = 0;
        float value = 0;
        if (!locate(hint, frame, segment, &value))
            return value;
        return interpolate(keys_[segment], keys_[segment + 1], frame);
    }

    std::vector<Key> keys_;
};

class IpoCurveConst : public IpoCurveOf<IpoKey> {
public:
    float evaluate(std::uint32_t* hint, double frame) const override;
    static std::unique_ptr<IpoCurveConst> deserialize(DemoReader& reader);
};

class IpoCurveLinear : public IpoCurveOf<IpoKey> {
public:
    float evaluate(std::uint32_t* hint, double frame) const override;
    static std::unique_ptr<IpoCurveLinear> deserialize(DemoReader& reader);
};

class IpoCurveBezier : public IpoCurveOf<IpoBezierKey> {
public:
    float evaluate(std::uint32_t* hint, double frame) const override;
    static std::unique_ptr<IpoCurveBezier> deserialize(DemoReader& reader);
};

class IpoCurveDynamic : public IpoCurveOf<IpoDynamicKey> {
public:
    float evaluate(std::uint32_t* hint, double frame) const override;
    static std::unique_ptr<IpoCurveDynamic> deserialize(DemoReader& reader);
};

// The curves of an object or bone.
using IpoCurves = std::vector<std::unique_ptr<IpoCurve>>;

// Smallest first and largest last key frame of the curves that have keys; false when none has.
bool curveFrameRange(const IpoCurves& curves, std::int64_t& first, std::int64_t& last);

} // namespace Kyed::Effect::Kym
