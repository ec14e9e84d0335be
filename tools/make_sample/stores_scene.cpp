// The stores: "stores capture" draws, over a dark plum clear, "captured square" (an "fbo", 256 x
// 256, no multisampling, in which an old clear of a "color" rose is drawn) through a
// "link.tex.2d" as its preview, after "square store" ("tex.store.2d", persistent, named "captured
// square") has published it: leaving the effect deactivates the store node, which keeps its
// entries. "stores by name" draws a navy clear and the preview of a "tex.load.2d" named "captured
// square"; "stores by link" a dark green clear and the preview of a "tex.load.2d" without a name
// whose input is a "link.tex.2d" to the "fbo".

#include "tools/make_sample/stores_scene.h"

#include "tools/make_sample/project_builder.h"

#include "effect/nodes/color/color_property_nodes.h"
#include "effect/nodes/color/old_clear_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "effect/nodes/texture/load_store_texture_nodes.h"

#include <string>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

constexpr const char* storedName = "captured square";

// An old clear of a constant "color" given as hue, saturation and value.
Node* clearOf(ProjectBuilder& build, const std::string& name, const std::vector<float>& hsv) {
    Node* colour = build.node("color", name + " colour");
    build.setHsv(colour, ColorNodeSlots::color, hsv);
    Node* clear = build.node("clear", name);
    build.connect(clear, OldClearNodeSlots::colorInput, colour);
    return clear;
}

// A pass of its own: a clear, then what it shows, then a note.
Node* pass(ProjectBuilder& build, const std::string& name, const std::vector<float>& backdrop,
           Node* shown, const std::string& text) {
    Node* made = build.node("draw-seq", name);
    build.connect(made, SeqNodeSlots::sequence, clearOf(build, name + " backdrop", backdrop));
    build.connect(made, SeqNodeSlots::sequence, shown);
    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text, text);
    build.connect(made, SeqNodeSlots::sequence, note);
    return made;
}

// A "link.tex.2d" standing for target.
Node* linkTo(ProjectBuilder& build, const std::string& name, Node* target) {
    Node* made = build.node("link.tex.2d", name);
    build.link(made, target);
    return made;
}

} // namespace

void placeStoresScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                      std::uint64_t length) {
    Node* square = build.node("fbo", "captured square");
    build.setStaticInt(square, FboNodeSlots::width, 256);
    build.setStaticInt(square, FboNodeSlots::samples, 0);
    build.connect(square, FboNodeSlots::draw,
                  clearOf(build, "square clear", {0.95f, 0.55f, 0.85f}));
    Node* store = build.node("tex.store.2d", "square store");
    build.setStaticBool(store, StoreTextureSlots::persistent, true);
    build.setText(store, StoreTextureSlots::textureName, storedName);
    build.connect(store, StoreTextureSlots::source, square);

    Node* capture = build.node("draw-seq", "stores capture");
    build.connect(capture, SeqNodeSlots::sequence, store);
    build.connect(capture, SeqNodeSlots::sequence,
                  pass(build, "capture shown", {0.85f, 0.5f, 0.2f},
                       linkTo(build, "captured square again", square),
                       "stores: a rose square is drawn into a target and stored by name"));

    Node* byName = build.node("tex.load.2d", "loaded by name");
    build.setText(byName, LoadTextureSlots::textureName, storedName);
    Node* byLink = build.node("tex.load.2d", "loaded through a link");
    build.connect(byLink, LoadTextureSlots::source,
                  linkTo(build, "captured square once more", square));

    const std::uint64_t part = length / 3;
    build.place(channel, build.effect("stores capture", capture, capture), start, part);
    Node* namedPass = pass(build, "stores by name", {0.62f, 0.7f, 0.3f}, byName,
                           "stores: the stored square, loaded by its name in a later effect");
    build.place(channel, build.effect("stores by name", namedPass, namedPass), start + part, part);
    Node* linkedPass =
        pass(build, "stores by link", {0.35f, 0.7f, 0.25f}, byLink,
             "stores: the stored square, loaded through a link to its target in a later effect");
    build.place(channel, build.effect("stores by link", linkedPass, linkedPass), start + 2 * part,
                length - 2 * part);
}

} // namespace SampleProduction
