// The passes: "captured frame" ("fbo", 512 x 512) renders four coloured bars on a dark clear;
// "spin2" draws it into "spun frame" ("fbo", 1024 x 576), the square picture upright in the
// middle, turned by its outer matrix and blurred by the step between its copies; "static" shows
// the spun frame with noise mixed in ("perlin.noise.2d" of the finest lattice, scaled down to
// grains and jumping on every frame through a translation) and its rows torn sideways by
// "noise.1d"; "fade" covers it all with black, and "pixelate" on top breaks it into large pixels.
//
// The frame fades in from 60% black within two beats; static creeps in over the first bar and
// crackles through the second, whose four beats are drum hits on which the frame falls into
// squares of four pixels (amount 0.5) for a quarter beat. From the middle of the second bar the
// picture turns, blurred in proportion to its speed; in the first beat of the third bar the static
// dies away, and from then on the rows tear for a quarter beat on every beat; the last beat fades
// to black.

#include "tools/make_sample/passes_scene.h"

#include "tools/make_sample/project_builder.h"

#include "effect/nodes/color/old_clear_node.h"
#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/rotation_nodes.h"
#include "effect/nodes/flow/scale_translate_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "effect/nodes/generators/perlin_texture_nodes.h"
#include "effect/nodes/post/mask_fade_nodes.h"
#include "effect/nodes/post/pixelate_node.h"
#include "effect/nodes/post/spin_blur_node.h"
#include "effect/nodes/post/static_node.h"
#include "effect/nodes/texture/fbo_nodes.h"

#include <string>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

// The pixel amount on a drum hit: the frame drawn at a quarter of its size each way.
constexpr float hitAmount = 0.5f;
// Noise textures per unit of screen height: the noise's cells of two texels come out about as
// small as the frame's pixels, grains of static.
constexpr float grain = 2.0f;

// Four upright bars of four hues on a dark clear, in a square target.
Node* capturedFrame(ProjectBuilder& build) {
    Node* content = build.node("draw-seq", "passes content");
    Node* colour = build.node("rgb", "passes backdrop");
    build.setFloat(colour, RgbNodeSlots::red, 0.08f);
    build.setFloat(colour, RgbNodeSlots::green, 0.05f);
    build.setFloat(colour, RgbNodeSlots::blue, 0.12f);
    Node* clear = build.node("clear", "passes clear");
    build.connect(clear, OldClearNodeSlots::colorInput, colour);
    build.connect(content, SeqNodeSlots::sequence, clear);
    const float hues[4] = {0.0f, 0.15f, 0.45f, 0.7f};
    for (int k = 0; k < 4; ++k) {
        Node* bar = build.node("progress.simple", "passes bar " + std::to_string(k + 1));
        const std::vector<float> hsv = {hues[k], 0.75f, 0.95f};
        build.setVector(bar, SimpleProgressNodeSlots::halfSize, {0.16f, 0.75f});
        build.setFloat(bar, SimpleProgressNodeSlots::inset, 0);
        build.setVector(bar, SimpleProgressNodeSlots::centre,
                        {-0.66f + 0.44f * static_cast<float>(k), 0});
        build.setHsv(bar, SimpleProgressNodeSlots::outline, hsv);
        build.setHsv(bar, SimpleProgressNodeSlots::fill, hsv);
        build.setFloat(bar, SimpleProgressNodeSlots::fraction, 1);
        build.connect(content, SeqNodeSlots::sequence, bar);
    }
    Node* target = build.node("fbo", "captured frame");
    build.connect(target, FboNodeSlots::draw, content);
    return target;
}

// A target of the frame's shape.
Node* wideTarget(ProjectBuilder& build, const std::string& name, Node* content) {
    Node* target = build.node("fbo", name);
    build.setStaticBool(target, FboNodeSlots::square, false);
    build.setStaticBool(target, FboNodeSlots::powerOfTwo, false);
    build.setStaticInt(target, FboNodeSlots::width, 1024);
    build.setStaticInt(target, FboNodeSlots::height, 576);
    build.connect(target, FboNodeSlots::draw, content);
    return target;
}

} // namespace

void placePassesScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                      std::uint64_t length, std::uint64_t beatMs) {
    Node* spin = build.node("spin2", "turning frame");
    build.connect(spin, SpinBlur2NodeSlots::image, capturedFrame(build));
    Node* turn = build.node("matrix.rotate.z", "frame turn");
    build.connect(spin, SpinBlur2NodeSlots::outer, turn);
    Node* step = build.node("matrix.rotate.z", "spin step");
    build.connect(spin, SpinBlur2NodeSlots::step, step);

    Node* tv = build.node("static", "tv static");
    build.connect(tv, StaticNodeSlots::image, wideTarget(build, "spun frame", spin));
    Node* noise = build.node("perlin.noise.2d", "static noise");
    build.setStaticInt(noise, PerlinNoiseNodeSlots::textureSize, 256);
    build.setStaticInt(noise, PerlinNoiseNodeSlots::levels, 1);
    build.connect(tv, StaticNodeSlots::noise, noise);
    Node* placement = build.node("matrix-op-seq", "static placement");
    Node* scale = build.node("matrix.scale", "static grain");
    build.setVector(scale, ScaleTranslateOpNodeSlots::amount, {grain, grain, 1});
    build.connect(placement, SeqNodeSlots::sequence, scale);
    Node* jump = build.node("matrix.xlate", "static jump");
    build.connect(placement, SeqNodeSlots::sequence, jump);
    build.connect(tv, StaticNodeSlots::noisePlacement, placement);
    build.connect(tv, StaticNodeSlots::rowOffsets, build.node("noise.1d", "row tears"));

    Node* fade = build.node("fade", "fade to black");
    build.setHsv(fade, FadeNodeSlots::color, {0, 0, 0, 0});
    build.connect(fade, FadeNodeSlots::drawing, tv);
    Node* pixels = build.node("pixelate", "drum pixels");
    build.connect(pixels, PixelateNodeSlots::drawing, fade);

    Node* pass = build.node("draw-seq", "passes");
    build.connect(pass, SeqNodeSlots::sequence, pixels);
    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "passes: a captured frame fades in, pixelates on the drum hits, crackles with "
                  "static and spins");
    build.connect(pass, SeqNodeSlots::sequence, note);
    Kyed::EffectGroup* effect = build.effect("passes", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);

    const Span span{start, length};
    const std::uint64_t bar = 4 * beatMs;
    const std::uint64_t last = start + length - 1;
    build.animate(placed, fade, FadeNodeSlots::color, span, Curve::Smooth,
                  {{start, {0, 0, 0, 0.6f}},
                   {start + 2 * beatMs, {0, 0, 0, 0}},
                   {last - beatMs, {0, 0, 0, 0}},
                   {last, {0, 0, 0, 1}}});

    std::vector<Key> hits = {{start, {1}}};
    for (std::uint64_t t = start + bar; t < start + 2 * bar; t += beatMs) {
        hits.push_back({t, {hitAmount}});
        hits.push_back({t + beatMs / 4, {1}});
    }
    build.animate(placed, pixels, PixelateNodeSlots::amount, span, Curve::Hold, hits);

    build.animate(placed, tv, StaticNodeSlots::noiseOpacity, span, Curve::Smooth,
                  {{start, {0}},
                   {start + bar, {0.45f}},
                   {start + 2 * bar, {0.45f}},
                   {start + 2 * bar + beatMs, {0}}});
    // Far enough on every frame that the grains never stay put.
    build.animate(placed, jump, ScaleTranslateOpNodeSlots::amount, span, Curve::Linear,
                  {{start, {0, 0, 0}}, {last, {97, 61, 0}}});
    std::vector<Key> tears = {{start, {0}}};
    for (std::uint64_t t = start + 2 * bar; t < last; t += beatMs) {
        tears.push_back({t, {0.04f}});
        tears.push_back({t + beatMs / 4, {0}});
    }
    build.animate(placed, tv, StaticNodeSlots::offsetMagnitude, span, Curve::Hold, tears);
    build.animate(placed, tv, StaticNodeSlots::offsetStart, span, Curve::Linear,
                  {{start, {0}}, {last, {3}}});

    const std::uint64_t turnStart = start + length / 2 - beatMs;
    build.animate(placed, turn, AxisRotateOpNodeSlots::angle, span, Curve::Smooth,
                  {{start, {0}}, {turnStart, {0}}, {last, {75}}});
    build.animate(placed, step, AxisRotateOpNodeSlots::angle, span, Curve::Smooth,
                  {{start, {0}}, {turnStart, {0}}, {turnStart + bar / 2, {2.5f}}, {last, {0.5f}}});
}

} // namespace SampleProduction
