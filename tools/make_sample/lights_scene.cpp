// The lights: a "clear" of colour and depth, then a turning view ("sg-perspex" through a camera
// 3.6 units back looking down from 35 degrees, turning 60 degrees about the vertical axis over the
// scene) of the hex field of the hex field scene stood upright ("matrix.apply" of a
// "matrix.rotate.x"), its noise drifting slowly. A faint blue "lt.ambient" keeps the field in the
// dark; an "lt.spot.shadow" (a cone of 22 degrees from 1.8 units above the field's middle, with a
// depth map of 256 texels) sweeps over it, leaning to one side at the start, to the other at the
// second chord and back at the end, amber on the first chord and cyan on the second. Inside the
// spot two lights with variance maps (soft shadows from blurred float maps, read without
// anisotropic filtering) join it: an "lt.pt.variance" hovering in the air 0.8 units up beside the
// field's right edge (a rose light with a cube map of 64 texels a face), and inside that an
// "lt.spot.variance" over the field's front left (a violet cone of 16 degrees from 1.2 units up,
// with a map of 128 texels blurred over one tap). Inside them an "sg-seq" draws the field; a
// "ray.proj2" that fills the first spot's cone with shafts of light (16 slices from 0.1 to 2.2
// units along the beam, about where the beam meets the field, fading linearly to nothing there,
// cut off where the columns shadow them); a second one over the last light candidate, the
// variance spot (12 slices); a "ray.pt2" glowing as a sphere round the point light (12 slices of
// discs fading linearly from the centre), which swells on every beat and shrinks back before the
// next; then an "lt.off" over a third "ray.proj2", which finds no light there and stays dark.
// The scene keeps within a frame budget on a software renderer (30 frames a second at 1280x720 on
// eight cores) by what it asks of the fragments: every slice is a fragment pass over the beam's
// part of the frame that looks the light's map up at each fragment, so the slices are few and
// the beams end about where they meet the field (a ray node shares its intensity among its
// slices: fewer slices draw as bright); the maps are no larger than their shadows need, and the
// variance maps are read with plain filtering.

#include "tools/make_sample/lights_scene.h"

#include "tools/make_sample/hexfield_scene.h"
#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/rgb_clear.h"
#include "tools/make_sample/turning_view.h"

#include "effect/core/streams/scene_filter_node.h"
#include "effect/nodes/flow/matrix_apply_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/rotation_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/generators/perlin_anim_nodes.h"
#include "effect/nodes/light/light_ray_nodes.h"
#include "effect/nodes/light/plain_light_nodes.h"
#include "effect/nodes/light/shadow_map_light_nodes.h"
#include "effect/nodes/light/variance_light_nodes.h"
#include "effect/nodes/light/variance_point_light_node.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

// The spot's place above the field's middle, and how far its beam leans out at the ends of the
// sweep (x) and on the way there (y), against 1 down.
constexpr float spotHeight = 1.8f;
constexpr float sweepLean = 0.3f;
constexpr float sweepDepth = 0.2f;

// The spot's colour (hue, saturation, value) on each chord of the scene: amber, then cyan.
constexpr float chordColours[2][3] = {{0.09f, 0.55f, 1}, {0.52f, 0.55f, 1}};

// The glowing light's place and colour, and its sphere's radius and intensity on the beat and
// just before the next one.
const std::vector<float> glowPlace = {1.3f, -0.2f, 0.8f};
const std::vector<float> glowColour = {0.95f, 0.45f, 1};
constexpr float glowRadius[2] = {0.4f, 0.26f};
constexpr float glowIntensity[2] = {1.6f, 0.7f};

// The soft spot's place and beam, and its colour.
const std::vector<float> softSpotPlace = {-0.8f, -0.5f, 1.2f};
const std::vector<float> softSpotBeam = {0.15f, 0.1f, -1};
const std::vector<float> softSpotColour = {0.78f, 0.5f, 1};

// How many slices the shafts of the shadow-casting spot and of the variance spot, and the point
// light's glowing sphere, are drawn with.
constexpr std::int32_t spotSlices = 16;
constexpr std::int32_t softSpotSlices = 12;
constexpr std::int32_t glowSlices = 12;

// The falloff of both ray nodes that fades linearly (along the beam of a "ray.proj2", from the
// centre of a "ray.pt2").
constexpr std::int32_t rayFalloffLinear = 1;

