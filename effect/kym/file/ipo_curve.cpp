/*
 * Reads animation curves from a DemoReader and evaluates them at a frame. The type word picks one
 * of four classes, whose deserialize reads the header and then the keys; intake truncates frames
 * to integers and drops keys that break the order, so the kept frames strictly increase.
 * Evaluation relies on that order: evaluateWith tries the caller's hinted segment first and
 * otherwise calls locate, which answers with an end key's value or finds the segment to
 * interpolate. The hint belongs to the caller; evaluation leaves the curve unchanged.
 */
#include "effect/kym/file/ipo_curve.h"

#include "base/demo_reader.h"
#include "effect/core/blocks/cubic_bezier.h"
#include "effect/core/graph/record_limits.h"
#include "effect/kym/file/kym_keywords.h"
#include "effect/kym/file/kym_messages.h"
#include "effect/kym/file/read_values.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace Kyed::Effect::Kym {

namespace {

// Key frames farther from 0 than this are dropped: beyond it a float frame no longer converts to
// an integer that evaluation can compare exactly.
constexpr float largestFrame = 9007199254740992.0f; // 2^53

// The key's float frame truncated toward zero; false for a frame beyond the range kept.
bool truncatedFrame(float frame, std::int64_t& result) {
    // The negated range test also refuses a NaN, for which both comparisons are false; the cast
    // below is undefined for values that do not fit the integer. Truncation turns 1.9 into 1 and
    // -1.9 into -1.
    if (!(frame >= -largestFrame && frame <= largestFrame))
        return false;
    result = static_cast<std::int64_t>(frame);
    return true;
}

// The count of keys that follow; none is refused.
std::uint32_t readKeyCount(DemoReader& reader, const char* function) {
    const auto count = readScalar<std::uint32_t>(reader);
    if (count == 0)
        fail(Message::emptyCurve, {function});
    return count;
}

// Const and linear keys: each must come after the last key kept.
void readPlainKeys(DemoReader& reader, std::vector<IpoKey>& keys, const char* function) {
    const std::uint32_t count = readKeyCount(reader, function);
    reserveForRecord(keys, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto values = readFloats<2>(reader);
        if (!allFinite(values.data(), values.size()))
            fail(Message::keyNotFinite, {function});
        IpoKey key;
        if (!truncatedFrame(values[0], key.frame))
            continue;
        key.value = values[1];
        // Compared after truncation: frames 1.2 and 1.8 both become 1, so the second key is
        // dropped.
        if (keys.empty() || key.frame > keys.back().frame)
            keys.push_back(key);
    }
}

// Bezier intake: a key whose handles lie on the wrong side of it, or that does not come after the
// last key kept, is dropped; handles that overlap those of the last key kept are both shortened
// to the point that splits the gap between the two frames in proportion to their lengths.
template <class Key> bool takeBezierKey(std::vector<Key>& keys, Key key) {
    const auto frame = static_cast<float>(key.frame);
    // The handles are compared with the truncated frame: a key read at 5.8 with leftX 5.5 has
    // frame 5 and is dropped. Keys that pass have handle lengths above 0, which the divisions
    // below need.
    if (key.leftX >= frame || frame >= key.rightX)
        return false;
    if (!keys.empty()) {
        Key& previous = keys.back();
        if (previous.frame >= key.frame)
            return false;
        if (key.leftX < previous.rightX) {
            const auto g = static_cast<float>(previous.frame);
            const auto gap = static_cast<float>(key.frame - previous.frame);
            const float previousLength = previous.rightX - g;
            const float length = frame - key.leftX;
            // With previous.frame 0, previous.rightX 9, frame 10 and key.leftX 4, the lengths are
            // 9 and 6, so s = 9 / 15 * 10 = 6. s2 measures the same point back from the new key
            // and differs only by rounding.
            const float s = previousLength / (length + previousLength) * gap + g;
            const float s2 = frame - gap * (length / (length + previousLength));
            const float c = std::max(s, s2);
            // Rounding can put the split on one of the two frames, which would leave a handle
            // without length. The new key is dropped while previous is still unchanged.
            if (s <= g || c >= frame)
                return false;
            // Each handle shrinks along its own line and keeps its slope: in the example the value
            // offsets are scaled by 6 / 9 and 4 / 6, both 2 / 3.
            previous.rightY =
                previous.value + (previous.rightY - previous.value) * (s - g) / previousLength;
            previous.rightX = s;
            key.leftY = key.value + (key.leftY - key.value) * (c - frame) / (key.leftX - frame);
            key.leftX = s;
        }
    }
    keys.push_back(key);
    return true;
}

// The six floats of a Bezier key; false when its frame lies beyond the range kept.
bool readBezierFields(DemoReader& reader, IpoBezierKey& key, const char* function) {
    const auto values = readFloats<6>(reader);
    if (!allFinite(values.data(), values.size()))
        fail(Message::keyNotFinite, {function});
    key.leftX = values[0];
    key.leftY = values[1];
    key.value = values[3];
    key.rightX = values[4];
    key.rightY = values[5];
    return truncatedFrame(values[2], key.frame);
}

std::uint8_t readMode(DemoReader& reader, const char* function) {
    const std::string word = readWord(reader);
    if (word == CurveWord::modeConstant)
        return IpoDynamicKey::Constant;
    if (word == CurveWord::modeLinear)
        return IpoDynamicKey::Linear;
    if (word == CurveWord::modeBezier)
        return IpoDynamicKey::Bezier;
    fail(Message::unknownEvalType, {function});
}

// Bezier and dynamic keys: a dynamic key starts with its mode.
template <class Key>
void readBezierKeys(DemoReader& reader, std::vector<Key>& keys, const char* function) {
    const std::uint32_t count = readKeyCount(reader, function);
    reserveForRecord(keys, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Key key;
        // The mode is consumed even if the key is then dropped. In that case the last key kept
        // applies its own mode up to the next key kept.
        if constexpr (std::is_same_v<Key, IpoDynamicKey>)
            key.mode = readMode(reader, function);
        if (readBezierFields(reader, key, function))
            takeBezierKey(keys, key);
    }
}

// A new curve of the class with its header and keys read.
template <class Curve, class ReadKeys>
std::unique_ptr<Curve> readCurve(DemoReader& reader, ReadKeys&& readKeys) {
    auto curve = std::make_unique<Curve>();
    curve->deserializeHeader(reader);
    readKeys(*curve);
    return curve;
}

// The frame brought into [first, last) by whole periods.
double wrapFrame(double frame, double first, double last) {
    const double span = last - first;
    // With first 10 and last 20, frame 7 gives d = 10 - 3 = 7 and the result 17. Frame 0 gives d =
    // 10, a whole span, which the second fmod turns into 0, so the result is first and not last.
    double d = frame - first;
    if (d < 0)
        d = span - std::fmod(-d, span);
    return first + std::fmod(d, span);
}

// Needs at least two keys. With keys at 0, 10 and 20, frame 10 gives segment 1, since a key's own
// frame belongs to the segment it starts; the final min keeps index + 1 a valid key.
template <class Key> std::size_t bisectSegment(const std::vector<Key>& keys, double frame) {
    const auto after = std::upper_bound(keys.begin(), keys.end(), frame,
                                        [](double x, const Key& key) {
                                            return x < static_cast<double>(key.frame);
                                        });
    const std::size_t index = after == keys.begin() ? 0 : std::size_t(after - keys.begin()) - 1;
    return std::min(index, keys.size() - 2);
}

template <class Key> double frameOf(const std::vector<Key>& keys, std::size_t index) {
    return static_cast<double>(keys[index].frame);
}

float linearValue(const IpoKey& a, const IpoKey& b, double frame) {
    const auto t = static_cast<float>((frame - static_cast<double>(a.frame)) /
                                      static_cast<double>(b.frame - a.frame));
    return a.value + (b.value - a.value) * t;
}

float linearValue(const IpoBezierKey& a, const IpoBezierKey& b, double frame) {
    return linearValue(IpoKey{a.frame, a.value}, IpoKey{b.frame, b.value}, frame);
}

// The frame is first solved for the Bezier parameter t, then the values are evaluated at that t.
// Intake keeps a.frame < a.rightX <= b.leftX < b.frame, so the frame only rises along the segment
// and a single t matches it.
float bezierValue(const IpoBezierKey& a, const IpoBezierKey& b, double frame) {
    const float t =
        Util::solveCubicBezier(static_cast<float>(a.frame), a.rightX, b.leftX,
                               static_cast<float>(b.frame), static_cast<float>(frame));
    return Util::evaluateCubicBezier(a.value, a.rightY, b.leftY, b.value, t);
}

} // namespace

