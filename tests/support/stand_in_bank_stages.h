#pragma once
// Test support: stand-in stage files of the shader bank, under every file name the bank reads, for
// tests and benchmarks that run before the built-in stages exist. Each reads the prologue through
// "DEFINES" and honours a few of its defines: the fragment stage declares and sums the colour of
// every light SB_LIGHTS names ("sb_ltl<i>_color") and samples "sb_texture" with SB_TEXTURE; the
// vertex stage passes "sb_tex_coord" on with SB_TEXTURE. So the codes bound to a program show
// which prologue it was compiled with.

#include "effect/shader/stage_files.h"
#include "tests/support/memory_file_system.h"

#include <string>

namespace KyTest {

constexpr const char* standInVertexStage = R"(#version 120
#include "DEFINES"
attribute vec4 sb_vertex;
uniform mat4 sb_modelview_projection;
#ifdef SB_TEXTURE
attribute vec2 sb_tex_coord;
varying vec2 v_tex_coord;
#endif
void main() {
#ifdef SB_TEXTURE
    v_tex_coord = sb_tex_coord;
#endif
    gl_Position = sb_modelview_projection * sb_vertex;
}
)";

constexpr const char* standInFragmentStage = R"(#version 120
#include "DEFINES"
#ifdef SB_LIGHTS
#define SB_LIGHT(l) uniform vec3 sb_lt##l##_color;
SB_LIGHTS
#undef SB_LIGHT
#define SB_LIGHT(l) + sb_lt##l##_color
#endif
uniform vec4 sb_front_color;
#ifdef SB_TEXTURE
uniform sampler2D sb_texture;
varying vec2 v_tex_coord;
#endif
void main() {
    vec4 color = sb_front_color;
#ifdef SB_LIGHTS
    color.rgb = color.rgb SB_LIGHTS;
#endif
#ifdef SB_TEXTURE
    color *= texture2D(sb_texture, v_tex_coord);
#endif
    gl_FragColor = color;
}
)";

// Writes the stand-in stages into files under the bank's file names.
inline void writeStandInBankStages(MemoryFileSystem& files) {
    for (const auto& model : Kyed::Effect::ShaderBank::stageFilesByModel) {
        files.write(model.vertex, standInVertexStage);
        files.write(model.fragment, standInFragmentStage);
        files.write(model.twoSidedFragment, standInFragmentStage);
    }
}

} // namespace KyTest
