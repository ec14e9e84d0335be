// The targets: "window target" ("fbo.full", 4 samples) renders "window content": an old clear of
// an "rgb" teal, "window bar" (a "progress.simple" near the top of the frame) and "square target"
// drawn as its preview. "square target" ("fbo", 256 x 256, no multisampling) renders "square
// content": an old clear of an "rgb" amber and "square bar" low in the square. The scene's pass
// draws the window target's preview, which fills the frame.

#include "tools/make_sample/targets_scene.h"

#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/rgb_clear.h"

#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "effect/nodes/texture/fbo_nodes.h"

#include <string>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

Node* bar(ProjectBuilder& build, const std::string& name, std::vector<float> centre,
          std::vector<float> halfSize, float hue) {
    Node* made = build.node("progress.simple", name);
    build.setVector(made, SimpleProgressNodeSlots::halfSize, halfSize);
    build.setFloat(made, SimpleProgressNodeSlots::inset, 0.3f);
    build.setVector(made, SimpleProgressNodeSlots::centre, centre);
    build.setHsv(made, SimpleProgressNodeSlots::outline, {0, 0, 0.9f});
    build.setHsv(made, SimpleProgressNodeSlots::fill, {hue, 0.6f, 0.95f});
    return made;
}

} // namespace

void placeTargetsScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                       std::uint64_t length) {
    Node* squareContent = build.node("draw-seq", "square content");
    build.connect(squareContent, SeqNodeSlots::sequence,
                  rgbClear(build, "square clear", {0.8f, 0.45f, 0.08f}));
    Node* squareBar = bar(build, "square bar", {0, -0.5f}, {0.8f, 0.1f}, 0.6f);
    build.connect(squareContent, SeqNodeSlots::sequence, squareBar);
    Node* square = build.node("fbo", "square target");
    build.setStaticInt(square, FboNodeSlots::width, 256);
    build.setStaticInt(square, FboNodeSlots::samples, 0);
    build.connect(square, FboNodeSlots::draw, squareContent);

    Node* windowContent = build.node("draw-seq", "window content");
    build.connect(windowContent, SeqNodeSlots::sequence,
                  rgbClear(build, "window clear", {0.03f, 0.25f, 0.3f}));
    Node* windowBar = bar(build, "window bar", {0, 0.8f}, {1.6f, 0.05f}, 0.1f);
    build.connect(windowContent, SeqNodeSlots::sequence, windowBar);
    build.connect(windowContent, SeqNodeSlots::sequence, square); // its preview
    Node* window = build.node("fbo.full", "window target");
    build.setStaticInt(window, FboFullNodeSlots::samples, 4);
    build.connect(window, FboFullNodeSlots::draw, windowContent);

    Node* pass = build.node("draw-seq", "targets");
    build.connect(pass, SeqNodeSlots::sequence, window); // its preview fills the frame
    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "targets: a multisampled frame-sized target shows its content, in which a "
                  "square target shows its own; their bars run against each other");
    build.connect(pass, SeqNodeSlots::sequence, note);
    Kyed::EffectGroup* effect = build.effect("targets", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);

    const Span span{start, length};
    const std::uint64_t last = start + length - 1;
    build.animate(placed, squareBar, SimpleProgressNodeSlots::fraction, span, Curve::Linear,
                  {{start, {0}}, {last, {1}}});
    build.animate(placed, windowBar, SimpleProgressNodeSlots::fraction, span, Curve::Linear,
                  {{start, {1}}, {last, {0}}});
}

} // namespace SampleProduction
