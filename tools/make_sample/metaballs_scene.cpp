// The metaballs: a "clear" of colour and depth in an "rgb" colour, then "sg-perspex"
// looking through one "matrix.apply" of a "matrix.xlate" (the camera five units back and the
// grid's middle moved to the view axis) at a "metaballs.4" blob. Two "shader.scene.patch" nodes,
// emissive only (the scene has no light), give the positive surface a soft grey and the negative
// one a bright grey. On a grid of 24 steps a side, 0.12 units a step, the balls follow paths keyed
// on every beat: ball 0, the largest, crosses the middle row from left to right in eight beats,
// bouncing up and down on each, and comes back to the middle in the last four; ball 2 rides with
// it, swinging in front of and behind it on alternate beats, so the two merge into one blob; ball
// 1 circles above the middle, an eighth of a turn a beat, and ball 3, the negative one, circles
// below it half a turn behind, drawn as the negative surface.

#include "tools/make_sample/metaballs_scene.h"

#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/rgb_clear.h"
#include "tools/make_sample/turning_view.h"

#include "effect/core/scene/shader_bank_types.h"
#include "effect/nodes/flow/matrix_apply_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/scale_translate_nodes.h"
#include "effect/nodes/flow/scene_projection_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/generators/metaballs_node.h"
#include "effect/shader/scene_shader_node.h"

#include <cmath>
#include <vector>

namespace SampleProduction {

using namespace Kyed::Effect;

namespace {

constexpr int gridSteps = 24;
constexpr float gridMiddle = gridSteps / 2.0f - 0.5f; // of the sampled points 0 to 23
constexpr float blobSize = 3;                         // 0.12 units a step over 25 grid points
constexpr float cameraDistance = 5;

// Dynamic prop of ball i.
std::uint32_t ballProp(std::uint32_t ball, MetaBallsNodeSlots::BallProps prop) {
    return MetaBallsNode::fixedDynamicProps + MetaBallsNode::propsPerBall * ball + prop;
}

// An emissive scene shader: the bank's Gouraud programs, lit by nothing but their emission.
Node* emissiveShader(ProjectBuilder& build, const std::string& name, float emission) {
    Node* shader = build.node("shader.scene.patch", name);
    build.setShaderOptions(shader, SceneShaderNodeSlots::options, ShaderBank::Gouraud,
                           ShaderBank::neutralOptionFlags | ShaderBank::Options::Emission);
    build.setFloat(shader, SceneShaderNodeSlots::emission, emission);
    return shader;
}

} // namespace

void placeMetaBallsScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                         std::uint64_t length, std::uint64_t beatMs) {
    Node* pass = build.node("draw-seq", "metaballs");
    // Colour and depth.
    build.connect(pass, SeqNodeSlots::sequence,
                  rgbClear(build, "metaballs clear", {0.02f, 0.05f, 0.08f}));

    Node* view = perspectiveView(build, "metaballs", 50);
    Node* placing = build.node("matrix.apply", "metaballs placing");
    Node* offset = build.node("matrix.xlate", "metaballs camera and middle");
    const float middle = -gridMiddle * blobSize / (gridSteps + 1);
    build.setVector(offset, ScaleTranslateOpNodeSlots::amount,
                    {middle, middle, middle - cameraDistance});
    build.connect(placing, MatrixApplyNodeSlots::matrix, offset);
    build.connect(view, SgProjectionNodeSlots::scene, placing);
    build.connect(pass, SeqNodeSlots::sequence, view);

    Node* blob = build.node("metaballs.4", "metaballs blob");
    for (std::uint32_t axis = MetaBallsNodeSlots::resolutionX;
         axis <= MetaBallsNodeSlots::resolutionZ; ++axis)
        build.setStaticInt(blob, axis, gridSteps);
    build.setStaticBool(blob, MetaBallsNodeSlots::negativeSurface, true);
    build.setFloat(blob, MetaBallsNodeSlots::size, blobSize);
    const float roots[4] = {1.4f, 1.0f, 1.0f, -1.2f};
    for (std::uint32_t ball = 0; ball < 4; ++ball)
        build.setFloat(blob, ballProp(ball, MetaBallsNodeSlots::magnitude), roots[ball]);
    build.connect(blob, MetaBallsNodeSlots::shaders,
                  emissiveShader(build, "metaballs soft", 0.45f));
    build.connect(blob, MetaBallsNodeSlots::shaders,
                  emissiveShader(build, "metaballs bright", 0.85f));
    build.connect(placing, MatrixApplyNodeSlots::scene, blob);

    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "metaballs: four balls on paths keyed to the beat, merging into blobs in "
                  "perspective; the negative ball circles below as a surface of its own");
    build.connect(pass, SeqNodeSlots::sequence, note);

    Kyed::EffectGroup* effect = build.effect("metaballs", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, effect, start, length);
    const Span span{start, length};
    const std::uint64_t beats = length / beatMs;
    std::vector<Key> wanderer, companion, above, below;
    for (std::uint64_t beat = 0; beat <= beats; ++beat) {
        const std::uint64_t t = beat < beats ? start + beat * beatMs : start + length - 1;
        const float b = static_cast<float>(beat);
        // Right by 1.5 steps a beat for eight beats, then back to the middle.
        const float x = beat <= 8 ? gridMiddle - 6 + 1.5f * b : gridMiddle + 6 - 1.5f * (b - 8);
        const float bounce = beat % 2 == 0 ? 1.0f : -1.0f;
        wanderer.push_back({t, {x, gridMiddle + bounce, gridMiddle}});
        companion.push_back({t, {x, gridMiddle + bounce, gridMiddle + 3 * bounce}});
        const float turn = 0.7853982f * b;
        above.push_back(
            {t,
             {gridMiddle + 6 * std::cos(turn), gridMiddle + 7, gridMiddle + 6 * std::sin(turn)}});
        below.push_back(
            {t,
             {gridMiddle - 6 * std::cos(turn), gridMiddle - 7, gridMiddle - 6 * std::sin(turn)}});
    }
    const std::vector<Key>* paths[4] = {&wanderer, &above, &companion, &below};
    for (std::uint32_t ball = 0; ball < 4; ++ball)
        build.animate(placed, blob, ballProp(ball, MetaBallsNodeSlots::position), span,
                      Curve::Smooth, *paths[ball]);
}

} // namespace SampleProduction
