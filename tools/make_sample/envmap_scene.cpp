// The environment map: "six faces" ("envmap.draw", 64 x 64, no multisampling) draws into each face
// an old clear of an "rgb" colour: +X red, -X green, +Y blue, -Y yellow, +Z magenta, -Z cyan. The
// scene's pass clears to a dark backdrop and draws the map's preview, the cross of its faces.

#include "tools/make_sample/envmap_scene.h"

#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/rgb_clear.h"

#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/texture/env_map_nodes.h"

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

struct FaceColour {
    const char* name;
    float rgb[3];
};

// In face order: +X, -X, +Y, -Y, +Z, -Z.
const FaceColour faceColours[cubeFaceCount] = {
    {"+x red", {0.8f, 0.1f, 0.1f}},       {"-x green", {0.1f, 0.7f, 0.2f}},
    {"+y blue", {0.1f, 0.2f, 0.8f}},      {"-y yellow", {0.9f, 0.75f, 0.1f}},
    {"+z magenta", {0.75f, 0.1f, 0.75f}}, {"-z cyan", {0.1f, 0.75f, 0.75f}}};

} // namespace

void placeEnvMapScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                      std::uint64_t length) {
    Node* faces = build.node("envmap.draw", "six faces");
    build.setStaticInt(faces, CubeTargetSlots::size, 64);
    build.setStaticInt(faces, CubeTargetSlots::samples, 0);
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
        const FaceColour& colour = faceColours[face];
        build.connectSink(
            faces, EnvMapDrawNodeSlots::faces, face,
            rgbClear(build, colour.name, {colour.rgb[0], colour.rgb[1], colour.rgb[2]}));
    }

    Node* pass = build.node("draw-seq", "envmap");
    build.connect(pass, SeqNodeSlots::sequence,
                  rgbClear(build, "envmap backdrop", {0.05f, 0.05f, 0.08f}));
    build.connect(pass, SeqNodeSlots::sequence, faces); // its preview: the cross of the faces
    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "envmap: a cube map whose six faces are drawn by six clears, unfolded as a "
                  "cross");
    build.connect(pass, SeqNodeSlots::sequence, note);
    Kyed::EffectGroup* effect = build.effect("envmap", pass, pass);
    build.place(channel, effect, start, length);
}

} // namespace SampleProduction
