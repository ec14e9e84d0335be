// The environment maps. "six faces" ("envmap.draw", 64 x 64, no multisampling) draws into each face
// an old clear of an "rgb" colour: +X red, -X green, +Y blue, -Y yellow, +Z magenta, -Z cyan.
// "scene faces" ("envmap", 64 x 64, no multisampling, colour cleared) renders a scene into its
// faces: the sky box "walls", all six of its faces an orange target (five through links), seen
// through a "color-mask.scene" that masks green on the first half of each beat of the middle bar;
// and the sky box "hidden glow", white and additive, behind a "bar.envmap", so that the faces
// never show it. The scene's pass clears to a dark backdrop and draws the preview, the cross of
// the faces, of the drawn cube for the first bar and of the scene's cube after it.

#include "tools/make_sample/envmap_scene.h"

#include "tools/make_sample/music_timing.h"
#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/rgb_clear.h"

#include "effect/core/streams/scene_filter_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/sky_box_node.h"
#include "effect/nodes/flow/toggle_nodes.h"
#include "effect/nodes/light/scene_state_filter_nodes.h"
#include "effect/nodes/texture/env_map_nodes.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "player/project/project.h"

#include <string>
#include <utility>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

constexpr std::uint64_t barMs = beatMs * beatsPerBar;

struct FaceColour {
    const char* name;
    float rgb[3];
};

// In face order: +X, -X, +Y, -Y, +Z, -Z.
const FaceColour faceColours[cubeFaceCount] = {
    {"+x red", {0.8f, 0.1f, 0.1f}},       {"-x green", {0.1f, 0.7f, 0.2f}},
    {"+y blue", {0.1f, 0.2f, 0.8f}},      {"-y yellow", {0.9f, 0.75f, 0.1f}},
    {"+z magenta", {0.75f, 0.1f, 0.75f}}, {"-z cyan", {0.1f, 0.75f, 0.75f}}};

// A small target holding one colour.
Node* colourTarget(ProjectBuilder& build, const std::string& name, const std::vector<float>& rgb) {
    Node* target = build.node("fbo", name);
    build.setStaticInt(target, FboNodeSlots::width, 16);
    build.setStaticInt(target, FboNodeSlots::samples, 0);
    build.connect(target, FboNodeSlots::draw, rgbClear(build, name + " clear", rgb));
    return target;
}

// A sky box whose six faces are the one texture: the first face holds it, the others links to it.
Node* oneColourBox(ProjectBuilder& build, const std::string& name, Node* texture) {
    Node* box = build.node("skybox", name);
    build.connectSink(box, SkyBoxNodeSlots::faces, 0, texture);
    for (std::uint32_t face = 1; face < cubeFaceCount; ++face) {
        Node* again = build.node("link.tex.2d", name + " face " + std::to_string(face));
        build.link(again, texture);
        build.connectSink(box, SkyBoxNodeSlots::faces, face, again);
    }
    return box;
}

Node* drawnCube(ProjectBuilder& build) {
    Node* faces = build.node("envmap.draw", "six faces");
    build.setStaticInt(faces, CubeTargetSlots::size, 64);
    build.setStaticInt(faces, CubeTargetSlots::samples, 0);
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
        const FaceColour& colour = faceColours[face];
        build.connectSink(
            faces, EnvMapDrawNodeSlots::faces, face,
            rgbClear(build, colour.name, {colour.rgb[0], colour.rgb[1], colour.rgb[2]}));
    }
    return faces;
}

struct SceneCube {
    Node* cube;
    Node* mask;
};

SceneCube sceneCube(ProjectBuilder& build) {
    Node* walls =
        oneColourBox(build, "walls", colourTarget(build, "wall colour", {0.9f, 0.55f, 0.2f}));
    Node* mask = build.node("color-mask.scene", "beat mask");
    build.connect(mask, SceneFilterNodeSlots::scene, walls);

    Node* glow = oneColourBox(build, "hidden glow", colourTarget(build, "glow colour", {1, 1, 1}));
    build.setStaticInt(glow, SkyBoxNodeSlots::blendMode, std::int32_t(SkyBoxBlend::additive));
    Node* barrier = build.node("bar.envmap", "hidden from the faces");
    build.connect(barrier, SceneFilterNodeSlots::scene, glow);

    Node* things = build.node("sg-seq", "cube scene");
    build.connect(things, SeqNodeSlots::sequence, mask);
    build.connect(things, SeqNodeSlots::sequence, barrier);
    Node* cube = build.node("envmap", "scene faces");
    build.setStaticInt(cube, CubeTargetSlots::size, 64);
    build.setStaticInt(cube, CubeTargetSlots::samples, 0);
    build.setBool(cube, EnvMapNodeSlots::clearColor, true);
    build.connect(cube, EnvMapNodeSlots::scene, things);
    return {cube, mask};
}

// Shows preview for the times the points say.
Node* shownWhen(ProjectBuilder& build, const std::string& name, Node* preview) {
    Node* toggle = build.node("toggle.draw", name);
    build.connect(toggle, ToggleNodeSlots::toggled, preview);
    return toggle;
}

} // namespace

void placeEnvMapScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                      std::uint64_t length) {
    Node* drawnCross = shownWhen(build, "drawn cube shown", drawnCube(build));
    const SceneCube scene = sceneCube(build);
    Node* sceneCross = shownWhen(build, "scene cube shown", scene.cube);

    Node* pass = build.node("draw-seq", "envmap");
    build.connect(pass, SeqNodeSlots::sequence,
                  rgbClear(build, "envmap backdrop", {0.05f, 0.05f, 0.08f}));
    build.connect(pass, SeqNodeSlots::sequence, drawnCross);
    build.connect(pass, SeqNodeSlots::sequence, sceneCross);
    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "envmap: a cube map whose six faces are drawn by six clears, unfolded as a "
                  "cross; then a cube map of a scene: orange walls losing green on the beats of "
                  "the middle bar, and a white glow that a barrier hides from the faces");
    build.connect(pass, SeqNodeSlots::sequence, note);
    Kyed::EffectGroup* effect = build.effect("envmap", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);

    const std::uint64_t secondBar = start + barMs;
    const std::uint64_t thirdBar = start + 2 * barMs;
    build.animateBool(placed, drawnCross, ToggleNodeSlots::on, {start, length},
                      {{start, true}, {secondBar, false}});
    build.animateBool(placed, sceneCross, ToggleNodeSlots::on, {start, length},
                      {{start, false}, {secondBar, true}});
    std::vector<std::pair<std::uint64_t, bool>> green = {{start, true}};
    for (std::uint64_t beat = secondBar; beat < thirdBar; beat += beatMs) {
        green.push_back({beat, false});
        green.push_back({beat + beatMs / 2, true});
    }
    build.animateBool(placed, scene.mask, SceneColorMaskNodeSlots::green, {start, length}, green);
}

} // namespace SampleProduction
