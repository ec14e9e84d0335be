// The knot: a "clear" of colour and depth in an "rgb" backdrop colour, then "sg-perspex" looking
// through two "matrix.apply" nodes (the camera 4.5 units back, "matrix.xlate", and the knot
// turning a quarter round the vertical axis over the scene, "matrix.rotate.y") at the "knot"
// tube, a trefoil. The tube's sequence holds a plasma ("perlin.plasma.2d") and a turbulence
// ("perlin.turb.2d"), both made once after loading; its sequence position reaches the next whole
// number on every beat, so the surface cross-fades from one texture to the other and lands on
// each on the beat, the plasma mirrored. The pulse runs along the tube over the scene. Over it
// all, drawn last, a fan of plasma blades spins (fan_layer.cpp).

#include "tools/make_sample/knot_scene.h"

#include "tools/make_sample/fan_layer.h"
#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/turning_view.h"

#include "effect/nodes/color/old_clear_node.h"
#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/flow/matrix_apply_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/rotation_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/generators/knot_node.h"
#include "effect/nodes/generators/perlin_texture_nodes.h"

#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

void placeKnotScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                    std::uint64_t length, std::uint64_t beatMs) {
    Node* pass = build.node("draw-seq", "knot");
    Node* backdrop = build.node("rgb", "knot backdrop");
    build.setFloat(backdrop, RgbNodeSlots::red, 0.06f);
    build.setFloat(backdrop, RgbNodeSlots::green, 0.03f);
    build.setFloat(backdrop, RgbNodeSlots::blue, 0.1f);
    // Colour and depth: the tube is drawn with the depth test.
    Node* clear = build.node("clear", "knot clear");
    build.connect(clear, OldClearNodeSlots::colorInput, backdrop);
    build.connect(pass, SeqNodeSlots::sequence, clear);

    const TurningView camera = turningView(build, "knot", 50, 4.5f);
    build.connect(pass, SeqNodeSlots::sequence, camera.view);

    Node* tube = build.node("knot", "knot tube");
    build.setStaticBool(tube, KnotNodeSlots::mirrorFirst, true);
    // A trefoil (twice round the axis, three times through the hole), slimmer than the defaults.
    build.setFloat(tube, KnotNodeSlots::windingP, 2);
    build.setFloat(tube, KnotNodeSlots::tubeRadius, 0.8f);
    build.setFloat(tube, KnotNodeSlots::pulseAmplitude, 0.35f);
    Node* plasma = build.node("perlin.plasma.2d", "knot plasma");
    build.setStaticBool(plasma, PerlinOctaveNodeSlots::persistent, true);
    Node* turbulence = build.node("perlin.turb.2d", "knot turbulence");
    build.setStaticBool(turbulence, PerlinOctaveNodeSlots::persistent, true);
    build.connect(tube, KnotNodeSlots::textures, plasma);
    build.connect(tube, KnotNodeSlots::textures, turbulence);
    build.connect(camera.inner, MatrixApplyNodeSlots::scene, tube);

    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "knot: a tube along a knot in perspective, pulsing along its length and "
                  "cross-fading between a plasma and a turbulence on the beat");
    build.connect(pass, SeqNodeSlots::sequence, note);

    Kyed::EffectGroup* effect = build.effect("knot", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);
    const Span span{start, length};
    const std::uint64_t last = start + length - 1;
    build.animate(placed, camera.turning, AxisRotateOpNodeSlots::angle, span, Curve::Smooth,
                  {{start, {0}}, {last, {90}}});
    build.animate(placed, tube, KnotNodeSlots::pulsePhase, span, Curve::Linear,
                  {{start, {0}}, {last, {-24}}});
    std::vector<Key> positions;
    for (std::uint64_t t = start, beat = 0; t < start + length; t += beatMs, ++beat)
        positions.push_back({t, {static_cast<float>(beat)}});
    positions.push_back({last, {static_cast<float>(length / beatMs)}});
    build.animate(placed, tube, KnotNodeSlots::sequencePosition, span, Curve::Smooth, positions);
    spinningPlasmaFan(build, placed, pass, start, length);
}

} // namespace SampleProduction
