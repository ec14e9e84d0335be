// The chain: "colorfn.lerp" from a warm "colorfn.const.4" (turning from red to amber) to a cool
// one (turning from blue to teal), its factor rising from 0 to 1 over the scene; "colorfn.invert"
// of the lerp (read through a "link.colorfn"); "colorfn.blend.1" from the lerp to the inversion,
// its weight 0.8 for the first 150 ms of every beat and 0 between. A sunset lights it: a
// "colorfn.gradient" of five points (pale gold, gold, orange, crimson, violet) placed along the
// song, read at the song's position (a "colorfn.const.1" that follows the song's progress), is
// multiplied in by "colorfn.mul.in", and a "colorfn.curve" of three points lifts the darker
// levels of the product. The chain travels with the scene, saved, loaded and animated with it.
// The player has no node yet that clears with a colour function's value (the colour-map nodes
// will consume chains), so the clear takes its colour from an "rgba" source whose keys are the
// chain's own value: every 50 ms this recipe sets the chain's properties to their animated values
// and asks the curve's apply.

#include "tools/make_sample/chain_scene.h"

#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/sample_projects.h"

#include "effect/core/streams/color_func_source.h"
#include "effect/nodes/color/color_arithmetic_nodes.h"
#include "effect/nodes/color/color_constant_nodes.h"
#include "effect/nodes/color/color_curve_node.h"
#include "effect/nodes/color/color_gradient_nodes.h"
#include "effect/nodes/color/color_invert_node.h"
#include "effect/nodes/color/color_mix_nodes.h"
#include "effect/nodes/color/old_clear_node.h"
#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/toggle_nodes.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

using Colour = std::array<float, 4>;

constexpr std::uint64_t keyStepMs = 50;
constexpr std::uint64_t flashMs = 150;
constexpr float flashWeight = 0.8f;

// The two ends of each source over the scene.
constexpr Colour warmFrom{0.8f, 0.1f, 0.05f, 1}, warmTo{0.9f, 0.55f, 0.05f, 1};
constexpr Colour coolFrom{0.05f, 0.1f, 0.7f, 1}, coolTo{0.05f, 0.6f, 0.5f, 1};

// The song's position at t milliseconds of it.
constexpr float songAt(float t) {
    return t / static_cast<float>(sampleLengthMs - 1);
}

// The sunset's points: hue, saturation, value, and the place on the ramp: the song's position at
// a time around the scene, which shows the ramp from 24 s on.
constexpr Colour sunset[] = {{0.13f, 0.35f, 1, songAt(21600)},
                             {0.10f, 0.75f, 1, songAt(25200)},
                             {0.06f, 0.9f, 0.95f, songAt(27360)},
                             {0.98f, 0.85f, 0.75f, songAt(29520)},
                             {0.78f, 0.6f, 0.45f, songAt(32400)}};

// The lifting curve's points (input level, output level).
constexpr std::array<float, 2> lift[] = {{0, 0.06f}, {0.35f, 0.55f}, {1, 1}};

Colour mix(const Colour& a, const Colour& b, float t) {
    Colour out;
    for (std::size_t k = 0; k < 4; ++k)
        out[k] = a[k] + (b[k] - a[k]) * t;
    return out;
}

std::vector<float> values(const Colour& c) {
    return {c[0], c[1], c[2], c[3]};
}

// The chain's animated values at one time.
struct ChainState {
    Colour warm, cool;
    float factor;
    float weight;
    float songPosition;
};

class ChainTimes {
public:
    ChainTimes(std::uint64_t start, std::uint64_t length, std::uint64_t beatMs)
        : start_(start), length_(length), beatMs_(beatMs) {}

    // The place in the scene, 0 at its start and 1 at its last millisecond.
    float along(std::uint64_t t) const {
        return static_cast<float>(t - start_) / static_cast<float>(length_ - 1);
    }
    bool flashing(std::uint64_t t) const { return (t - start_) % beatMs_ < flashMs; }

    // The song's progress, 0 at its start and 1 at its last millisecond.
    static float songPosition(std::uint64_t t) { return songAt(static_cast<float>(t)); }

    ChainState at(std::uint64_t t) const {
        const float u = along(t);
        return {mix(warmFrom, warmTo, u), mix(coolFrom, coolTo, u), u,
                flashing(t) ? flashWeight : 0.0f, songPosition(t)};
    }

    std::uint64_t start() const { return start_; }
    std::uint64_t last() const { return start_ + length_ - 1; }
    std::uint64_t beat() const { return beatMs_; }

private:
    std::uint64_t start_, length_, beatMs_;
};

struct Chain {
    Node* warm;
    Node* cool;
    Node* lerp;
    Node* blend;
    Node* position;
    Node* last;

    void set(ProjectBuilder& build, const ChainState& state) const {
        build.setVector(warm, ColorConstantNodeSlots::value, values(state.warm));
        build.setVector(cool, ColorConstantNodeSlots::value, values(state.cool));
        build.setFloat(lerp, ColorLerpNodeSlots::factor, state.factor);
        build.setFloat(blend, ColorBlendSingleNodeSlots::weight, state.weight);
        build.setFloat(position, ColorConstantNodeSlots::value, state.songPosition);
    }

    // The chain's value, in [0, 1] as the clear's channels are.
    Colour value() const {
        const Kyen::Rgba c = dynamic_cast<ColorFuncSource&>(*last).apply({0, 0, 0, 1});
        Colour out{c.r, c.g, c.b, c.a};
        for (float& channel : out)
            channel = std::clamp(channel, 0.0f, 1.0f);
        return out;
    }
};

