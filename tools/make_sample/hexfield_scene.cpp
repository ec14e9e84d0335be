// The hex field: a "clear" of colour and depth, then "sg-perspex" looking through a camera three
// units back ("matrix.apply" of a "matrix.xlate") and tilted 55 degrees about x ("matrix.apply" of
// a "matrix.rotate.x"), so that the field's far rows rise towards the top of the frame. Inside the
// camera the lights wrap the scene's objects, each a scene filter of the next: "lt.ambient" (a
// faint blue), "lt.dir" (a warm light from the front left) and "lt.spot.shadow" (a pale cyan cone
// of 40 degrees shining straight down from 2.2 units above the field, with a depth map of 512
// texels), then an "sg-seq" of the objects. The objects are the "hexfield", a large hexagon of 32
// columns across in a thin frame, coloured by a plasma ("perlin.plasma.2d" of 64 texels drawn by
// "post.colormap.1" through a "colorfn.map.1" of a "colorfn.gradient.4" from deep blue through
// magenta and orange to pale yellow, into an "fbo" of 64 x 64), raised up to 0.45 units by a
// "perlin.noise.2d.anim" whose phase swings out and back over every bar, so that each bar starts
// on the same heights; and the occluder, a small plasma-textured trefoil "knot" shrunk by a
// "matrix.scale" and carried 0.9 units above the field from left to right over the scene by a
// "matrix.apply" of an animated "matrix.xlate", its shadow sweeping over the columns.

#include "tools/make_sample/hexfield_scene.h"

#include "tools/make_sample/music_timing.h"
#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/rgb_clear.h"
#include "tools/make_sample/turning_view.h"

#include "effect/core/properties/enum_property.h"
#include "effect/core/streams/scene_filter_node.h"
#include "effect/nodes/color/color_ramp_node.h"
#include "effect/nodes/flow/matrix_apply_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/rotation_nodes.h"
#include "effect/nodes/flow/scale_translate_nodes.h"
#include "effect/nodes/flow/scene_projection_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/generators/hex_field_node.h"
#include "effect/nodes/generators/knot_node.h"
#include "effect/nodes/generators/perlin_anim_nodes.h"
#include "effect/nodes/generators/perlin_texture_nodes.h"
#include "effect/nodes/light/plain_light_nodes.h"
#include "effect/nodes/light/shadow_map_light_nodes.h"
#include "effect/nodes/post/color_map_post_nodes.h"
#include "effect/nodes/texture/color_map_nodes.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "gfx/binding/gl_api.h"

#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

// The plasma's colours: hue, saturation, value and place on the ramp.
constexpr float plasmaRamp[4][4] = {
    {0.64f, 0.85f, 0.55f, 0}, {0.86f, 0.7f, 0.9f, 0.35f}, {0.06f, 0.85f, 1, 0.7f}, {0.15f, 0.45f, 1, 1}};
constexpr std::int32_t colourSide = 64;

// The colour image: the plasma drawn through the ramp into a target of its own size.
Node* plasmaColours(ProjectBuilder& build, const std::string& scene) {
    Node* plasma = build.node("perlin.plasma.2d", scene + " plasma");
    build.setStaticInt(plasma, PerlinOctaveNodeSlots::textureSize, colourSide);
    build.setStaticBool(plasma, PerlinOctaveNodeSlots::persistent, true);
    Node* gradient = build.node("colorfn.gradient.4", scene + " plasma colours");
    for (std::uint32_t i = 0; i < 4; ++i)
        build.setHsv(gradient, i,
                     {plasmaRamp[i][0], plasmaRamp[i][1], plasmaRamp[i][2], plasmaRamp[i][3]});
    Node* ramp = build.node("colorfn.map.1", scene + " plasma ramp");
    build.connect(ramp, ColorMap1dNodeSlots::function, gradient);
    static_cast<EnumProp&>(*ramp->staticProp(ColorMap1dNodeSlots::wrap)).setValue(GL_CLAMP_TO_EDGE);
    Node* mapped = build.node("post.colormap.1", scene + " plasma mapped");
    build.connect(mapped, ColorMapNodeSlots::image, plasma);
    build.connect(mapped, ColorMapNodeSlots::maps, ramp);
    Node* target = build.node("fbo", scene + " colours");
    build.setStaticInt(target, FboNodeSlots::width, colourSide);
    build.setStaticInt(target, FboNodeSlots::height, colourSide);
    build.setStaticInt(target, FboNodeSlots::samples, 0);
    // The picture covers the target: no depth or stencil buffer is needed.
    build.setStaticBool(target, FboNodeSlots::depthBuffer, false);
    build.setStaticBool(target, FboNodeSlots::stencilBuffer, false);
    build.connect(target, FboNodeSlots::draw, mapped);
    return target;
}

} // namespace

