#pragma once
// Test support for the maker's loop ("player --watch DIR"): a small production written into a
// folder by the project's own writer, whose second block draws a full-frame quad with a program of
// the folder's own shader files, a picture bound to its sampler "u_texture".

#include "base/direct_file_system.h"
#include "effect/kym/nodes/kym_camera_node.h"
#include "effect/kym/nodes/kym_scene_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/texture/file_texture_nodes.h"
#include "effect/shader/program_nodes.h"
#include "effect/shader/shader_stage_nodes.h"
#include "effect/shader/uniform_property.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/reference_driver.h"
#include "player/project/project.h"
#include "tests/player/linux/front_end_test_support.h"
#include "tools/make_sample/project_builder.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace FrontEndTest {

constexpr const char* watchedVertexStage = "shaders/quad-v.glsl";
constexpr const char* watchedFragmentStage = "shaders/colour-f.glsl";
constexpr const char* watchedPicture = "pictures/picture.png";
constexpr const char* watchedModel = "models/creature.kym";

// The vertex stage: the quad's clip-space corners as they come.
inline std::string quadVertexStage() {
    return "#version 120\n"
           "attribute vec2 a_vertex;\n"
           "void main() { gl_Position = vec4(a_vertex, 0.0, 1.0); }\n";
}

// A fragment stage that colours the frame with the GLSL expression colour (a vec4; it may sample
// "u_texture").
inline std::string fragmentStage(const std::string& colour) {
    return "#version 120\n"
           "uniform sampler2D u_texture;\n"
           "void main() { gl_FragColor = " +
           colour + "; }\n";
}

// Writes text to path whole, as an editor saves: into a hidden file beside it, renamed into place.
inline void saveAsAnEditorDoes(const std::string& path, const std::string& text) {
    const std::string::size_type slash = path.rfind('/');
    const std::string hidden = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".new";
    {
        std::ofstream out(hidden, std::ios::binary | std::ios::trunc);
        out << text;
    }
    run("mv -f " + quoted(hidden) + " " + quoted(path));
}

// A 4x4 picture of one colour ("#ffff00"), written by ImageMagick.
inline void writePicture(const std::string& path, const std::string& colour) {
    run("convert -size 4x4 " + quoted("xc:" + colour) + " " + quoted("PNG24:" + path));
}

// The production in folder (which must exist, with shaders/ and pictures/), lengthMs long: black
// until blackMs (3 s unless given), then the quad drawn by the folder's program and, withModel, the
// model of watchedModel through its own camera, and the music file named music (none when empty);
// title.txt holds title.
// The picture loads with the project, or, pictureInBackground, through the image queue when its
// block is first drawn (as the sample's pictures do).
inline void writeWatchedProduction(const std::string& folder, const std::string& title,
                                   std::uint64_t lengthMs, bool withModel = false,
                                   const std::string& music = "",
                                   bool pictureInBackground = false,
                                   std::uint64_t blackMs = 3000) {
    using namespace Kyed::Effect;
    nodeRegistry();
    // Written without a context, as the build tools write: the nodes answer as on the test driver.
    const Ky::ReferenceDriverPose referenceDriver;
    Kyed::Project project;
    project.setAspectRatio(16, 9);
    project.setLength(lengthMs);
    SampleProduction::ProjectBuilder build(project);
    Node* black = build.node("rgb");
    Node* quad = build.node("post.full", "quad");
    Node* vertex = build.node("shader.vertex", "quad vertex stage");
    build.setFile(vertex, ShaderStageNodeSlots::stageFile, watchedVertexStage);
    Node* fragment = build.node("shader.fragment", "quad fragment stage");
    build.setFile(fragment, ShaderStageNodeSlots::stageFile, watchedFragmentStage);
    Node* program = build.node("shader.link", "quad program");
    build.connect(program, ShaderLinkerNodeSlots::vertexStage, vertex);
    build.connect(program, ShaderLinkerNodeSlots::fragmentStage, fragment);
    dynamic_cast<ShaderLinkerNode&>(*program).addUniform(
        UniformProperty(GL_SAMPLER_2D, "u_texture"));
    Node* picture = build.node("tex.2d", "picture");
    auto& texture = dynamic_cast<Texture2dNode&>(*picture);
    texture.file().setPath(watchedPicture);
    texture.loadInBackground().setValue(pictureInBackground);
    build.connect(program, ShaderLinkerNodeSlots::textures, picture);
    build.connect(quad, 0, program);
    Node* shown = quad;
    if (withModel) {
        shown = build.node("draw-seq", "quad and model");
        build.connect(shown, SeqNodeSlots::sequence, quad);
        Node* camera = build.node("kym-camera", "model camera");
        build.setFile(camera, KymCameraNodeSlots::file, watchedModel);
        build.connect(shown, SeqNodeSlots::sequence, camera);
        Node* model = build.node("kym-scene", "model");
        build.setFile(model, KymSceneNodeSlots::file, watchedModel);
        build.connect(camera, KymCameraNodeSlots::scene, model);
    }
    Kyed::MainChannel* channel = build.channel("picture");
    build.place(channel, build.effect("black", black, black), 0, blackMs);
    build.place(channel, build.effect("quad", shown, shown), blackMs, lengthMs - blackMs);
    build.finish();
    Kyen::DirectFileSystem fileSystem;
    // Without an opener the project keeps the name alone; it is stored relative to the project.
    if (!music.empty())
        project.setMusic(folder + "/" + music, fileSystem);
    Kyed::Project::save(project, folder + "/demo.demo", 1, "", fileSystem);
    std::ofstream(folder + "/title.txt") << title << "\n";
}

} // namespace FrontEndTest