IpoCurve::~IpoCurve() = default;

std::unique_ptr<IpoCurve> IpoCurve::deserialize(DemoReader& reader) {
    const std::string type = readWord(reader);
    if (type == CurveWord::dynamic)
        return IpoCurveDynamic::deserialize(reader);
    if (type == CurveWord::constant)
        return IpoCurveConst::deserialize(reader);
    if (type == CurveWord::linear)
        return IpoCurveLinear::deserialize(reader);
    if (type == CurveWord::bezier)
        return IpoCurveBezier::deserialize(reader);
    fail(Message::unknownCurveType, {Reader::ipoCurve, type});
}

void IpoCurve::deserializeHeader(DemoReader& reader) {
    const std::string wrap = readWord(reader);
    if (wrap == CurveWord::wrapConstant)
        cyclic_ = false;
    else if (wrap == CurveWord::wrapCyclic)
        cyclic_ = true;
    else
        fail(Message::unknownCurveWrap, {Reader::ipoCurveHeader, wrap});
    const std::string name = readWord(reader);
    const auto found = std::find_if(std::begin(channelNames), std::end(channelNames),
                                    [&name](const char* channel) { return name == channel; });
    if (found == std::end(channelNames))
        fail(Message::unknownCurveName, {Reader::ipoCurveHeader, name});
    // The position in channelNames is the channel number, so the table must keep the order of the
    // Channel constants: "LocZ" gives 2, which is Channel::locZ.
    channel_ = static_cast<std::int32_t>(found - std::begin(channelNames));
}