PlasmaHexField plasmaHexField(ProjectBuilder& build, const std::string& scene) {
    Node* field = build.node("hexfield", scene + " field");
    build.setStaticInt(field, HexFieldNodeSlots::layout, HexField::LargeHexagon);
    build.setStaticFloat(field, HexFieldNodeSlots::frameWidth, 0.03f);
    build.setFloat(field, HexFieldNodeSlots::emission, 0.04f);
    build.setFloat(field, HexFieldNodeSlots::specular, 0.5f);
    build.setFloat(field, HexFieldNodeSlots::shininess, 24);
    build.setFloat(field, HexFieldNodeSlots::columnHeight, 0.45f);
    build.connectSink(field, HexFieldNodeSlots::images, 0, plasmaColours(build, scene));
    Node* heights = build.node("perlin.noise.2d.anim", scene + " heights");
    build.setStaticInt(heights, PerlinNoiseAnimNodeSlots::textureSize, 32);
    build.setStaticInt(heights, PerlinNoiseAnimNodeSlots::levels, 3);
    build.connectSink(field, HexFieldNodeSlots::images, 1, heights);
    return {field, heights};
}

namespace {

// The noise's phase at each beat of a bar, in texels.
constexpr float barPhases[beatsPerBar] = {0, 5, 10, 5};

// A "matrix.apply" of the operation, its scene input left for the caller.
Node* applied(ProjectBuilder& build, const std::string& name, Node* operation) {
    Node* apply = build.node("matrix.apply", name);
    build.connect(apply, MatrixApplyNodeSlots::matrix, operation);
    return apply;
}

// The occluder's path: across the field at this height and depth, from this far left to as far
// right; and its size, of a knot about three units across.
constexpr float occluderHeight = 0.9f;
constexpr float occluderDepth = -0.2f;
constexpr float occluderReach = 0.9f;
constexpr float occluderScale = 0.12f;

// The occluder: the knot, shrunk and textured, under its placement, whose offset the caller
// animates.
struct Occluder {
    Node* placed;
    Node* place;
};

Occluder occluder(ProjectBuilder& build) {
    Node* place = build.node("matrix.xlate", "hexfield occluder place");
    Node* placed = applied(build, "hexfield occluder placed", place);
    Node* shrink = build.node("matrix.scale", "hexfield occluder size");
    build.setVector(shrink, ScaleTranslateOpNodeSlots::amount,
                    {occluderScale, occluderScale, occluderScale});
    Node* shrunk = applied(build, "hexfield occluder shrunk", shrink);
    build.connect(placed, MatrixApplyNodeSlots::scene, shrunk);
    Node* knot = build.node("knot", "hexfield occluder");
    build.setFloat(knot, KnotNodeSlots::windingP, 2);
    build.setFloat(knot, KnotNodeSlots::tubeRadius, 0.8f);
    build.setFloat(knot, KnotNodeSlots::sectionRadius, 0.3f);
    build.setFloat(knot, KnotNodeSlots::pulseAmplitude, 0.2f);
    Node* skin = build.node("perlin.plasma.2d", "hexfield occluder skin");
    build.setStaticInt(skin, PerlinOctaveNodeSlots::textureSize, 32);
    build.setStaticBool(skin, PerlinOctaveNodeSlots::persistent, true);
    build.connect(knot, KnotNodeSlots::textures, skin);
    build.connect(shrunk, MatrixApplyNodeSlots::scene, knot);
    return {placed, place};
}

} // namespace

void placeHexFieldScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                        std::uint64_t length, std::uint64_t beatMs) {
    Node* pass = build.node("draw-seq", "hexfield");
    build.connect(pass, SeqNodeSlots::sequence,
                  rgbClear(build, "hexfield clear", {0.03f, 0.02f, 0.06f}));

    Node* view = perspectiveView(build, "hexfield", 45);
    build.connect(pass, SeqNodeSlots::sequence, view);
    Node* back = build.node("matrix.xlate", "hexfield camera back");
    build.setVector(back, ScaleTranslateOpNodeSlots::amount, {0, 0, -3});
    Node* camera = applied(build, "hexfield camera", back);
    build.connect(view, SgProjectionNodeSlots::scene, camera);
    Node* tilt = build.node("matrix.rotate.x", "hexfield camera tilt");
    build.setFloat(tilt, AxisRotateOpNodeSlots::angle, -55);
    Node* tilted = applied(build, "hexfield tilted", tilt);
    build.connect(camera, MatrixApplyNodeSlots::scene, tilted);

    Node* ambient = build.node("lt.ambient", "hexfield ambient");
    build.setHsv(ambient, AmbientLightNodeSlots::color, {0.62f, 0.35f, 1});
    build.setFloat(ambient, AmbientLightNodeSlots::intensity, 0.2f);
    build.connect(tilted, MatrixApplyNodeSlots::scene, ambient);
    Node* sun = build.node("lt.dir", "hexfield sun");
    build.setHsv(sun, DirectionalLightNodeSlots::color, {0.08f, 0.3f, 1});
    build.setVector(sun, DirectionalLightNodeSlots::direction, {-0.4f, -0.6f, 1});
    build.setFloat(sun, DirectionalLightNodeSlots::energy, 0.55f);
    build.connect(ambient, SceneFilterNodeSlots::scene, sun);
    Node* spot = build.node("lt.spot.shadow", "hexfield spot");
    build.setStaticInt(spot, ShadowMapSpotLightNodeSlots::mapSize, 512);
    build.setStaticFloat(spot, ShadowMapSpotLightNodeSlots::polygonOffsetFactor, 2.5f);
    build.setHsv(spot, ShadowMapSpotLightNodeSlots::color, {0.5f, 0.3f, 1});
    build.setVector(spot, ShadowMapSpotLightNodeSlots::position, {0, occluderDepth, 2.2f});
    build.setVector(spot, ShadowMapSpotLightNodeSlots::direction, {0, 0, -1});
    build.setFloat(spot, ShadowMapSpotLightNodeSlots::cutoffAngle, 40);
    build.setFloat(spot, ShadowMapSpotLightNodeSlots::spotExponent, 2);
    build.setFloat(spot, ShadowMapSpotLightNodeSlots::energy, 1.2f);
    build.setFloat(spot, ShadowMapSpotLightNodeSlots::nearPlane, 1);
    build.setFloat(spot, ShadowMapSpotLightNodeSlots::farPlane, 15);
    build.connect(sun, SceneFilterNodeSlots::scene, spot);
    Node* objects = build.node("sg-seq", "hexfield objects");
    build.connect(spot, SceneFilterNodeSlots::scene, objects);

    const PlasmaHexField field = plasmaHexField(build, "hexfield");
    build.connect(objects, SeqNodeSlots::sequence, field.field);
    const Occluder flying = occluder(build);
    build.connect(objects, SeqNodeSlots::sequence, flying.placed);

    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "hexfield: plasma-coloured columns rising with an animated noise, lit by an "
                  "ambient, a directional and a shadow-casting spot light, with a knot's shadow "
                  "sweeping over them");
    build.connect(pass, SeqNodeSlots::sequence, note);

    Kyed::EffectGroup* effect = build.effect("hexfield", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);
    const Span span{start, length};
    const std::uint64_t beats = length / beatMs;
    std::vector<Key> phases;
    for (std::uint64_t beat = 0; beat < beats; ++beat)
        phases.push_back({start + beat * beatMs, {barPhases[beat % beatsPerBar]}});
    phases.push_back({start + length - 1, {barPhases[0]}});
    build.animate(placed, field.heights, PerlinNoiseAnimNodeSlots::phase, span, Curve::Smooth, phases);
    build.animate(placed, flying.place, ScaleTranslateOpNodeSlots::amount, span, Curve::Linear,
                  {{start, {-occluderReach, occluderDepth, occluderHeight}},
                   {start + length - 1, {occluderReach, occluderDepth, occluderHeight}}});
}

} // namespace SampleProduction