// The sunset ramp at the song's position.
Node* makeSunset(ProjectBuilder& build, Node* position) {
    Node* ramp = build.node("colorfn.gradient." + std::to_string(std::size(sunset)), "sunset");
    for (std::uint32_t i = 0; i < std::size(sunset); ++i)
        build.setHsv(ramp, i, values(sunset[i]));
    build.connectSink(ramp, ColorRampNodeSlots::input, 0, position);
    return ramp;
}

Node* makeLift(ProjectBuilder& build, Node* lit) {
    Node* curve = build.node("colorfn.curve." + std::to_string(std::size(lift)), "lift");
    for (std::uint32_t i = 0; i < std::size(lift); ++i)
        build.setVector(curve, ColorCurveNodeSlots::firstPoint + i, {lift[i][0], lift[i][1]});
    build.connectSink(curve, ColorRampNodeSlots::input, 0, lit);
    return curve;
}

Chain makeChain(ProjectBuilder& build) {
    Chain chain{build.node("colorfn.const.4", "warm"),
                build.node("colorfn.const.4", "cool"),
                build.node("colorfn.lerp", "warm to cool"),
                build.node("colorfn.blend.1", "beat inversion"),
                build.node("colorfn.const.1", "song position"),
                nullptr};
    build.connectSink(chain.lerp, ColorLerpNodeSlots::pair, 0, chain.warm);
    build.connectSink(chain.lerp, ColorLerpNodeSlots::pair, 1, chain.cool);
    // A node feeds one sink only: the inversion reads the lerp through a link.
    Node* lerpAgain = build.node("link.colorfn", "warm to cool again");
    build.link(lerpAgain, chain.lerp);
    Node* invert = build.node("colorfn.invert", "inverted");
    build.connectSink(invert, ColorInvertNodeSlots::input, 0, lerpAgain);
    build.connectSink(chain.blend, ColorBlendNodeSlots::from, 0, chain.lerp);
    build.connectSink(chain.blend, ColorBlendNodeSlots::to, 0, invert);
    Node* lit = build.node("colorfn.mul.in", "sunset light");
    build.connect(lit, ColorCombineNodeSlots::sources, chain.blend);
    build.connect(lit, ColorCombineNodeSlots::sources, makeSunset(build, chain.position));
    chain.last = makeLift(build, lit);
    return chain;
}

} // namespace

void placeChainScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                     std::uint64_t length, std::uint64_t beatMs) {
    const ChainTimes times(start, length, beatMs);
    Node* pass = build.node("draw-seq", "chain");
    Node* clearColour = build.node("rgba", "chain value");
    Node* clear = build.node("clear", "chain clear");
    build.connect(clear, OldClearNodeSlots::colorInput, clearColour);
    build.connect(pass, SeqNodeSlots::sequence, clear);
    const Chain chain = makeChain(build);
    // The sequence carries the chain with the scene. Drawn, the curve would show its diagram over
    // the whole frame, across the overlay's song bar: a toggle that is off keeps it hidden (the
    // other colour functions draw nothing).
    Node* hidden = build.node("toggle.draw", "curve diagram hidden");
    build.setBool(hidden, ToggleNodeSlots::on, false);
    build.connect(hidden, ToggleNodeSlots::toggled, chain.last);
    build.connect(pass, SeqNodeSlots::sequence, hidden);
    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "chain: a lerp between two animated colours, blended towards its inversion on "
                  "every beat, lit by a sunset that follows the song and lifted by a curve, "
                  "gives the clear colour");
    build.connect(pass, SeqNodeSlots::sequence, note);
    Kyed::EffectGroup* effect = build.effect("chain", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);
    const Span span{start, length};

    // The chain's own animation.
    build.animate(placed, chain.warm, ColorConstantNodeSlots::value, span, Curve::Linear,
                  {{times.start(), values(warmFrom)}, {times.last(), values(warmTo)}});
    build.animate(placed, chain.cool, ColorConstantNodeSlots::value, span, Curve::Linear,
                  {{times.start(), values(coolFrom)}, {times.last(), values(coolTo)}});
    build.animate(placed, chain.lerp, ColorLerpNodeSlots::factor, span, Curve::Linear,
                  {{times.start(), {0}}, {times.last(), {1}}});
    build.animate(placed, chain.position, ColorConstantNodeSlots::value, span, Curve::Linear,
                  {{times.start(), {ChainTimes::songPosition(times.start())}},
                   {times.last(), {ChainTimes::songPosition(times.last())}}});
    std::vector<Key> weights;
    for (std::uint64_t t = times.start(); t <= times.last(); t += times.beat()) {
        weights.push_back({t, {flashWeight}});
        weights.push_back({t + flashMs, {0}});
    }
    build.animate(placed, chain.blend, ColorBlendSingleNodeSlots::weight, span, Curve::Hold,
                  weights);

    // The clear colour: the chain's value, held from key to key.
    std::array<std::vector<Key>, 4> channels;
    for (std::uint64_t t = times.start(); t <= times.last(); t += keyStepMs) {
        chain.set(build, times.at(t));
        const Colour c = chain.value();
        for (std::size_t k = 0; k < 4; ++k)
            channels[k].push_back({t, {c[k]}});
    }
    chain.set(build, times.at(times.start()));
    const std::array<std::uint32_t, 4> slots = {RgbaNodeSlots::red, RgbaNodeSlots::green,
                                                RgbaNodeSlots::blue, RgbaNodeSlots::alpha};
    for (std::size_t k = 0; k < 4; ++k)
        build.animate(placed, clearColour, slots[k], span, Curve::Hold, channels[k]);
}

} // namespace SampleProduction