template <class Key>
bool IpoCurveOf<Key>::locate(std::uint32_t* hint, double& frame, std::size_t& segment,
                             float* value) const {
    const std::size_t count = keys_.size();
    const double first = frameOf(keys_, 0);
    const double last = frameOf(keys_, count - 1);
    // True only for a single key, as the frames strictly increase; past this point count - 2
    // cannot wrap below zero.
    if (first >= last) {
        *value = keys_.front().value;
        return false;
    }
    // The last frame counts as outside: with keys from 0 to 20, frame 20 gives the last key's
    // value, or reads as frame 0 when cyclic. The wrapped frame goes back through the reference
    // because evaluateWith interpolates with it.
    if (frame < first || frame >= last) {
        if (!cyclic_) {
            *value = frame < first ? keys_.front().value : keys_.back().value;
            return false;
        }
        frame = wrapFrame(frame, first, last);
    }
    bool found = false;
    if (hint != nullptr) {
        // A hint beyond the last segment is clamped. The hinted segment, the next and the previous
        // are tried before the binary search; the hinted one is tested again because wrapping may
        // have changed the frame since evaluateWith looked.
        const std::size_t j = std::min<std::size_t>(*hint, count - 2);
        if (frameOf(keys_, j) <= frame) {
            if (frame < frameOf(keys_, j + 1)) {
                segment = j;
                found = true;
            } else if (j + 2 < count && frame < frameOf(keys_, j + 2)) {
                segment = j + 1;
                found = true;
            }
        } else if (j > 0 && frameOf(keys_, j - 1) <= frame) {
            segment = j - 1;
            found = true;
        }
    }
    if (!found)
        segment = bisectSegment(keys_, frame);
    if (hint != nullptr)
        *hint = static_cast<std::uint32_t>(segment);
    return true;
}

