// The flight: the camera "Flight" keyed every 15 degrees of its circle, its location, its turn
// about y (facing the origin) and its downward pitch by linear curves, and a lens that narrows.

#include "tools/make_sample/night_flight.h"

#include <cmath>

namespace SampleProduction {

namespace Kym = Kyed::Effect::Kym;
using Kym::KymCurve;
using Kym::KymWriter;

namespace {

constexpr int flightFrames = 180;
constexpr int flightKeys = 9;
constexpr float circledDegrees = 120;

} // namespace

std::string buildNightFlight(Kym::KymEncoding encoding) {
    KymCurve x{"linear", "const", "LocX", {}}, y{"linear", "const", "LocY", {}},
        z{"linear", "const", "LocZ", {}}, pitch{"linear", "const", "RotX", {}},
        turn{"linear", "const", "RotY", {}};
    for (int i = 0; i < flightKeys; ++i) {
        const float f = static_cast<float>(i) / (flightKeys - 1);
        const float frame = f * flightFrames;
        const float degrees = circledDegrees * f;
        const float radius = 3 - 0.5f * f;
        const float height = 1.5f * f;
        const float radians = degrees * 0.017453292f;
        x.keys.push_back({frame, radius * std::sin(radians)});
        y.keys.push_back({frame, height});
        z.keys.push_back({frame, radius * std::cos(radians)});
        pitch.keys.push_back({frame, -std::atan2(height, radius) / 0.017453292f});
        turn.keys.push_back({frame, degrees});
    }
    KymWriter w(encoding);
    w.magic().beginScene("night flight");
    w.beginObject("camera", "Flight");
    for (const KymCurve* curve : {&x, &y, &z, &pitch, &turn})
        w.curve(*curve);
    w.curve({"linear", "const", "Lens", {{0, 60}, {static_cast<float>(flightFrames), 50}}});
    w.word("persp").word("fovy").f32(60).word("clip").floats({0.1f, 20}).end();
    w.word("anim_bounds").u32(0).u32(flightFrames).word("fps").f32(30);
    w.word("active_camera").word("Flight");
    w.end();
    return w.bytes();
}

} // namespace SampleProduction
