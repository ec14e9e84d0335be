/*
 * Takes animation curves through their whole intake: a KymWriter writes a curve, DemoReader reads
 * the bytes back and IpoCurve::deserialize() builds the object that the tests evaluate or inspect.
 * The evaluation tests cover wrapping, interpolation and the segment hint; the intake tests cover
 * which keys are kept and how overlapping handles are shortened. The file tests cover the header
 * and the error messages. The last group binds such curves to a ChannelMap, which has to be
 * evaluated at a frame before its channels carry curve values.
 */
#include "base/demo_reader.h"
#include "effect/core/blocks/cubic_bezier.h"
#include "effect/kym/file/channel_map.h"
#include "effect/kym/file/ipo_curve.h"
#include "effect/kym/file/kym_writer.h"
#include "tests/effect/kym/kym_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ipo_curve_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kym::KymCurve;
using Kym::KymEncoding;
using Kym::KymKey;
using KyTest::bothEncodings;

// The curve as the reader takes it from a writer-made "anim" entry.
std::unique_ptr<Kym::IpoCurve> readCurve(const KymCurve& curve,
                                         KymEncoding encoding = KymEncoding::Binary) {
    // A full write and read, so the keys pass the checks made at intake. The writer puts the
    // keyword "anim" in front of the curve and deserialize() starts after it, so the keyword has
    // to be read off first.
    Kym::KymWriter writer(encoding);
    writer.curve(curve);
    std::istringstream stream(writer.bytes());
    Kyed::DemoReader reader(stream, "", 1);
    // The mode has to be set before the first read, or the keyword would be decoded in the wrong
    // encoding.
    reader.setTextMode(encoding == KymEncoding::Text);
    std::string anim;
    reader.readString(anim);
    EXPECT_EQ(anim, "anim");
    return Kym::IpoCurve::deserialize(reader);
}

