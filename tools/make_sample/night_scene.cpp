// The night: "project" looks through the camera flight of a model file, its view from a
// "matrix.kym.camera" whose time runs over the scene and its projection, the camera's lens, read
// from the same node (through a "link.matrix") by an "aux.matrix", at a scene sequence of a
// "skybox" and a "reflect.test" mirror (the plane y = -1, facing up) around a "twist-shiny" cloud
// of sparks whose twist grows with the music. The sky box's faces are "tex.2d" pictures; its
// program is a "shader.link" of the production's own stages with the vec4 uniform "tint".

#include "tools/make_sample/night_scene.h"

#include "tools/make_sample/night_flight.h"
#include "tools/make_sample/project_builder.h"

#include "effect/kym/nodes/kym_matrix_nodes.h"
#include "effect/nodes/flow/aux_nodes.h"
#include "effect/nodes/flow/manual_reflect_nodes.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/scene_projection_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/sky_box_node.h"
#include "effect/nodes/flow/twist_shiny_node.h"
#include "effect/nodes/texture/file_texture_nodes.h"
#include "effect/shader/program_nodes.h"
#include "effect/shader/shader_stage_nodes.h"
#include "effect/shader/uniform_property.h"
#include "gfx/binding/gl_api.h"

namespace SampleProduction {

using namespace Kyed::Effect;

const char* const nightSkyFaces[6] = {
    "textures/sky_px.png", "textures/sky_nx.png", "textures/sky_py.png",
    "textures/sky_ny.png", "textures/sky_pz.png", "textures/sky_nz.png",
};
const char* const nightSpark = "textures/spark.png";
const char* const nightSkyStages[2] = {"shaders/night-sky-v.glsl", "shaders/night-sky-f.glsl"};

namespace {

Node* picture(ProjectBuilder& build, const char* file, const std::string& name) {
    Node* made = build.node("tex.2d", name);
    auto& texture = dynamic_cast<Texture2dNode&>(*made);
    texture.file().setPath(file);
    texture.loadInBackground().setValue(false);
    return made;
}

// The production's own sky program: its two stages linked, with the uniform "tint".
Node* skyProgram(ProjectBuilder& build) {
    Node* vertex = build.node("shader.vertex", "night sky vertex stage");
    build.setFile(vertex, ShaderStageNodeSlots::stageFile, nightSkyStages[0]);
    Node* fragment = build.node("shader.fragment", "night sky fragment stage");
    build.setFile(fragment, ShaderStageNodeSlots::stageFile, nightSkyStages[1]);
    Node* linker = build.node("shader.link", "night sky program");
    build.connect(linker, ShaderLinkerNodeSlots::vertexStage, vertex);
    build.connect(linker, ShaderLinkerNodeSlots::fragmentStage, fragment);
    dynamic_cast<ShaderLinkerNode&>(*linker).addUniform(UniformProperty(GL_FLOAT_VEC4, "tint"));
    return linker;
}

} // namespace

void placeNightScene(ProjectBuilder& build, Kyed::MainChannel* channel, std::uint64_t start,
                     std::uint64_t length) {
    Node* pass = build.node("draw-seq", "night");
    Node* view = build.node("project", "night view");
    build.connect(pass, SeqNodeSlots::sequence, view);
    Node* flight = build.node("matrix.kym.camera", "night flight");
    build.setFile(flight, KymCameraMatrixNodeSlots::file, nightFlightFile);
    Node* flightAgain = build.node("link.matrix", "night flight again");
    build.link(flightAgain, flight);
    Node* lens = build.node("aux.matrix", "night lens");
    build.connect(lens, AuxNodeSlots::source, flightAgain);
    build.connect(view, SceneProjectionNodeSlots::projections, lens);
    build.connect(view, SceneProjectionNodeSlots::views, flight);

    Node* things = build.node("sg-seq", "night things");
    build.connect(view, SceneProjectionNodeSlots::scene, things);
    Node* sky = build.node("skybox", "night sky");
    for (std::uint32_t face = 0; face < 6; ++face)
        build.connectSink(sky, SkyBoxNodeSlots::faces, face,
                          picture(build, nightSkyFaces[face], "sky face " + std::to_string(face)));
    Node* program = skyProgram(build);
    build.connect(sky, SkyBoxNodeSlots::program, program);
    build.connect(things, SeqNodeSlots::sequence, sky);

    Node* mirror = build.node("reflect.test", "mirror below");
    build.setVector(mirror, ManualReflectNodeSlots::point0, {0, -1, 0});
    build.setVector(mirror, ManualReflectNodeSlots::point1, {0, -1, 1});
    build.setVector(mirror, ManualReflectNodeSlots::point2, {1, -1, 0});
    build.connect(things, SeqNodeSlots::sequence, mirror);
    Node* cloud = build.node("twist-shiny", "sparks");
    build.setStaticInt(cloud, TwistShinyNodeSlots::count, 300);
    build.setStaticInt(cloud, TwistShinyNodeSlots::levels, 4);
    build.setFloat(cloud, TwistShinyNodeSlots::size, 0.035f);
    build.setFloat(cloud, TwistShinyNodeSlots::fogDensity, 0.15f);
    build.setVector(cloud, TwistShinyNodeSlots::axis, {0, 1, 0});
    build.connect(cloud, TwistShinyNodeSlots::textures, picture(build, nightSpark, "spark"));
    build.connect(mirror, ManualReflectNodeSlots::scene, cloud);

    Node* note = build.node("note");
    build.setText(note, NoteNodeSlots::text,
                  "night: a sky box drawn by the production's own program around a camera "
                  "flying round a twisting cloud of sparks, mirrored below");
    build.connect(pass, SeqNodeSlots::sequence, note);

    Kyed::EffectGroup* night = build.effect("night", pass, pass);
    Kyed::MainTimeBlock& placed = build.place(channel, night, start, length);
    const Span span{start, length};
    const std::uint64_t last = start + length - 1;
    build.animate(placed, flight, KymCameraMatrixNodeSlots::time, span, Curve::Linear,
                  {{start, {0}}, {last, {1}}});
    build.animate(placed, program, 0, span, Curve::Linear,
                  {{start, {0.7f, 0.7f, 0.9f, 1}}, {last, {1.3f, 1.2f, 1.4f, 1}}});
    build.animate(placed, cloud, TwistShinyNodeSlots::angle, span, Curve::Smooth,
                  {{start, {0}}, {last, {90}}});
}

} // namespace SampleProduction
