// The blur: "captured" ("fbo.full") renders a dark clear and three coloured bars; a switch shows
// it through "blur.full.gauss" for the first half of the scene (and through a "link.tex.2d" to
// it), its radius swelling to 10 pixels
// on every beat and settling within a quarter beat, then through "blur.focus.gauss", whose sharp
// disc wanders from left to right across the frame.

#include "tools/make_sample/blur_scene.h"

#include "tools/make_sample/project_builder.h"

#include "effect/nodes/color/old_clear_node.h"
#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "effect/nodes/flow/switch_nodes.h"
#include "effect/nodes/post/focal_blur_nodes.h"
#include "effect/nodes/post/full_blur_nodes.h"
#include "effect/nodes/texture/fbo_nodes.h"

#include <string>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

Node* captured(ProjectBuilder& build) {
    Node* content = build.node("draw-seq", "blur content");
    Node* colour = build.node("rgb", "blur backdrop");
    build.setFloat(colour, RgbNodeSlots::red, 0.04f);
    build.setFloat(colour, RgbNodeSlots::green, 0.04f);
    build.setFloat(colour, RgbNodeSlots::blue, 0.1f);
    Node* clear = build.node("clear", "blur clear");
    build.connect(clear, OldClearNodeSlots::colorInput, colour);
    build.connect(content, SeqNodeSlots::sequence, clear);
    const float hues[3] = {0.0f, 0.33f, 0.6f};
    for (int k = 0; k < 3; ++k) {
        Node* bar = build.node("progress.simple", "blurred bar " + std::to_string(k + 1));
        build.setVector(bar, SimpleProgressNodeSlots::halfSize, {1.2f, 0.12f});
        build.setFloat(bar, SimpleProgressNodeSlots::inset, 0);
        build.setVector(bar, SimpleProgressNodeSlots::centre,
                        {0, 0.5f - 0.5f * static_cast<float>(k)});
        build.setHsv(bar, SimpleProgressNodeSlots::outline, {hues[k], 0.7f, 0.95f});
        build.setHsv(bar, SimpleProgressNodeSlots::fill, {hues[k], 0.7f, 0.95f});
        build.setFloat(bar, SimpleProgressNodeSlots::fraction, 1);
        build.connect(content, SeqNodeSlots::sequence, bar);
    }
    Node* target = build.node("fbo.full", "captured");
    build.connect(target, FboFullNodeSlots::draw, content);
    return target;
}

} // namespace

void placeBlurScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                    std::uint64_t length, std::uint64_t beatMs) {
    Node* target = captured(build);
    Node* whole = build.node("blur.full.gauss", "blur on the beat");
    build.connect(whole, FullBlurNodeSlots::image, target);
    Node* focal = build.node("blur.focus.gauss", "wandering focus");
    build.setFloat(focal, FocalBlurNodeSlots::radius, 10);
    build.setFloat(focal, FocalBlurNodeSlots::focusRadius, 0.2f);
    // A node has one place in the graph: the focal blur reads the target through a link.
    Node* again = build.node("link.tex.2d", "captured again");
    build.link(again, target);
    build.connect(focal, FocalBlurNodeSlots::image, again);
    Node* shown = build.node("switch", "blur shown");
    build.connect(shown, SwitchNodeSlots::choices, whole);
    build.connect(shown, SwitchNodeSlots::choices, focal);

    Node* pass = build.node("draw-seq", "blur");
    build.connect(pass, SeqNodeSlots::sequence, shown);
    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "blur: captured bars blurred whole on the beat, then around a wandering focus");
    build.connect(pass, SeqNodeSlots::sequence, note);
    Kyed::EffectGroup* effect = build.effect("blur", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);

    const Span span{start, length};
    const std::uint64_t half = start + length / 2;
    const std::uint64_t last = start + length - 1;
    build.animateInt(placed, shown, SwitchNodeSlots::index, span, {{start, 0}, {half, 1}});
    std::vector<Key> swell;
    for (std::uint64_t t = start; t < half; t += beatMs) {
        swell.push_back({t, {10}});
        swell.push_back({t + beatMs / 4, {0}});
    }
    build.animate(placed, whole, FullBlurNodeSlots::radius, span, Curve::Linear, swell);
    build.animate(placed, focal, FocalBlurNodeSlots::focusCentre, span, Curve::Smooth,
                  {{start, {0.2f, 0.5f}}, {last, {0.8f, 0.5f}}});
}

} // namespace SampleProduction
