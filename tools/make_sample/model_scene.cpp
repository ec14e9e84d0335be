// The model: a "clear" of colour and depth, a "kym.diff" that pulses the creature's skin from a
// pale yellow green back to its own green on every beat, then a "kym-camera" looking through the
// first camera of the sample's model file (the creature's, which tracks it while its lens widens)
// at the file's own lamps: its sun as a "kym.lt.shadow" (held where it shines from the left and
// above, its 512-texel depth map over a box of 16 units around the origin, looked up blurred) over
// its key spot as a "kym.lt". Inside them an "sg-seq" draws a "reflect.kym" mirror, the file's
// floor on its own layer, which mirrors a "kym-scene" of the same file: the creature's skinned body
// and its eyes on the creature's layer, posed by the file's animation, crawling and swaying, with
// its materials; then a "kym-scene" of the floor's layer, blended over the reflection: a
// translucent floor that receives the creature's shadow (blended, it casts none itself). Camera and
// scene run through the file's animation once over the scene (time 0 to 1 of its segment 0).

#include "tools/make_sample/model_scene.h"

#include "tools/make_sample/creature_model.h"
#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/rgb_clear.h"

#include "effect/core/streams/scene_filter_node.h"
#include "effect/kym/nodes/kym_camera_node.h"
#include "effect/kym/nodes/kym_light_node.h"
#include "effect/kym/nodes/kym_material_modifier_nodes.h"
#include "effect/kym/nodes/kym_reflect_node.h"
#include "effect/kym/nodes/kym_scene_node.h"
#include "effect/kym/nodes/kym_shadow_map_light_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"

#include <string>
#include <utility>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

// Every layer a model file can put an object on.
constexpr std::uint32_t everyLayer = 0xFFFFF;

// The sun's time: the rim light circles the creature over the file's animation; it is held at a
// quarter turn, where it shines from the left.
constexpr float sunTime = 0.25f;

// The skin's diffuse colour (hue, saturation, value, alpha): on the beat, and the file's own green
// that it settles back to within half a beat.
const std::vector<float> beatSkin = {0.2f, 0.6f, 1, 1};
const std::vector<float> restSkin = {0.27f, 0.65f, 0.62f, 1};

// A model scene of the file on the layers, with the file's materials and placements.
Node* modelScene(ProjectBuilder& build, const std::string& name, std::uint32_t layers) {
    Node* scene = build.node("kym-scene", name);
    build.setFile(scene, KymSceneNodeSlots::file, creatureModelFile);
    build.setLayers(scene, KymSceneNodeSlots::layers, layers);
    build.setStaticBool(scene, KymSceneNodeSlots::applyMaterial, true);
    build.setStaticBool(scene, KymSceneNodeSlots::applyTransform, true);
    build.setStaticBool(scene, KymSceneNodeSlots::cull, true);
    return scene;
}

// A lamp node of the file's lamp with the lamp's values.
template <class Slots>
Node* fileLamp(ProjectBuilder& build, const char* key, const std::string& name, std::int32_t lamp,
               const std::vector<float>& hsv, float energy) {
    Node* made = build.node(key, name);
    build.setFile(made, Slots::file, creatureModelFile);
    build.setLayers(made, Slots::layers, everyLayer);
    build.setStaticInt(made, Slots::lampIndex, lamp);
    build.setHsv(made, KymLampSlots::color, hsv);
    build.setFloat(made, KymLampSlots::energy, energy);
    build.setFloat(made, KymLampSlots::distance, 30);
    return made;
}

} // namespace

void placeModelScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                     std::uint64_t length, std::uint64_t beatMs) {
    Node* pass = build.node("draw-seq", "model");
    build.connect(pass, SeqNodeSlots::sequence,
                  rgbClear(build, "model clear", {0.03f, 0.035f, 0.05f}));

    Node* skin = build.node("kym.diff", "model skin pulse");
    build.setFile(skin, KymMaterialModifierSlots::file, creatureModelFile);
    build.setStaticInt(skin, KymMaterialModifierSlots::materialIndex, creatureSkinMaterial);
    build.connect(pass, SeqNodeSlots::sequence, skin);

    Node* camera = build.node("kym-camera", "model camera");
    build.setFile(camera, KymCameraNodeSlots::file, creatureModelFile);
    build.setLayers(camera, KymCameraNodeSlots::layers, everyLayer);
    build.connect(pass, SeqNodeSlots::sequence, camera);

    // The file's lamps: its sun, white with a touch of blue, and its warm key spot.
    Node* sun = fileLamp<KymShadowMapLightNodeSlots>(build, "kym.lt.shadow", "model sun",
                                                     creatureSunLamp, {0.6f, 0.08f, 1}, 0.9f);
    build.setStaticInt(sun, KymShadowMapLightNodeSlots::mapSize, 512);
    build.setStaticFloat(sun, KymShadowMapLightNodeSlots::polygonOffsetFactor, 12);
    build.setStaticInt(sun, KymShadowMapLightNodeSlots::depthBlur, 2);
    build.setFloat(sun, KymLampSlots::time, sunTime);
    // The box around the origin, reaching 12 units to either side of it along the sun's axis.
    const std::pair<KymLampSlots::DynamicProps, float> box[] = {
        {KymLampSlots::left, -8}, {KymLampSlots::right, 8},       {KymLampSlots::bottom, -8},
        {KymLampSlots::top, 8},   {KymLampSlots::nearPlane, -12}, {KymLampSlots::farPlane, 12}};
    for (const auto& [plane, value] : box)
        build.setFloat(sun, plane, value);
    build.connect(camera, KymCameraNodeSlots::scene, sun);

    Node* key = fileLamp<KymLightNodeSlots>(build, "kym.lt", "model key", creatureKeyLamp,
                                            {0.1f, 0.2f, 1}, 1.1f);
    build.setFloat(key, KymLampSlots::cutoffAngle, 25);
    build.setFloat(key, KymLampSlots::spotExponent, 25.6f);
    build.connect(sun, SceneFilterNodeSlots::scene, key);

    Node* objects = build.node("sg-seq", "model objects");
    build.connect(key, SceneFilterNodeSlots::scene, objects);

    Node* mirror = build.node("reflect.kym", "model floor mirror");
    build.setFile(mirror, KymReflectNodeSlots::file, creatureModelFile);
    build.setLayers(mirror, KymReflectNodeSlots::layers, creatureFloorLayer);
    build.connect(objects, SeqNodeSlots::sequence, mirror);

    Node* creature = modelScene(build, "creature", creatureLayer);
    build.setStaticBool(creature, KymSceneNodeSlots::skinning, true);
    build.connect(mirror, KymReflectNodeSlots::scene, creature);

    Node* floor = modelScene(build, "model floor", creatureFloorLayer);
    build.setStaticInt(floor, KymSceneNodeSlots::blending, 1);
    build.connect(objects, SeqNodeSlots::sequence, floor);

    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "model: the generated creature crawling and swaying under its own tracking "
                  "camera, lit by its file's sun and key spot, its skin pulsing on the beat, "
                  "casting its shadow on a translucent floor that mirrors it");
    build.connect(pass, SeqNodeSlots::sequence, note);

    Kyed::EffectGroup* effect = build.effect("model", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);
    const Span span{start, length};
    const std::vector<Key> wholeAnimation = {{start, {0}}, {start + length - 1, {1}}};
    build.animate(placed, camera, KymCameraNodeSlots::time, span, Curve::Linear, wholeAnimation);
    build.animate(placed, creature, KymSceneNodeSlots::time, span, Curve::Linear, wholeAnimation);
    build.animate(placed, floor, KymSceneNodeSlots::time, span, Curve::Linear, wholeAnimation);
    std::vector<Key> pulse;
    for (std::uint64_t t = start; t < start + length; t += beatMs) {
        pulse.push_back({t, beatSkin});
        pulse.push_back({t + beatMs / 2, restSkin});
    }
    build.animate(placed, skin, KymMaterialModifierSlots::value, span, Curve::Smooth, pulse);
}

} // namespace SampleProduction
