// The swim: a "clear" of colour and depth, then a turning view ("sg-perspex" of 55 degrees
// through a camera 16 units back looking down from 70 degrees, turning 40 degrees about the
// vertical axis over the scene) of the sample's swimmer file stood upright ("matrix.apply" of a
// "matrix.rotate.x": the file's path lies in its x-y plane). A blue "lt.ambient" and a white
// "lt.dir" from above light an "sg-seq" of the swimmer's body, a "kym.veld.warp" bending the
// file's first mesh of layer 1 round the file's closed path, and its fronds, a "kym.veld.bones"
// laying the "curve.*" bones of the meshes of layer 2 along the same path, whose "tendril.*" bones
// swing back against the motion (40 degrees a unit) and spring back (at 2). Both take the path's
// up-vector frames and the same path offset, animated from 0 to 3/4 of the way round over the
// scene (slow at the ends), so the fronds stay on the body.

#include "tools/make_sample/swim_scene.h"

#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/rgb_clear.h"
#include "tools/make_sample/swimmer_model.h"
#include "tools/make_sample/turning_view.h"

#include "effect/core/streams/scene_filter_node.h"
#include "effect/kym/nodes/kym_veld_bones_node.h"
#include "effect/kym/nodes/kym_veld_warp_node.h"
#include "effect/nodes/flow/matrix_apply_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/rotation_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/light/plain_light_nodes.h"

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

// The frame mode of both nodes: about the up vector (0, 0, 1), the file's up.
constexpr std::int32_t upVectorFrames = 1;
// How far round the path the swimmer gets over the scene.
constexpr float lapShare = 0.75f;

} // namespace

void placeSwimScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                    std::uint64_t length) {
    Node* pass = build.node("draw-seq", "swim");
    build.connect(pass, SeqNodeSlots::sequence,
                  rgbClear(build, "swim clear", {0.02f, 0.06f, 0.1f}));

    const TurningView camera = turningView(build, "swim", 55, 16, 70);
    build.connect(pass, SeqNodeSlots::sequence, camera.view);
    Node* upright = standUpright(build, camera, "swim");

    Node* ambient = build.node("lt.ambient", "swim ambient");
    build.setHsv(ambient, AmbientLightNodeSlots::color, {0.55f, 0.5f, 1});
    build.setFloat(ambient, AmbientLightNodeSlots::intensity, 0.3f);
    build.connect(upright, MatrixApplyNodeSlots::scene, ambient);
    Node* sun = build.node("lt.dir", "swim sun");
    build.setHsv(sun, DirectionalLightNodeSlots::color, {0.12f, 0.1f, 1});
    build.setVector(sun, DirectionalLightNodeSlots::direction, {0.3f, -0.4f, -1});
    build.setFloat(sun, DirectionalLightNodeSlots::energy, 1.5f);
    build.connect(ambient, SceneFilterNodeSlots::scene, sun);
    Node* swimmer = build.node("sg-seq", "swimmer");
    build.connect(sun, SceneFilterNodeSlots::scene, swimmer);

    Node* body = build.node("kym.veld.warp", "swimmer body");
    build.setFile(body, KymVeldWarpNodeSlots::curveFile, swimmerModelFile);
    build.setFile(body, KymVeldWarpNodeSlots::meshFile, swimmerModelFile);
    build.setLayers(body, KymVeldWarpNodeSlots::meshLayers, swimmerBodyLayer);
    build.setStaticInt(body, KymVeldWarpNodeSlots::frameMode, upVectorFrames);
    build.connect(swimmer, SeqNodeSlots::sequence, body);

    Node* fronds = build.node("kym.veld.bones", "swimmer fronds");
    build.setFile(fronds, KymVeldBonesNodeSlots::curveFile, swimmerModelFile);
    build.setFile(fronds, KymVeldBonesNodeSlots::meshFile, swimmerModelFile);
    build.setLayers(fronds, KymVeldBonesNodeSlots::meshLayers, swimmerFrondLayer);
    build.setStaticFloat(fronds, KymVeldBonesNodeSlots::tendrilSwing, 40);
    build.setStaticFloat(fronds, KymVeldBonesNodeSlots::tendrilReturn, 2);
    build.connect(swimmer, SeqNodeSlots::sequence, fronds);

    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "swim: the generated swimmer bent round its file's closed path, its body by the "
                  "warp node, its fronds by the bones node, their tendrils swaying behind");
    build.connect(pass, SeqNodeSlots::sequence, note);

    Kyed::EffectGroup* effect = build.effect("swim", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);
    const Span span{start, length};
    const std::uint64_t last = start + length - 1;
    build.animate(placed, camera.turning, AxisRotateOpNodeSlots::angle, span, Curve::Smooth,
                  {{start, {-20}}, {last, {20}}});
    const std::vector<Key> swimming = {{start, {0}}, {last, {lapShare}}};
    build.animate(placed, body, KymVeldWarpNodeSlots::offset, span, Curve::Smooth, swimming);
    build.animate(placed, fronds, KymVeldBonesNodeSlots::offset, span, Curve::Smooth, swimming);
    build.animateEnum(placed, fronds, KymVeldBonesNodeSlots::frameMode, span,
                      {{start, upVectorFrames}});
}

} // namespace SampleProduction
