// The noise scene: an "rgb" backdrop drawn as a pass, then a "switch" over four previews, one per
// second: the animated noise ("perlin.noise.2d.anim", 128 texels, cells of 16), the plasma
// ("perlin.plasma.2d", made once after loading and kept), the animated noise again, the
// turbulence ("perlin.turb.2d"), the 3D noise ("perlin.noise.3d", on six spheres) and the
// animated noise once more. The animated noise's phase moves half a lattice cell on every beat,
// easing into each beat, so the pattern flows with the music.

#include "tools/make_sample/noise_scene.h"

#include "tools/make_sample/project_builder.h"

#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/switch_nodes.h"
#include "effect/nodes/generators/perlin_anim_nodes.h"
#include "effect/nodes/generators/perlin_texture_nodes.h"

#include <array>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

constexpr std::uint64_t previewMs = 1000;
// The animated noise's lattice cell is 16 texels; the phase moves half a cell per beat.
constexpr float phasePerBeat = 8.0f;

// The choices of the switch, in input order.
enum Preview : std::int32_t { animated, plasma, turbulence, cube };
// The preview of each second of the scene.
constexpr std::array<Preview, 6> schedule = {animated,   plasma, animated,
                                             turbulence, cube,   animated};

} // namespace

void placeNoiseScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                     std::uint64_t length, std::uint64_t beatMs) {
    Node* pass = build.node("draw-seq", "noise");
    Node* backdrop = build.node("rgb", "noise backdrop");
    build.setFloat(backdrop, RgbNodeSlots::red, 0.02f);
    build.setFloat(backdrop, RgbNodeSlots::green, 0.03f);
    build.setFloat(backdrop, RgbNodeSlots::blue, 0.08f);
    build.connect(pass, SeqNodeSlots::sequence, backdrop);

    Node* flowing = build.node("perlin.noise.2d.anim", "flowing noise");
    build.setStaticInt(flowing, PerlinNoiseAnimNodeSlots::textureSize, 128);
    build.setStaticInt(flowing, PerlinNoiseAnimNodeSlots::levels, 4);
    Node* clouds = build.node("perlin.plasma.2d", "plasma clouds");
    build.setStaticBool(clouds, PerlinOctaveNodeSlots::persistent, true);
    Node* veins = build.node("perlin.turb.2d", "turbulent veins");
    Node* volume = build.node("perlin.noise.3d", "noise volume");
    Node* shown = build.node("switch", "noise preview");
    for (Node* preview : {flowing, clouds, veins, volume})
        build.connect(shown, SwitchNodeSlots::choices, preview);
    build.connect(pass, SeqNodeSlots::sequence, shown);

    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "noise: previews of an animated noise flowing with the beat, a plasma, a "
                  "turbulence and a 3D noise, one per second");
    build.connect(pass, SeqNodeSlots::sequence, note);
    Kyed::EffectGroup* effect = build.effect("noise", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);
    const Span span{start, length};

    std::vector<std::pair<std::uint64_t, std::int32_t>> choices;
    for (std::size_t k = 0; k < schedule.size(); ++k)
        choices.push_back({start + k * previewMs, schedule[k]});
    build.animateInt(placed, shown, SwitchNodeSlots::index, span, choices);

    std::vector<Key> phases;
    for (std::uint64_t t = start, beat = 0; t < start + length; t += beatMs, ++beat)
        phases.push_back({t, {phasePerBeat * static_cast<float>(beat)}});
    phases.push_back({start + length - 1, {phasePerBeat * static_cast<float>(length / beatMs)}});
    build.animate(placed, flowing, PerlinNoiseAnimNodeSlots::phase, span, Curve::Smooth, phases);
}

} // namespace SampleProduction
