// The model: a "clear" of colour and depth, then a "kym-camera" looking through the first camera
// of the sample's model file (the creature's, which tracks it while its lens widens) at an
// "lt.dir" (a warm white light from the front left and above) over a "reflect.kym" mirror, the
// file's floor on its own layer, which mirrors a "kym-scene" of the same file: the creature's
// skinned body and its eyes on the creature's layer, posed by the file's animation, crawling and
// swaying, with its materials. Camera and scene run through the file's animation once over the
// scene (time 0 to 1 of its segment 0).

#include "tools/make_sample/model_scene.h"

#include "tools/make_sample/creature_model.h"
#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/rgb_clear.h"

#include "effect/core/streams/scene_filter_node.h"
#include "effect/kym/kym_camera_node.h"
#include "effect/kym/kym_reflect_node.h"
#include "effect/kym/kym_scene_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/light/plain_light_nodes.h"

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

// Every layer a model file can put an object on.
constexpr std::uint32_t everyLayer = 0xFFFFF;

} // namespace

void placeModelScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                     std::uint64_t length) {
    Node* pass = build.node("draw-seq", "model");
    build.connect(pass, SeqNodeSlots::sequence,
                  rgbClear(build, "model clear", {0.03f, 0.035f, 0.05f}));

    Node* camera = build.node("kym-camera", "model camera");
    build.setFile(camera, KymCameraNodeSlots::file, creatureModelFile);
    build.setLayers(camera, KymCameraNodeSlots::layers, everyLayer);
    build.connect(pass, SeqNodeSlots::sequence, camera);

    Node* sun = build.node("lt.dir", "model sun");
    build.setHsv(sun, DirectionalLightNodeSlots::color, {0.1f, 0.15f, 1});
    build.setVector(sun, DirectionalLightNodeSlots::direction, {-0.4f, -0.5f, 0.75f});
    build.setFloat(sun, DirectionalLightNodeSlots::energy, 1.2f);
    build.connect(camera, KymCameraNodeSlots::scene, sun);

    Node* floor = build.node("reflect.kym", "model floor mirror");
    build.setFile(floor, KymReflectNodeSlots::file, creatureModelFile);
    build.setLayers(floor, KymReflectNodeSlots::layers, creatureFloorLayer);
    build.connect(sun, SceneFilterNodeSlots::scene, floor);

    Node* creature = build.node("kym-scene", "creature");
    build.setFile(creature, KymSceneNodeSlots::file, creatureModelFile);
    build.setLayers(creature, KymSceneNodeSlots::layers, creatureLayer);
    build.setStaticBool(creature, KymSceneNodeSlots::applyMaterial, true);
    build.setStaticBool(creature, KymSceneNodeSlots::applyTransform, true);
    build.setStaticBool(creature, KymSceneNodeSlots::skinning, true);
    build.setStaticBool(creature, KymSceneNodeSlots::cull, true);
    build.connect(floor, KymReflectNodeSlots::scene, creature);

    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "model: the generated creature crawling and swaying under its own tracking "
                  "camera, lit by a warm directional light and mirrored in the floor");
    build.connect(pass, SeqNodeSlots::sequence, note);

    Kyed::EffectGroup* effect = build.effect("model", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);
    const Span span{start, length};
    const std::vector<Key> wholeAnimation = {{start, {0}}, {start + length - 1, {1}}};
    build.animate(placed, camera, KymCameraNodeSlots::time, span, Curve::Linear, wholeAnimation);
    build.animate(placed, creature, KymSceneNodeSlots::time, span, Curve::Linear, wholeAnimation);
}

} // namespace SampleProduction