// A "ray.proj2" over the light candidate of the index: the slices of shafts from 0.1 to 2.2
// units along the beam, fading linearly to nothing at its end, shadowed by the light's map.
Node* rays(ProjectBuilder& build, const std::string& name, std::int32_t slices,
           std::int32_t lightIndex = 0) {
    Node* made = build.node("ray.proj2", name);
    build.setStaticInt(made, SpotProjectorRayNodeSlots::lightIndex, lightIndex);
    build.setStaticInt(made, SpotProjectorRayNodeSlots::slices, slices);
    build.setStaticInt(made, SpotProjectorRayNodeSlots::falloff, rayFalloffLinear);
    build.setBool(made, SpotProjectorRayNodeSlots::shadowed, true);
    build.setFloat(made, SpotProjectorRayNodeSlots::intensity, 0.36f);
    build.setFloat(made, SpotProjectorRayNodeSlots::nearDistance, 0.1f);
    build.setFloat(made, SpotProjectorRayNodeSlots::farDistance, 2.2f);
    return made;
}

// Float properties of a node, by slot.
void setFloats(ProjectBuilder& build, Node* node,
               std::initializer_list<std::pair<std::uint32_t, float>> values) {
    for (const auto& [slot, value] : values)
        build.setFloat(node, slot, value);
}

// The variance point light, its scene input left for the caller.
Node* glowLight(ProjectBuilder& build) {
    using Slots = VariancePointLightNodeSlots;
    Node* made = build.node("lt.pt.variance", "lights glow");
    build.setStaticInt(made, Slots::mapSize, 64);
    build.setStaticFloat(made, Slots::anisotropy, 1);
    build.setHsv(made, Slots::color, glowColour);
    build.setVector(made, Slots::position, glowPlace);
    setFloats(build, made,
              {{Slots::energy, 0.5f},
               {Slots::quadraticAttenuation, 4},
               {Slots::nearPlane, 0.05f},
               {Slots::farPlane, 4}});
    return made;
}

// The variance spot light, its scene input left for the caller.
Node* softSpot(ProjectBuilder& build) {
    using Slots = VarianceSpotLightNodeSlots;
    Node* made = build.node("lt.spot.variance", "lights soft spot");
    build.setStaticInt(made, Slots::mapSize, 128);
    build.setStaticFloat(made, Slots::anisotropy, 1);
    build.setHsv(made, Slots::color, softSpotColour);
    build.setVector(made, Slots::position, softSpotPlace);
    build.setVector(made, Slots::direction, softSpotBeam);
    setFloats(build, made,
              {{Slots::cutoffAngle, 16},
               {Slots::spotExponent, 2},
               {Slots::energy, 1.2f},
               {Slots::nearPlane, 0.1f},
               {Slots::farPlane, 6},
               {Slots::blurRadius, 1}});
    return made;
}

// The glowing sphere around the variance point light: slices of discs, fading linearly from the
// centre.
Node* glowSphere(ProjectBuilder& build) {
    Node* made = build.node("ray.pt2", "lights glow sphere");
    build.setStaticInt(made, VariancePointRayNodeSlots::falloff, rayFalloffLinear);
    build.setInt(made, VariancePointRayNodeSlots::slices, glowSlices);
    build.setFloat(made, VariancePointRayNodeSlots::radius, glowRadius[0]);
    build.setFloat(made, VariancePointRayNodeSlots::intensity, glowIntensity[0]);
    return made;
}

} // namespace

void placeLightsScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                      std::uint64_t length, std::uint64_t beatMs, std::uint64_t chordMs) {
    Node* pass = build.node("draw-seq", "lights");
    build.connect(pass, SeqNodeSlots::sequence,
                  rgbClear(build, "lights clear", {0.02f, 0.02f, 0.04f}));

    const TurningView camera = turningView(build, "lights", 45, 3.6f, 35);
    build.connect(pass, SeqNodeSlots::sequence, camera.view);
    // The field lies in its x-y plane, its columns rising along z: stood upright.
    Node* upright = standUpright(build, camera, "lights");

    Node* ambient = build.node("lt.ambient", "lights ambient");
    build.setHsv(ambient, AmbientLightNodeSlots::color, {0.66f, 0.5f, 1});
    build.setFloat(ambient, AmbientLightNodeSlots::intensity, 0.12f);
    build.connect(upright, MatrixApplyNodeSlots::scene, ambient);
    Node* spot = build.node("lt.spot.shadow", "lights spot");
    build.setStaticInt(spot, ShadowMapSpotLightNodeSlots::mapSize, 256);
    build.setStaticFloat(spot, ShadowMapSpotLightNodeSlots::polygonOffsetFactor, 2.5f);
    build.setVector(spot, ShadowMapSpotLightNodeSlots::position, {0, 0, spotHeight});
    build.setFloat(spot, ShadowMapSpotLightNodeSlots::cutoffAngle, 22);
    build.setFloat(spot, ShadowMapSpotLightNodeSlots::spotExponent, 2);
    build.setFloat(spot, ShadowMapSpotLightNodeSlots::energy, 1.4f);
    build.setFloat(spot, ShadowMapSpotLightNodeSlots::nearPlane, 0.1f);
    build.setFloat(spot, ShadowMapSpotLightNodeSlots::farPlane, 6);
    build.connect(ambient, SceneFilterNodeSlots::scene, spot);
    Node* glow = glowLight(build);
    build.connect(spot, SceneFilterNodeSlots::scene, glow);
    Node* soft = softSpot(build);
    build.connect(glow, SceneFilterNodeSlots::scene, soft);
    Node* objects = build.node("sg-seq", "lights objects");
    build.connect(soft, SceneFilterNodeSlots::scene, objects);

    const PlasmaHexField field = plasmaHexField(build, "lights");
    build.connect(objects, SeqNodeSlots::sequence, field.field);
    build.connect(objects, SeqNodeSlots::sequence, rays(build, "lights rays", spotSlices));
    build.connect(objects, SeqNodeSlots::sequence,
                  rays(build, "lights soft rays", softSpotSlices, -1));
    Node* sphere = glowSphere(build);
    build.connect(objects, SeqNodeSlots::sequence, sphere);
    Node* dark = build.node("lt.off", "lights dark");
    build.connect(dark, SceneFilterNodeSlots::scene, rays(build, "lights dark rays", spotSlices));
    build.connect(objects, SeqNodeSlots::sequence, dark);

    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "lights: a shadow-casting spot sweeping over the hex field, its colour "
                  "changing with the chords and its cone filled with light rays; a variance "
                  "point light glowing as a sphere that swells on the beat, and a variance spot "
                  "with rays of its own; rays with the lights switched off stay dark");
    build.connect(pass, SeqNodeSlots::sequence, note);

    Kyed::EffectGroup* effect = build.effect("lights", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);
    const Span span{start, length};
    const std::uint64_t last = start + length - 1;
    const std::uint64_t secondChord = start + chordMs;
    build.animate(placed, camera.turning, AxisRotateOpNodeSlots::angle, span, Curve::Smooth,
                  {{start, {-30}}, {last, {30}}});
    build.animate(placed, field.heights, PerlinNoiseAnimNodeSlots::phase, span, Curve::Linear,
                  {{start, {0}}, {last, {12}}});
    build.animate(placed, spot, ShadowMapSpotLightNodeSlots::direction, span, Curve::Smooth,
                  {{start, {-sweepLean, -sweepDepth, -1}},
                   {secondChord, {sweepLean, sweepDepth, -1}},
                   {last, {-sweepLean, sweepDepth, -1}}});
    build.animate(placed, spot, ShadowMapSpotLightNodeSlots::color, span, Curve::Hold,
                  {{start, {chordColours[0][0], chordColours[0][1], chordColours[0][2]}},
                   {secondChord, {chordColours[1][0], chordColours[1][1], chordColours[1][2]}}});
    // The sphere swells on every beat and shrinks back just before the next.
    std::vector<Key> radii, intensities;
    for (std::uint64_t beat = start; beat + beatMs <= start + length; beat += beatMs) {
        const std::uint64_t before = beat + beatMs - 1;
        radii.push_back({beat, {glowRadius[0]}});
        radii.push_back({before, {glowRadius[1]}});
        intensities.push_back({beat, {glowIntensity[0]}});
        intensities.push_back({before, {glowIntensity[1]}});
    }
    build.animate(placed, sphere, VariancePointRayNodeSlots::radius, span, Curve::Smooth, radii);
    build.animate(placed, sphere, VariancePointRayNodeSlots::intensity, span, Curve::Smooth,
                  intensities);
}

} // namespace SampleProduction