std::string curveError(const KymCurve& curve, KymEncoding encoding = KymEncoding::Binary) {
    try {
        readCurve(curve, encoding);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// A key with handles one frame to either side.
KymKey handled(float frame, float value, const char* mode = "b") {
    // The handles are level with the key and lie strictly on their own sides, as bezier and dyn
    // keys need to survive intake: handled(7, 3.5f) has them at frames 6 and 8.
    return {frame, value, frame - 1, value, frame + 1, value, mode};
}

// A cyclic curve repeats with the length between its first and last key, here 10, and the last
// frame already belongs to the next round: 20 gives 10, and 5 wraps up to 15. A const curve holds
// the nearest end key's value outside the keys.
TEST(IpoCurveEvaluation, FramesOutsideAndInsideTheKeys) {
    struct Case {
        const char* wrap;
        double frame;
        float expected;
    };
    // Linear keys (10, 10) and (20, 20): the value names the frame that was evaluated.
    const Case cases[] = {
        {"cyclic", 25, 15}, {"cyclic", 5, 15},  {"cyclic", 20, 10}, {"cyclic", -10, 10},
        {"cyclic", 12, 12}, {"const", 5, 10},   {"const", 20, 20},  {"const", 25, 20},
        {"const", 10, 10},  {"const", 19.5, 19.5f},
    };
    for (const Case& c : cases) {
        const auto curve = readCurve({"linear", c.wrap, "LocX", {{10, 10}, {20, 20}}});
        EXPECT_FLOAT_EQ(curve->evaluate(nullptr, c.frame), c.expected)
            << c.wrap << " at " << c.frame;
    }
}

TEST(IpoCurveEvaluation, HintNeverChangesTheValue) {
    for (const char* wrap : {"cyclic", "const"}) {
        const auto curve = readCurve({"linear", wrap, "LocX", {{0, 0}, {10, 10}}});
        const float atTenAndHalf = std::string(wrap) == "cyclic" ? 0.5f : 10.0f;
        EXPECT_FLOAT_EQ(curve->evaluate(nullptr, 0.5), 0.5f);
        EXPECT_FLOAT_EQ(curve->evaluate(nullptr, 10.5), atTenAndHalf) << wrap;
        // Two keys make one segment, so a hint of 1 or more points past it; it must neither change
        // the value nor lead outside the keys.
        for (std::uint32_t start : {0u, 1u, 5u, 1000u, 0xffffffffu}) {
            std::uint32_t hint = start;
            EXPECT_FLOAT_EQ(curve->evaluate(&hint, 0.5), 0.5f) << start;
            // Set again because evaluate() writes the segment it used back into the hint.
            hint = start;
            EXPECT_FLOAT_EQ(curve->evaluate(&hint, 10.5), atTenAndHalf) << wrap << " " << start;
        }
    }
}

TEST(IpoCurveEvaluation, HintFollowsPlaybackAndJumps) {
    const auto curve = readCurve({"linear", "const", "LocX", {{0, 0}, {10, 1}, {20, 0}, {30, 1}, {40, 0}}});
    std::uint32_t hint = 0;
    for (double frame = 0; frame < 40; frame += 0.5) {
        const float plain = curve->evaluate(nullptr, frame);
        EXPECT_FLOAT_EQ(curve->evaluate(&hint, frame), plain) << frame;
        EXPECT_EQ(hint, static_cast<std::uint32_t>(frame / 10));
    }
    // Jumps in both directions with the hint still set from the frame before: a search that could
    // only move forward would fail at 3 after 35.
    for (double frame : {35.0, 3.0, 25.0, 15.0, 38.0, 0.0}) {
        EXPECT_FLOAT_EQ(curve->evaluate(&hint, frame), curve->evaluate(nullptr, frame)) << frame;
        EXPECT_EQ(hint, static_cast<std::uint32_t>(frame / 10));
    }
}

// With one key the first and last frames are equal, so a cyclic curve has a length of 0 to wrap by
// and no segment to interpolate in. The key's value has to come back exactly, hence EXPECT_EQ.
TEST(IpoCurveEvaluation, OneKeyGivesItsValueEverywhere) {
    for (const char* type : {"const", "linear", "bezier", "dyn"}) {
        const auto curve = readCurve({type, "cyclic", "RotZ", {handled(7, 3.5f)}});
        for (double frame : {-100.0, 0.0, 7.0, 7.5, 1e6})
            EXPECT_EQ(curve->evaluate(nullptr, frame), 3.5f) << type << " at " << frame;
        EXPECT_EQ(curve->firstFrame(), 7);
        EXPECT_EQ(curve->lastFrame(), 7);
    }
}

// A segment takes the mode of the key at its left. The "c" at 0 holds 1 up to frame 10, the "l" at
// 10 is halfway between 3 and 5 at frame 15, and the "b" on the last key has no segment to act on.
TEST(IpoCurveEvaluation, DynamicKeysChooseTheirSegmentsInterpolation) {
    const auto curve = readCurve(
        {"dyn", "const", "LocY", {handled(0, 1, "c"), handled(10, 3, "l"), handled(20, 5, "b")}});
    EXPECT_FLOAT_EQ(curve->evaluate(nullptr, 5), 1);
    EXPECT_FLOAT_EQ(curve->evaluate(nullptr, 15), 4);
    EXPECT_FLOAT_EQ(curve->evaluate(nullptr, 20), 5);
}

// A bezier segment is a curve in both frame and value, so the frame is first solved for the
// parameter t, which then gives the value. The handles at 3 and 9 do not overlap and so reach the
// evaluation unshortened.
TEST(IpoCurveEvaluation, BezierSegmentsSolveForTheFrame) {
    const auto curve =
        readCurve({"bezier", "const", "LocZ", {{0, 0, -2, 0, 3, 0}, {12, 6, 9, 6, 15, 6}}});
    for (float frame : {1.0f, 4.5f, 11.0f}) {
        const float t = Kyed::Effect::Util::solveCubicBezier(0, 3, 9, 12, frame);
        EXPECT_EQ(curve->evaluate(nullptr, frame),
                  Kyed::Effect::Util::evaluateCubicBezier(0, 0, 6, 6, t));
    }
}

// Frames are cut toward zero, and a key is kept if its whole frame lies after the last kept one.
// So -1.5 and -1.2 both become -1 and the first wins, and in 5, 2, 6 the 2 is dropped while the 6
// stays.
TEST(IpoCurveIntake, KeysAreKeptInStrictlyIncreasingWholeFrames) {
    struct Case {
        const char* type;
        std::vector<KymKey> keys;
        std::vector<std::int64_t> kept;
    };
    const Case cases[] = {
        // 1.9 and 1.2 both truncate to 1: the second key is dropped.
        {"linear", {{1.9f, 0}, {1.2f, 5}}, {1}},
        {"const", {{-1.5f, 0}, {-1.2f, 1}, {3, 2}}, {-1, 3}},
        {"const", {{5, 0}, {2, 1}, {6, 2}}, {5, 6}},
        {"bezier", {handled(1.9f, 0), handled(1.2f, 5)}, {1}},
        // A key whose left handle lies at or after its own frame, or whose right handle lies at or
        // before it, is dropped.
        {"bezier", {handled(0, 0), {5, 0, 5, 0, 6, 0}, handled(10, 0)}, {0, 10}},
        {"bezier", {handled(0, 0), {5, 0, 4, 0, 5, 0}, handled(10, 0)}, {0, 10}},
        {"dyn", {handled(0, 0), {5, 0, 6, 0, 7, 0}}, {0}},
        // Frames beyond 2^53 are dropped.
        {"linear", {{0, 0}, {1e17f, 5}, {-1e17f, 5}}, {0}},
    };
    for (const Case& c : cases) {
        const auto curve = readCurve({c.type, "const", "LocX", c.keys});
        std::vector<std::int64_t> kept;
        // keys() is reached through the concrete class, so the casts depend on the case's type
        // naming the class that deserialize() made. const and linear curves share the plain key
        // type.
        if (std::string(c.type) == "bezier") {
            for (const auto& key : static_cast<const Kym::IpoCurveBezier&>(*curve).keys())
                kept.push_back(key.frame);
        } else if (std::string(c.type) == "dyn") {
            for (const auto& key : static_cast<const Kym::IpoCurveDynamic&>(*curve).keys())
                kept.push_back(key.frame);
        } else {
            for (const auto& key : static_cast<const Kym::IpoCurveOf<Kym::IpoKey>&>(*curve).keys())
                kept.push_back(key.frame);
        }
        EXPECT_EQ(kept, c.kept) << c.type << " with " << c.keys.size() << " keys";
    }
}

// The handles are 8 and 8 long over a gap of 10, so both are cut to 8 / 16 * 10 = 5. Their values
// shrink by the same 5 / 8: 4 becomes 2.5, and 6, which is 4 below its key, becomes 10 - 2.5 =
// 7.5. The outer handle at 12 has no neighbour and stays.
TEST(IpoCurveIntake, OverlappingBezierHandlesAreShortenedToTheSplitPoint) {
    const auto curve = readCurve({"bezier", "const", "LocX", {{0, 0, -1, 0, 8, 4}, {10, 10, 2, 6, 12, 10}}});
    const auto& keys = static_cast<const Kym::IpoCurveBezier&>(*curve).keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FLOAT_EQ(keys[0].rightX, 5);
    EXPECT_FLOAT_EQ(keys[0].rightY, 2.5f);
    EXPECT_FLOAT_EQ(keys[1].leftX, 5);
    EXPECT_FLOAT_EQ(keys[1].leftY, 7.5f);
    EXPECT_FLOAT_EQ(keys[1].rightX, 12);
}

TEST(IpoCurveIntake, UnevenOverlapSplitsInProportionToTheHandles) {
    // Handle lengths 6 and 2 over a gap of 4: s = 6 / 8 * 4 = 3 from the first key.
    const auto curve = readCurve({"bezier", "const", "LocX", {{0, 0, -1, 0, 6, 6}, {4, 0, 2, 2, 5, 0}}});
    const auto& keys = static_cast<const Kym::IpoCurveBezier&>(*curve).keys();
    ASSERT_EQ(keys.size(), 2u);
    // The first handle is halved from 6 to 3 and its value with it; the second is halved from 2 to
    // 1, which takes its value from 2 to 1.
    EXPECT_FLOAT_EQ(keys[0].rightX, 3);
    EXPECT_FLOAT_EQ(keys[0].rightY, 3);
    EXPECT_FLOAT_EQ(keys[1].leftX, 3);
    EXPECT_FLOAT_EQ(keys[1].leftY, 1);
}

// The file names one key, so the length check passes, but its left handle at 6 lies after its
// frame 5 and it is dropped. What is left is a curve that can still be asked for its value and end
// frames, with or without a hint.
TEST(IpoCurveIntake, ACurveWhoseKeysWereAllDroppedHasNoKeysAndEvaluatesToZero) {
    const auto curve = readCurve({"bezier", "cyclic", "LocX", {{5, 1, 6, 1, 7, 1}}});
    EXPECT_EQ(curve->keyCount(), 0u);
    EXPECT_EQ(curve->evaluate(nullptr, 5), 0);
    std::uint32_t hint = 3;
    EXPECT_EQ(curve->evaluate(&hint, 5), 0);
    EXPECT_EQ(curve->firstFrame(), 0);
    EXPECT_EQ(curve->lastFrame(), 0);
}

TEST(IpoCurveFile, HeaderAndChannels) {
    for (int channel = 0; channel < Kym::channelCount; ++channel) {
        for (KymEncoding encoding : bothEncodings) {
            const auto curve = readCurve({"const", "cyclic", Kym::channelNames[channel], {{1, 2}}}, encoding);
            EXPECT_EQ(curve->channel(), channel);
            EXPECT_TRUE(curve->cyclic());
        }
    }
    EXPECT_FALSE(readCurve({"const", "const", "Lens", {{1, 2}}})->cyclic());
}

// Names are matched with their case: "Cyclic" and "locx" are refused. An unknown wrap or channel
// is reported by the shared header reader, while an empty key list, an unknown key mode or a value
// that is not finite is reported by the reader of the curve's own type. Handles are checked like
// the key itself.
TEST(IpoCurveFile, Failures) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        KymCurve curve;
        const char* message;
    };
    const Case cases[] = {
        {{"spline", "const", "LocX", {{0, 0}}},
         "static Kyed::Effect::Kym::IpoCurve *Kyed::Effect::Kym::IpoCurve::deserialize(Kyed::DemoReader "
         "&): unknown curve type 'spline'"},
        {{"linear", "Cyclic", "LocX", {{0, 0}}},
         "void Kyed::Effect::Kym::IpoCurve::deserializeHeader(Kyed::DemoReader &): unknown curve "
         "wrap type 'Cyclic'"},
        {{"linear", "const", "locx", {{0, 0}}},
         "void Kyed::Effect::Kym::IpoCurve::deserializeHeader(Kyed::DemoReader &): unknown curve "
         "name 'locx'"},
        {{"const", "const", "LocX", {}},
         "static Kyed::Effect::Kym::IpoCurveConst *Kyed::Effect::Kym::IpoCurveConst::deserialize("
         "Kyed::DemoReader &): ipo length < 1"},
        {{"linear", "const", "LocX", {}},
         "static Kyed::Effect::Kym::IpoCurveLinear *Kyed::Effect::Kym::IpoCurveLinear::deserialize("
         "Kyed::DemoReader &): ipo length < 1"},
        {{"bezier", "const", "LocX", {}},
         "static Kyed::Effect::Kym::IpoCurveBezier *Kyed::Effect::Kym::IpoCurveBezier::deserialize("
         "Kyed::DemoReader &): ipo length < 1"},
        {{"dyn", "const", "LocX", {}},
         "static Kyed::Effect::Kym::IpoCurveDynamic *Kyed::Effect::Kym::IpoCurveDynamic::"
         "deserialize(Kyed::DemoReader &): ipo length < 1"},
        {{"dyn", "const", "LocX", {handled(0, 0, "x")}},
         "static Kyed::Effect::Kym::IpoCurveDynamic *Kyed::Effect::Kym::IpoCurveDynamic::"
         "deserialize(Kyed::DemoReader &): unknown eval_type"},
        {{"linear", "const", "LocX", {{nan, 0}}},
         "static Kyed::Effect::Kym::IpoCurveLinear *Kyed::Effect::Kym::IpoCurveLinear::deserialize("
         "Kyed::DemoReader &): key not finite"},
        {{"const", "const", "LocX", {{0, infinity}}},
         "static Kyed::Effect::Kym::IpoCurveConst *Kyed::Effect::Kym::IpoCurveConst::deserialize("
         "Kyed::DemoReader &): key not finite"},
        {{"bezier", "const", "LocX", {{0, 0, -1, nan, 1, 0}}},
         "static Kyed::Effect::Kym::IpoCurveBezier *Kyed::Effect::Kym::IpoCurveBezier::deserialize("
         "Kyed::DemoReader &): key not finite"},
        {{"dyn", "const", "LocX", {{0, 0, -1, 0, infinity, 0, "l"}}},
         "static Kyed::Effect::Kym::IpoCurveDynamic *Kyed::Effect::Kym::IpoCurveDynamic::"
         "deserialize(Kyed::DemoReader &): key not finite"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(curveError(c.curve), c.message);
}

// The LocY curve lost its one key at intake, so its channel counts as unbound and value() gives
// the caller's fallback 9. Of the two LocX curves the later one, with 2, is in force.
TEST(ChannelMap, BindsTheLastCurveOfAChannelAndSkipsKeylessOnes) {
    Kym::IpoCurves curves;
    curves.push_back(readCurve({"const", "const", "LocX", {{0, 1}}}));
    curves.push_back(readCurve({"const", "const", "LocX", {{0, 2}}}));
    curves.push_back(readCurve({"bezier", "const", "LocY", {{5, 1, 6, 1, 7, 1}}}));
    Kym::ChannelMap map(&curves);
    EXPECT_TRUE(map.has(Kym::Channel::locX));
    EXPECT_FALSE(map.has(Kym::Channel::locY));
    EXPECT_EQ(map.value(Kym::Channel::locX, 9), 0) << "0 before the first evaluation";
    // evaluate() tells whether a channel value changed: from 0 to 2 here, while frame 4 gives 2
    // again and so false.
    EXPECT_TRUE(map.evaluate(3));
    EXPECT_EQ(map.value(Kym::Channel::locX, 9), 2);
    EXPECT_EQ(map.value(Kym::Channel::locY, 9), 9);
    EXPECT_FALSE(map.evaluate(4));
    map.bind(nullptr);
    EXPECT_FALSE(map.has(Kym::Channel::locX));
}

TEST(ChannelMap, TriplesAndQuaternions) {
    Kym::IpoCurves curves;
    curves.push_back(readCurve({"linear", "const", "LocY", {{0, 0}, {10, 10}}}));
    curves.push_back(readCurve({"const", "const", "ScaleZ", {{0, 4}}}));
    curves.push_back(readCurve({"const", "const", "QuatZ", {{0, 3}}}));
    Kym::ChannelMap map(&curves);
    map.evaluate(5);
    const float rest[3] = {1, 2, 3};
    float result[3];
    map.location(rest, result);
    EXPECT_EQ(std::vector<float>(result, result + 3), (std::vector<float>{1, 5, 3}));
    map.rotation(rest, result);
    EXPECT_EQ(std::vector<float>(result, result + 3), (std::vector<float>{1, 2, 3}));
    map.scale(rest, result);
    EXPECT_EQ(std::vector<float>(result, result + 3), (std::vector<float>{1, 2, 4}));
    // QuatZ 3 and the rest w of 4 make a length of 5, so the normalized result is 0.6 and 0.8.
    const float restQuaternion[4] = {0, 0, 0, 4};
    float q[4];
    map.quaternion(restQuaternion, q);
    EXPECT_EQ(std::vector<float>(q, q + 4), (std::vector<float>{0, 0, 0.6f, 0.8f}));

    // A map without curves still normalizes the rest quaternion: w 2 becomes 1. One of length 0
    // has no direction to normalize and gives the identity.
    const Kym::ChannelMap empty;
    const float doubled[4] = {0, 0, 0, 2};
    empty.quaternion(doubled, q);
    EXPECT_EQ(std::vector<float>(q, q + 4), (std::vector<float>{0, 0, 0, 1}));
    const float zero[4] = {0, 0, 0, 0};
    empty.quaternion(zero, q);
    EXPECT_EQ(std::vector<float>(q, q + 4), (std::vector<float>{0, 0, 0, 1}));
}

TEST(ChannelMap, ANaNCountsAsAChange) {
    Kym::IpoCurves curves;
    curves.push_back(readCurve({"linear", "const", "LocX", {{0, 0}, {10, 10}}}));
    Kym::ChannelMap map(&curves);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(map.evaluate(nan));
    EXPECT_TRUE(std::isnan(map.value(Kym::Channel::locX, 0)));
    EXPECT_TRUE(map.evaluate(nan)) << "a NaN never equals the NaN before it";
    EXPECT_TRUE(map.evaluate(2));
    EXPECT_FALSE(map.evaluate(2));
}

} // namespace

} // namespace ipo_curve_test
