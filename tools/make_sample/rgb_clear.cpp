/*
 * Makes a colour node and a clear fed by it, both owned by the builder; the caller must place the
 * returned clear under an effect's root, or finish fails.
 */
#include "tools/make_sample/rgb_clear.h"

#include "tools/make_sample/project_builder.h"

#include "effect/nodes/color/old_clear_node.h"
#include "effect/nodes/color/rgb_nodes.h"

namespace SampleProduction {

using namespace Kyed::Effect;

Node* rgbClear(ProjectBuilder& build, const std::string& name, const std::vector<float>& rgb) {
    Node* colour = build.node("rgb", name + " colour");
    // rgb needs at least three values, since the indexing is unchecked.
    build.setFloat(colour, RgbNodeSlots::red, rgb[0]);
    build.setFloat(colour, RgbNodeSlots::green, rgb[1]);
    build.setFloat(colour, RgbNodeSlots::blue, rgb[2]);
    Node* clear = build.node("clear", name);
    build.connect(clear, OldClearNodeSlots::colorInput, colour);
    return clear;
}

} // namespace SampleProduction
