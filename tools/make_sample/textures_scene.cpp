// The textures: a dark clear, then a switch over the three texture nodes, its index moving on
// every third of the scene. "tex.2d" loads the picture through the image queue (preloaded before
// the scene starts, uploaded when it is activated); "tex.cube" loads the six faces at once;
// "colorfn.map.1" bakes "colorfn.mul.4" into a ramp from black to amber, clamped at its ends. The file names are
// stored relative to the project: the build packs the pictures under them.

#include "tools/make_sample/textures_scene.h"

#include "tools/make_sample/project_builder.h"

#include "effect/nodes/color/color_arithmetic_nodes.h"
#include "effect/nodes/color/old_clear_node.h"
#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/switch_nodes.h"
#include "effect/nodes/texture/color_map_nodes.h"
#include "effect/nodes/texture/file_texture_nodes.h"
#include "gfx/binding/gl_api.h"

namespace SampleProduction {

using namespace Kyed::Effect;

const char* const texturesPicture = "textures/picture.png";
const char* const texturesCubeFaces[6] = {
    "textures/cube_px.png", "textures/cube_nx.png", "textures/cube_py.png",
    "textures/cube_ny.png", "textures/cube_pz.png", "textures/cube_nz.png",
};

namespace {

Node* pictureNode(ProjectBuilder& build) {
    Node* made = build.node("tex.2d", "picture");
    auto& picture = dynamic_cast<Texture2dNode&>(*made);
    picture.file().setPath(texturesPicture);
    picture.loadInBackground().setValue(true);
    return made;
}

Node* cubeNode(ProjectBuilder& build) {
    Node* made = build.node("tex.cube", "six colours");
    auto& cube = dynamic_cast<TextureCubeNode&>(*made);
    for (std::uint32_t face = 0; face < 6; ++face)
        cube.face(face).setPath(texturesCubeFaces[face]);
    cube.loadInBackground().setValue(false);
    return made;
}

Node* rampNode(ProjectBuilder& build) {
    Node* amber = build.node("colorfn.mul.4", "amber");
    build.setVector(amber, ColorVectorOpNodeSlots::operand, {1.0f, 0.55f, 0.12f, 1.0f});
    Node* ramp = build.node("colorfn.map.1", "amber ramp");
    build.connect(ramp, ColorMap1dNodeSlots::function, amber);
    // Clamped, so that the ends do not blend into each other.
    static_cast<EnumProp&>(*ramp->staticProp(ColorMap1dNodeSlots::wrap)).setValue(GL_CLAMP_TO_EDGE);
    return ramp;
}

} // namespace

void placeTexturesScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                        std::uint64_t length) {
    Node* pass = build.node("draw-seq", "textures");
    Node* backdrop = build.node("rgb", "backdrop colour");
    build.setFloat(backdrop, RgbNodeSlots::red, 0.05f);
    build.setFloat(backdrop, RgbNodeSlots::green, 0.05f);
    build.setFloat(backdrop, RgbNodeSlots::blue, 0.08f);
    Node* clear = build.node("clear", "textures clear");
    build.connect(clear, OldClearNodeSlots::colorInput, backdrop);
    build.connect(pass, SeqNodeSlots::sequence, clear);

    Node* shown = build.node("switch", "texture shown");
    build.connect(shown, SwitchNodeSlots::choices, pictureNode(build));
    build.connect(shown, SwitchNodeSlots::choices, cubeNode(build));
    build.connect(shown, SwitchNodeSlots::choices, rampNode(build));
    build.connect(pass, SeqNodeSlots::sequence, shown);
    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "textures: a picture loaded in the background, a cube map of six colours and "
                  "a colour function baked into a ramp, each through its preview");
    build.connect(pass, SeqNodeSlots::sequence, note);

    Kyed::EffectGroup* effect = build.effect("textures", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);
    const std::uint64_t third = length / 3;
    build.animateInt(placed, shown, SwitchNodeSlots::index, Span{start, length},
                     {{start, 0}, {start + third, 1}, {start + 2 * third, 2}});
}

} // namespace SampleProduction
