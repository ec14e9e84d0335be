// The HDR bloom: "hdr bars" ("fbo", 1280 x 720, no multisampling) renders a dark clear and three
// bright bars that fill up over the scene. "colour grade" ("post.colormap.3") draws that target
// through a colour cube ("colorfn.map.3") baked from a chain of colour functions, a warm tint
// ("colorfn.mul.4") with its shadows lifted towards blue ("colorfn.add.4"); its opacity rises
// from 0 (the bars as captured) to 1 (fully graded) over the first two thirds of the scene. A
// frame-sized target ("fbo.full") captures the graded picture, and "bloom" ("hdr.4.2") draws it
// with the glow of what lies above its threshold, its exposure rising so that the glow spreads.

#include "tools/make_sample/hdr_scene.h"

#include "tools/make_sample/project_builder.h"

#include "effect/nodes/color/color_arithmetic_nodes.h"
#include "effect/nodes/color/old_clear_node.h"
#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "effect/nodes/post/color_map_post_nodes.h"
#include "effect/nodes/post/hdr_nodes.h"
#include "effect/nodes/texture/color_map_nodes.h"
#include "effect/nodes/texture/fbo_nodes.h"

#include <string>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

constexpr int barCount = 3;

// The bars at the scene's start and end fill these fractions.
constexpr float fillFrom[barCount] = {0.5f, 0.35f, 0.2f};
constexpr float fillTo[barCount] = {1.0f, 0.9f, 0.8f};

// The dark clear and the bars, into a target of the frame's proportions.
Node* capturedBars(ProjectBuilder& build, std::vector<Node*>& bars) {
    Node* content = build.node("draw-seq", "hdr content");
    Node* colour = build.node("rgb", "hdr backdrop");
    build.setFloat(colour, RgbNodeSlots::red, 0.03f);
    build.setFloat(colour, RgbNodeSlots::green, 0.03f);
    build.setFloat(colour, RgbNodeSlots::blue, 0.06f);
    Node* clear = build.node("clear", "hdr clear");
    build.connect(clear, OldClearNodeSlots::colorInput, colour);
    build.connect(content, SeqNodeSlots::sequence, clear);
    const float hues[barCount] = {0.08f, 0.5f, 0.85f};
    for (int k = 0; k < barCount; ++k) {
        Node* bar = build.node("progress.simple", "bright bar " + std::to_string(k + 1));
        build.setVector(bar, SimpleProgressNodeSlots::halfSize, {1.2f, 0.05f});
        build.setFloat(bar, SimpleProgressNodeSlots::inset, 0);
        build.setVector(bar, SimpleProgressNodeSlots::centre,
                        {0, 0.5f - 0.5f * static_cast<float>(k)});
        build.setHsv(bar, SimpleProgressNodeSlots::outline, {hues[k], 0.3f, 1});
        build.setHsv(bar, SimpleProgressNodeSlots::fill, {hues[k], 0.3f, 1});
        build.connect(content, SeqNodeSlots::sequence, bar);
        bars.push_back(bar);
    }
    Node* target = build.node("fbo", "hdr bars");
    build.setStaticBool(target, FboNodeSlots::square, false);
    build.setStaticBool(target, FboNodeSlots::powerOfTwo, false);
    build.setStaticInt(target, FboNodeSlots::width, 1280);
    build.setStaticInt(target, FboNodeSlots::height, 720);
    build.setStaticInt(target, FboNodeSlots::samples, 0);
    build.connect(target, FboNodeSlots::draw, content);
    return target;
}

// A warm tint with the shadows lifted towards blue, baked into a colour cube.
Node* gradeCube(ProjectBuilder& build) {
    Node* tint = build.node("colorfn.mul.4", "warm tint");
    build.setVector(tint, ColorVectorOpNodeSlots::operand, {1.0f, 0.85f, 0.6f, 1.0f});
    Node* lift = build.node("colorfn.add.4", "blue shadows");
    build.setVector(lift, ColorVectorOpNodeSlots::operand, {0.0f, 0.02f, 0.08f, 0.0f});
    build.connectSink(lift, ColorVectorOpNodeSlots::input, 0, tint);
    Node* cube = build.node("colorfn.map.3", "grade cube");
    build.connect(cube, ColorMap3dNodeSlots::function, lift);
    return cube;
}

} // namespace

void placeHdrScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                   std::uint64_t length) {
    std::vector<Node*> bars;
    Node* grade = build.node("post.colormap.3", "colour grade");
    build.connect(grade, ColorMapNodeSlots::image, capturedBars(build, bars));
    build.connect(grade, ColorMapNodeSlots::maps, gradeCube(build));
    Node* graded = build.node("fbo.full", "graded");
    build.setStaticInt(graded, FboFullNodeSlots::samples, 0);
    build.connect(graded, FboFullNodeSlots::draw, grade);
    Node* bloom = build.node("hdr.4.2", "bloom");
    build.setFloat(bloom, HdrNodeSlots::threshold, 0.6f);
    build.connect(bloom, HdrNodeSlots::image, graded);

    Node* pass = build.node("draw-seq", "hdr");
    build.connect(pass, SeqNodeSlots::sequence, bloom);
    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "hdr: captured bars graded through a baked colour cube, then bloomed, their "
                  "glow spreading as the exposure rises");
    build.connect(pass, SeqNodeSlots::sequence, note);
    Kyed::EffectGroup* effect = build.effect("hdr", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);

    const Span span{start, length};
    const std::uint64_t last = start + length - 1;
    build.animate(placed, grade, ColorMapNodeSlots::opacity, span, Curve::Linear,
                  {{start, {0}}, {start + 2 * length / 3, {1}}});
    build.animate(placed, bloom, HdrNodeSlots::exposure, span, Curve::Smooth,
                  {{start, {1.5f}}, {last, {4}}});
    for (int k = 0; k < barCount; ++k)
        build.animate(placed, bars[k], SimpleProgressNodeSlots::fraction, span, Curve::Linear,
                      {{start, {fillFrom[k]}}, {last, {fillTo[k]}}});
}

} // namespace SampleProduction