// The body of locate is in this file, so it is instantiated here for the three key types; a new
// key type needs its own line.
template class IpoCurveOf<IpoKey>;
template class IpoCurveOf<IpoBezierKey>;
template class IpoCurveOf<IpoDynamicKey>;

float IpoCurveConst::evaluate(std::uint32_t* hint, double frame) const {
    return evaluateWith(hint, frame, [](const IpoKey& key, const IpoKey&, double) {
        return key.value;
    });
}

float IpoCurveLinear::evaluate(std::uint32_t* hint, double frame) const {
    return evaluateWith(hint, frame, [](const IpoKey& key, const IpoKey& next, double x) {
        return linearValue(key, next, x);
    });
}

float IpoCurveBezier::evaluate(std::uint32_t* hint, double frame) const {
    return evaluateWith(hint, frame, [](const IpoBezierKey& key, const IpoBezierKey& next, double x) {
        return bezierValue(key, next, x);
    });
}

float IpoCurveDynamic::evaluate(std::uint32_t* hint, double frame) const {
    return evaluateWith(hint, frame, [](const IpoDynamicKey& key, const IpoDynamicKey& next, double x) {
        switch (key.mode) {
        case IpoDynamicKey::Constant:
            return key.value;
        case IpoDynamicKey::Linear:
            return linearValue(key, next, x);
        default:
            return bezierValue(key, next, x);
        }
    });
}

// The lambda sits inside the member function because keys_ is protected and out of reach for the
// free functions that read the keys.
std::unique_ptr<IpoCurveConst> IpoCurveConst::deserialize(DemoReader& reader) {
    return readCurve<IpoCurveConst>(reader, [&reader](IpoCurveConst& curve) {
        readPlainKeys(reader, curve.keys_, Reader::ipoCurveConst);
    });
}

std::unique_ptr<IpoCurveLinear> IpoCurveLinear::deserialize(DemoReader& reader) {
    return readCurve<IpoCurveLinear>(reader, [&reader](IpoCurveLinear& curve) {
        readPlainKeys(reader, curve.keys_, Reader::ipoCurveLinear);
    });
}

std::unique_ptr<IpoCurveBezier> IpoCurveBezier::deserialize(DemoReader& reader) {
    return readCurve<IpoCurveBezier>(reader, [&reader](IpoCurveBezier& curve) {
        readBezierKeys(reader, curve.keys_, Reader::ipoCurveBezier);
    });
}

std::unique_ptr<IpoCurveDynamic> IpoCurveDynamic::deserialize(DemoReader& reader) {
    return readCurve<IpoCurveDynamic>(reader, [&reader](IpoCurveDynamic& curve) {
        readBezierKeys(reader, curve.keys_, Reader::ipoCurveDynamic);
    });
}

bool curveFrameRange(const IpoCurves& curves, std::int64_t& first, std::int64_t& last) {
    bool any = false;
    for (const auto& curve : curves) {
        if (curve->keyCount() == 0)
            continue;
        // The first curve with keys sets the range and later ones widen it: 5 to 20, then 0 to 10,
        // gives 0 to 20. Without such a curve the caller's first and last stay untouched.
        first = any ? std::min(first, curve->firstFrame()) : curve->firstFrame();
        last = any ? std::max(last, curve->lastFrame()) : curve->lastFrame();
        any = true;
    }
    return any;
}

} // namespace Kyed::Effect::Kym
