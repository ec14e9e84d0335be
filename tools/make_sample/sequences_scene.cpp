// The sequences: a black clear, then a "switch" whose index is 0 for the first half of the scene
// and 1 for the second. Choice 0 is a "tex.seq.blend" over the four images, its position rising
// from 0 to 1 over four seconds, so that each image shows on its second and fades into the next
// in between; choice 1 a "theora.blend" over the clip, its position rising from 0 to 1 over two
// seconds from the switch on.

#include "tools/make_sample/sequences_scene.h"

#include "tools/make_sample/project_builder.h"

#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/switch_nodes.h"
#include "effect/nodes/texture/texture_sequence_nodes.h"
#include "effect/nodes/texture/theora_nodes.h"

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

constexpr std::uint64_t sequenceMs = 4000; // one pass over the four images
constexpr std::uint64_t clipMs = 2000;     // one pass over the clip's eight frames

} // namespace

void placeSequencesScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                         std::uint64_t length) {
    const std::uint64_t half = start + length / 2;
    Node* pass = build.node("draw-seq", "sequences");
    build.connect(pass, SeqNodeSlots::sequence, build.node("rgb", "sequences black"));
    Node* choice = build.node("switch", "images then clip");
    Node* images = build.node("tex.seq.blend", "glowing images");
    build.setFile(images, SequenceNodeSlots::firstFrameFile, sequenceFirstFile);
    build.setFile(images, SequenceNodeSlots::lastFrameFile, sequenceLastFile);
    build.connect(choice, SwitchNodeSlots::choices, images);
    Node* clip = build.node("theora.blend", "clip");
    build.setFile(clip, TheoraNodeSlots::videoFile, sequenceClipFile);
    build.connect(choice, SwitchNodeSlots::choices, clip);
    build.connect(pass, SeqNodeSlots::sequence, choice);
    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "sequences: four images cross-faded one into the next, then a Theora clip, "
                  "both made by the build");
    build.connect(pass, SeqNodeSlots::sequence, note);
    Kyed::EffectGroup* effect = build.effect("sequences", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);
    const Span span{start, length};

    build.animateInt(placed, choice, SwitchNodeSlots::index, span, {{start, 0}, {half, 1}});
    build.animate(placed, images, SequenceNodeSlots::framePosition, span, Curve::Linear,
                  {{start, {0}}, {start + sequenceMs, {1}}});
    build.animate(placed, clip, TheoraNodeSlots::framePosition, span, Curve::Linear,
                  {{half, {0}}, {half + clipMs, {1}}});
}

} // namespace SampleProduction
